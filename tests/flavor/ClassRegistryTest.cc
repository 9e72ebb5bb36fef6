/*
 * Pins down the numbers, stored names and objects of four registries that are filled before the
 * tests run: flavor classes, implementations (the bindings), data records and inflators. An
 * identifier is a position in registration order, so the expected numbers are literals, and
 * adding, dropping or moving a registration shifts every later one. The maximum and attribute
 * families repeat once per value type in the order of kCodes, which lets the tests compute an
 * identifier from the type's index. The registries are global and shared by all the tests, so a
 * test must not cause a new registration, or the exact counts checked elsewhere would fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "analog_db/format/BlockInflator.h"
#include "analog_db/format/SummaryViews.h"
#include "flavor/ClassRegistry.h"
#include "flavor/Flavor.h"

namespace _jyx_telva_flavor {
namespace {

using namespace _jyx_telva_v2::analog_db;

// The value types in the order of their registrations, with their codes.
const char kCodes[] = "cahtsjimlyxfdeb";

// Joins the fragments of a mangled type name around a value type's one-letter code. Most names
// need the code once; a code2 of 0 leaves the second place out, and `third` then follows `second`
// directly.
std::string name(const char* first, char code, const char* second, char code2 = 0,
                 const char* third = "") {
    // Starting from a std::string makes each += append a character; adding a char to a const char*
    // would move the pointer instead.
    std::string s(first);
    s += code;
    s += second;
    if (code2 != 0) s += code2;
    s += third;
    return s;
}

// The totals follow from the 15 value types. Classes and implementations are 9 + 15 * 3 = 54
// (tree, block and node per type), data records 7 + 15 * 2 = 37, and inflators 1 + 15 * 2 + 2 =
// 33, the last two being the socket pair.
TEST(ClassRegistries, CountsAfterStartUp) {
    EXPECT_EQ(54u, FlavorClassRegistry::getCount());
    EXPECT_EQ(54u, FlavorImplementationRegistry::getCount());
    EXPECT_EQ(37u, FlavorDataRegistry::getCount());
    EXPECT_EQ(33u, InflatorRegistry::getCount());
    EXPECT_EQ(54u, FlavorClassRegistry::getNameByIDMap().size());
    EXPECT_EQ(54u, FlavorImplementationRegistry::getNameByIDMap().size());
    EXPECT_EQ(37u, FlavorDataRegistry::getNameByIDMap().size());
    EXPECT_EQ(33u, InflatorRegistry::getNameByIDMap().size());
    // The sizes alone would still match if a slot had been reserved but never given its name, so
    // each entry is looked at too.
    for (const auto& n : FlavorClassRegistry::getNameByIDMap()) EXPECT_FALSE(n.isNull());
    for (const auto& n : FlavorImplementationRegistry::getNameByIDMap()) EXPECT_FALSE(n.isNull());
    for (const auto& n : FlavorDataRegistry::getNameByIDMap()) EXPECT_FALSE(n.isNull());
    for (const auto& n : InflatorRegistry::getNameByIDMap()) EXPECT_FALSE(n.isNull());
    EXPECT_EQ(54u, FlavorClassRegistry::getGlobalFlavorFactoryMap().size());
    for (auto* pool : FlavorClassRegistry::getGlobalFlavorFactoryMap()) EXPECT_NE(nullptr, pool);
    FlavorClassRegistry::checkInvariants();
    FlavorImplementationRegistry::checkInvariants();
    FlavorDataRegistry::checkInvariants();
    InflatorRegistry::checkInvariants();
    ASSERT_EQ(33u, InflatorRegistry::getInflatorMap().size());
    for (auto* inflator : InflatorRegistry::getInflatorMap()) EXPECT_NE(nullptr, inflator);
}

// Spot checks at the start, middle and end of the ranges. For example, int is index 6 in kCodes,
// so its tree is class 9 + 3 * 6 = 27 and its internal inflator is 2 + 2 * 6 = 14; bool is index
// 14, so its node is 11 + 3 * 14 = 53, the last class.
TEST(ClassRegistries, IdentifiersFollowTheRegistrationOrder) {
    EXPECT_EQ(0u, FlavorClassRegistry::getClassID<Tree>().getValue());
    EXPECT_EQ(1u, FlavorClassRegistry::getClassID<Block>().getValue());
    EXPECT_EQ(2u, FlavorClassRegistry::getClassID<Node>().getValue());
    EXPECT_EQ(8u, FlavorClassRegistry::getClassID<integral::WeightedIntegralNode>().getValue());
    EXPECT_EQ(53u, FlavorClassRegistry::getClassID<maximum::MaximumNode<bool>>().getValue());
    // A class and its binding carry the same number here, 53 in both registries; the loop over the
    // value types below relies on this parallel order as well.
    EXPECT_EQ(
        53u,
        FlavorImplementationRegistry::getClassID<maximum::MaximumNode<bool>::Binding>().getValue());
    EXPECT_EQ(2u, FlavorDataRegistry::getClassID<InternalBlockData>().getValue());
    EXPECT_EQ(6u, FlavorDataRegistry::getClassID<integral::WeightedIntegralBlockData>().getValue());
    EXPECT_EQ(36u, FlavorDataRegistry::getClassID<maximum::MaximumBlockData<bool>>().getValue());
    EXPECT_EQ(0u, InflatorRegistry::getClassID<BlockInflator>().getValue());
    EXPECT_EQ(14u, InflatorRegistry::getClassID<AttributeInflators<int>::Internal>().getValue());
    EXPECT_EQ(28u,
              InflatorRegistry::getClassID<AttributeInflators<long double>::Internal>().getValue());
    EXPECT_EQ(31u, InflatorRegistry::getClassID<SocketInflators::Leaf>().getValue());
    EXPECT_EQ(32u, InflatorRegistry::getClassID<SocketInflators::Internal>().getValue());
    // long and int are separate registrations.
    EXPECT_EQ(33u, FlavorClassRegistry::getClassID<maximum::MaximumTree<StoredLong>>().getValue());
    EXPECT_EQ(27u, FlavorClassRegistry::getClassID<maximum::MaximumTree<int>>().getValue());
    EXPECT_EQ(25u,
              FlavorClassRegistry::getClassID<maximum::MaximumBlock<unsigned int>>().getValue());

    // A second request changes nothing.
    uint32_t before = FlavorClassRegistry::getCount();
    EXPECT_EQ(2u, FlavorClassRegistry::getClassID<Node>().getValue());
    EXPECT_EQ(before, FlavorClassRegistry::getCount());
}

TEST(ClassRegistries, ATypeThatIsNotRegisteredGetsNoIdentifier) {
    // The base of an internal-block inflator names itself but is not
    // registered: asking for it must not take an identifier (a debug build
    // stops on the broken rule instead).
    typedef AttributeInflators<int>::Internal Internal;
    typedef GenericBlockInflator<typename Internal::PrimaryData, typename Internal::BlockDataType,
                                 typename Internal::InternalDataItem>
        Base;
#ifdef NDEBUG
    EXPECT_TRUE(InflatorRegistry::getClassID<Base>().isNone());
#else
    // A death test runs its statement in a child process, so the count checked next in this
    // process is untouched by it. In the other build the call runs right here, and the same check
    // shows that no identifier was taken.
    EXPECT_DEATH(InflatorRegistry::getClassID<Base>(), "");
#endif
    EXPECT_EQ(33u, InflatorRegistry::getCount());
    EXPECT_EQ(14u, InflatorRegistry::getClassID<Internal>().getValue());
}

// The names are mangled type names in the Itanium C++ ABI form, and they are what a serialized
// registry holds. Renaming or moving a class or namespace, or changing its template arguments,
// changes the stored name, and data written earlier would then no longer find its class.
TEST(ClassRegistries, StoredNamesOfTheFormat) {
    EXPECT_EQ(2u, FlavorClassRegistry::findClassID("N13_jyx_telva_v29analog_db4NodeE").getValue());
    EXPECT_TRUE(FlavorClassRegistry::findClassID("N13_jyx_telva_v29analog_db4LeafE").isNone());
    EXPECT_TRUE(FlavorClassRegistry::findClassID(_jyx_telva_utl::String()).isNone());
    EXPECT_STREQ("N13_jyx_telva_v29analog_db7maximum12MaximumBlockIjEE",
                 FlavorClassRegistry::getClassName(FlavorClassID(25)).c_str());
    EXPECT_STREQ("N13_jyx_telva_v29analog_db7maximum11MaximumTreeIlEE",
                 FlavorClassRegistry::getClassName(FlavorClassID(33)).c_str());
    EXPECT_STREQ("N13_jyx_telva_v29analog_db7maximum11MaximumTreeIiEE",
                 FlavorClassRegistry::getClassName(FlavorClassID(27)).c_str());
    // Repeated parts of a mangled name are shortened to back references: here S2_ stands for the
    // analog_db namespace and S3_ for integral inside it. The numbers depend on everything that
    // comes earlier in the name, so a binding's name can't be built by pasting full class names
    // together.
    EXPECT_STREQ(
        "N17_jyx_telva_flavor6FlavorIN13_jyx_telva_v29analog_db8integral12IntegralNodeENS2_"
        "22NodeImplementationDataINS3_13IntegralBlockEEEEE",
        FlavorImplementationRegistry::getClassName(ImplementationID(5)).c_str());
    EXPECT_STREQ("N13_jyx_telva_v29analog_db13BlockInflatorE",
                 InflatorRegistry::getClassName(InflatorID(0)).c_str());
    EXPECT_STREQ(
        "N13_jyx_telva_v29analog_db28GenericInternalBlockInflatorINS0_20GenericBlockInflatorINS0_"
        "11SocketTrack25SocketInternalPrimaryDataENS0_24GenericInternalBlockDataINS3_"
        "15SocketBlockDataEEENS3_22SocketInternalDataItemEEEEE",
        InflatorRegistry::getClassName(InflatorID(32)).c_str());

    // The families per value type, from their fragments.
    for (unsigned k = 0; k < 15; ++k) {
        // k gives both the letter and the identifiers, so the order of kCodes must match the
        // registration order. For k = 5 the code is j (unsigned int), and the block expected at 10
        // + 3 * 5 = 25 is the one checked literally above.
        char c = kCodes[k];
        SCOPED_TRACE(std::string("value type code ") + c);
        EXPECT_EQ(name("N13_jyx_telva_v29analog_db7maximum15MaximumTreeDataI", c, "EE"),
                  FlavorDataRegistry::getClassName(DataID(7 + 2 * k)).c_str());
        EXPECT_EQ(name("N13_jyx_telva_v29analog_db7maximum16MaximumBlockDataI", c, "EE"),
                  FlavorDataRegistry::getClassName(DataID(8 + 2 * k)).c_str());
        EXPECT_EQ(name("N13_jyx_telva_v29analog_db7maximum11MaximumTreeI", c, "EE"),
                  FlavorClassRegistry::getClassName(FlavorClassID(9 + 3 * k)).c_str());
        EXPECT_EQ(
            name("N17_jyx_telva_flavor6FlavorIN13_jyx_telva_v29analog_db7maximum11MaximumTreeI", c,
                 "EENS_7file_db29DiskPointerImplementationDataINS2_8TreeDataEEEEE"),
            FlavorImplementationRegistry::getClassName(ImplementationID(9 + 3 * k)).c_str());
        EXPECT_EQ(name("N13_jyx_telva_v29analog_db7maximum12MaximumBlockI", c, "EE"),
                  FlavorClassRegistry::getClassName(FlavorClassID(10 + 3 * k)).c_str());
        EXPECT_EQ(
            name("N17_jyx_telva_flavor6FlavorIN13_jyx_telva_v29analog_db7maximum12MaximumBlockI", c,
                 "EENS2_23BlockImplementationDataEEE"),
            FlavorImplementationRegistry::getClassName(ImplementationID(10 + 3 * k)).c_str());
        EXPECT_EQ(name("N13_jyx_telva_v29analog_db7maximum11MaximumNodeI", c, "EE"),
                  FlavorClassRegistry::getClassName(FlavorClassID(11 + 3 * k)).c_str());
        // The code appears twice because the binding names both the node and its block type.
        // Built-in types never get a back reference in this mangling, so the letter is written out
        // again.
        EXPECT_EQ(
            name("N17_jyx_telva_flavor6FlavorIN13_jyx_telva_v29analog_db7maximum11MaximumNodeI", c,
                 "EENS2_22NodeImplementationDataINS3_12MaximumBlockI", c, "EEEEEE"),
            FlavorImplementationRegistry::getClassName(ImplementationID(11 + 3 * k)).c_str());
        EXPECT_EQ(name("N13_jyx_telva_v29analog_db20GenericBlockInflatorINS0_14AttributeTrackINS0_"
                       "19AttributeTreeParamsI",
                       c,
                       "EEE20AttributePrimaryDataENS5_18AttributeBlockDataENS5_"
                       "25AttributeInternalDataItemEEE"),
                  InflatorRegistry::getClassName(InflatorID(1 + 2 * k)).c_str());
        // The back reference is S6_ here but S5_ in the leaf name above: the enclosing
        // GenericInternalBlockInflator template takes up one more reference number ahead of the
        // attribute track.
        EXPECT_EQ(name("N13_jyx_telva_v29analog_db28GenericInternalBlockInflatorINS0_"
                       "20GenericBlockInflatorINS0_14AttributeTrackINS0_19AttributeTreeParamsI",
                       c,
                       "EEE28AttributeInternalPrimaryDataENS0_24GenericInternalBlockDataINS6_"
                       "18AttributeBlockDataEEENS6_25AttributeInternalDataItemEEEEE"),
                  InflatorRegistry::getClassName(InflatorID(2 + 2 * k)).c_str());
    }

    // Every name leads back to its identifier.
    const auto& names = FlavorClassRegistry::getNameByIDMap();
    // This also proves the names distinct: if two classes shared one, the lookup could return just
    // one of their identifiers and the other index would fail.
    for (uint32_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(i, FlavorClassRegistry::findClassID(names[i]).getValue());
}

// The tables are indexed by identifier, so a factory or inflator stored in the wrong slot would
// yield objects of another class although counts and names still agree. Comparing dynamic types
// catches that.
TEST(ClassRegistries, FactoriesAndInflatorsAreOfTheirOwnClass) {
    const auto& pools = FlavorClassRegistry::getGlobalFlavorFactoryMap();
    // Creates an object through the pool at the identifier's index and returns the name of its
    // dynamic type. The caller of create() owns the object, so it is deleted here.
    auto made = [&](FlavorClassID id) {
        FlavorBase* object = pools[id.getValue()]->create();
        // typeid has to be evaluated while the object lives, but the type_info it refers to lasts
        // until the program ends, so its name can be read after the delete.
        const std::type_info& type = typeid(*object);
        delete object;
        return std::string(type.name());
    };
    EXPECT_EQ(typeid(Tree).name(), made(FlavorClassRegistry::getClassID<Tree>()));
    EXPECT_EQ(typeid(maximum::MaximumNode<bool>).name(),
              made(FlavorClassRegistry::getClassID<maximum::MaximumNode<bool>>()));
    EXPECT_EQ(typeid(integral::IntegralBlock).name(),
              made(FlavorClassRegistry::getClassID<integral::IntegralBlock>()));

    const auto& inflators = InflatorRegistry::getInflatorMap();
    EXPECT_EQ(typeid(BlockInflator), typeid(*inflators[0]));
    EXPECT_EQ(typeid(AttributeInflators<int>::Internal), typeid(*inflators[14]));
    EXPECT_EQ(typeid(AttributeInflators<bool>::Leaf), typeid(*inflators[29]));
    EXPECT_EQ(typeid(SocketInflators::Internal), typeid(*inflators[32]));
    // A default identifier and 33, the first number past the last inflator, both give null, so
    // callers can pass an identifier that has no inflator and test the result.
    EXPECT_EQ(nullptr, InflatorRegistry::getInflator(InflatorID()));
    EXPECT_EQ(nullptr, InflatorRegistry::getInflator(InflatorID(33)));
}

}  // namespace
}  // namespace _jyx_telva_flavor
