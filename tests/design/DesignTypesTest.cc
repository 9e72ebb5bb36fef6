// The type queries of design elements over a types database attached to
// the design memory (src/design/DesignElementPointer.h, "Types").
#include "DesignTestSupport.h"
#include "lambda/Lambda.h"
#include "types/LambdaAndType.h"
#include "types/TypePointer.h"
#include "types/TypeRecords.h"
#include "types/TypesData.h"
#include "types/build/TypesBuilder.h"

namespace design_test {
namespace {

using _jyx_telva_v2::types::LambdaAndType;
using _jyx_telva_v2::types::TypePointer;
using _jyx_telva_v2::types::TypesData;
using _jyx_telva_v2::types::build::TypesBuilder;
using _jyx_telva_v2::types::ondisk::Type;

// The type word of a description is a key into the types database: 3Top finds the compound made
// with that key, not the one called Top. The port p covers a key that is absent next to an
// interface key that is present, and q covers no key at all.
TEST_F(DesignTest, ElementsFindTheirTypesByTheirKeys) {
    TypesBuilder builder;
    builder.builtin(Type::kInt, "i", 4);
    builder.compound(Type::kClass, "3Top", "Top", 16).field("x", "i", 0);
    builder.compound(Type::kClass, "N7sc_core13sc_signal_inIbEE", "sc_signal_in_if", 4);
    ObjRef<TypesData> types(builder.data());
    ObjRef<DesignMemory> memory(
        fromDescription("module top top type 3Top addr 0x1000\n"
                        "port top.p p parent top type 7Missing iftype N7sc_core13sc_signal_inIbEE\n"
                        "port top.q q parent top\n"));
    // Elements reach the database through their design memory, so one call here serves every
    // handle taken from it.
    memory->setTypesData(types);
    EXPECT_EQ(memory->getTypesData(), static_cast<TypesData*>(types));
    DesignElementPointer top = memory->getElement("top");
    EXPECT_EQ(top.getTypesData(), static_cast<TypesData*>(types));
    TypePointer type = top.getDesignElementTypePointer();
    EXPECT_FALSE(type.isNull());
    EXPECT_STREQ(type.getTypePhysicalName().c_str(), "3Top");
    ObjRef<LambdaAndType> path(top.getDesignElementLambdaAndType());
    // An assertion, since the next check dereferences the pointer.
    ASSERT_NE(static_cast<LambdaAndType*>(path), nullptr);
    EXPECT_TRUE(path->getTypePointer() == type);
    DesignElementPointer port = memory->getElement("top.p");
    // A name the database lacks: a handle without a record.
    EXPECT_TRUE(port.getDesignElementTypePointer().isNull());
    // The interface type is looked up on its own; that the port's own type is missing does not
    // matter.
    EXPECT_STREQ(port.getPortInterfaceTypePointer().getTypePhysicalName().c_str(),
                 "N7sc_core13sc_signal_inIbEE");
    // No type name: the default handle.
    EXPECT_TRUE(memory->getElement("top.q").getDesignElementTypePointer().isNull());
    // A module has no interface type, so the query answers null and does not fail.
    EXPECT_TRUE(top.getPortInterfaceTypePointer().isNull());
    // A default handle belongs to no design memory and gives a null pointer.
    EXPECT_EQ(DesignElementPointer().getDesignElementLambdaAndType(), nullptr);
    // Detaching takes effect at once for handles taken earlier, such as top.
    memory->setTypesData(nullptr);
    EXPECT_EQ(top.getTypesData(), nullptr);
    EXPECT_EQ(DesignMemory::getTypesData(nullptr), nullptr);
}

}  // namespace
}  // namespace design_test
