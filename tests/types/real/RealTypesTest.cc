// The types database over a real compiler's debug information: the fixture
// program imported with the types-database tool and asked through type
// handles, checked against what gdb answers about the same binary (class
// layouts without running it, virtual bases on the dumped objects of the
// stopped program, locations of variables and location lists).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "dwarf2/DwarfUtil.h"
#include "types/StlTypesRecognizer.h"
#include "types/TypesDataOnDisk.h"
#include "types/TypesTestSupport.h"
#include "types/real/RealTypesSupport.h"

namespace types_test {
namespace {

using _jyx_telva_dwarf2::calculator::DwarfUtil;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_v2::types::TypePointer;
using _jyx_telva_v2::types::TypesData;
using _jyx_telva_v2::types::impl::TypeUtilities;
using types_real::classesByQualifiedName;
using types_real::importedO0;
using types_real::importedO2;
using Strings = std::vector<std::string>;

class RealTypesTest : public TypesTest {
  protected:
    // The pointer is borrowed from the static import result, which outlives every test.
    TypesData* o0() { return importedO0().data; }
    // Names are in the Itanium mangled form, a length followed by the identifier: "7Diamond" is
    // the class Diamond.
    TypePointer type(const char* name) { return TypePointer(o0(), String(name)); }
};

// The qualified name of a class handle: name space "::" tag.
std::string qualifiedName(const TypePointer& type) {
    TypePointer::WithCorrectTypesData bind(type);
    const CompoundType* compound = type.getCompoundType();
    if (!bind || compound == nullptr || compound->getTag() == nullptr) return "<none>";
    const char* scope = TypeUtilities::derefString(compound->nameSpace);
    return scope == nullptr ? compound->getTag() : std::string(scope) + "::" + compound->getTag();
}

// The field of a class by name, or the index-th one for "#index".
TypePointer::FieldIterator fieldByLabel(const TypePointer& owner, const std::string& label) {
    TypePointer::FieldIterator field = owner.getFieldIterator();
    if (label[0] == '#') {
        // "#0" is the first field and "#2" is reached by two steps. With too few fields the loop
        // stops at the end, so callers have to check atEnd() before they use the result.
        for (int i = std::atoi(label.c_str() + 1); i > 0 && !field.atEnd(); --i) ++field;
        return field;
    }
    while (!field.atEnd() && str(field.getFieldName()) != label) ++field;
    return field;
}

TypePointer::BaseClassIterator baseByName(const TypePointer& owner, const std::string& name) {
    // Bases are compared by qualified name, so equal tags in different name spaces stay apart.
    // Without a match the iterator comes back at its end.
    TypePointer::BaseClassIterator base = owner.getBaseClassIterator();
    while (!base.atEnd() && qualifiedName(base.getBaseClassTypePointer()) != name) ++base;
    return base;
}

// The first word of each record picks the check and the second names the class. Comparisons of
// single values use EXPECT and go on to the next record; a class, field or base that cannot be
// found ends the test, because the lines after it would use an invalid handle or iterator.
TEST_F(RealTypesTest, ClassLayoutsAreTheCompilers) {
    std::map<std::string, TypePointer> classes = classesByQualifiedName(o0());
    // Anonymous classes are reached through the field that holds them, or
    // by the typedef that names them ("typedef struct {...} __mbstate_t").
    std::function<TypePointer(const std::string&)> find = [&](const std::string& name) {
        // The map doubles as a cache: names resolved below are added to it, so a nested anonymous
        // class is looked up once however many of its fields have records.
        auto found = classes.find(name);
        if (found != classes.end()) return found->second;
        TypePointer result;
        // The last dot splits off the innermost field. For "A.b.#1" the call first resolves "A.b",
        // which in turn resolves "A" and takes the type of its field b; then the second field of
        // that type gives the result.
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos) {
            result = fieldByLabel(find(name.substr(0, dot)), name.substr(dot + 1))
                         .getFieldTypePointer()
                         .getBareTypePointer();
        } else if (name.find_first_of(":<") == std::string::npos) {
            SetCurrentTypesData bind(o0());
            // Only a plain name gets here, one without a dot, a name space or template arguments.
            // The typedef's record leads to the name of its type, from which a handle is made.
            const NameInfo* typedefName = TypeUtilities::derefObject(
                o0()->getTypesDataOnDisk()->getNameInfoByName(name.c_str()));
            if (typedefName != nullptr && typedefName->type.getName() != nullptr) {
                result =
                    TypePointer(o0(), String(typedefName->type.getName())).getBareTypePointer();
            }
        }
        // A failed lookup is stored too, as a null handle, and the caller's isNull() check reports
        // it.
        classes[name] = result;
        return result;
    };
    unsigned sizes = 0, fields = 0, bases = 0;
    Strings skipped;
    for (const Strings& r : types_real::layoutRecords()) {
        if (r[0] == "skip") {
            skipped.push_back(r[1]);
            continue;
        }
        const TypePointer owner = find(r[1]);
        owner.update();
        ASSERT_FALSE(owner.isNull()) << "no class " << r[1];
        if (r[0] == "class") {
            EXPECT_EQ(std::stoul(r[3]), owner.getTypeSize()) << r[1];
            ++sizes;
        } else if (r[0] == "field" || r[0] == "static") {
            const TypePointer::FieldIterator field = fieldByLabel(owner, r[2]);
            ASSERT_FALSE(field.atEnd()) << r[1] << " " << r[2];
            EXPECT_EQ(r[0] == "static", field.isFieldStatic()) << r[1] << " " << r[2];
            // A static member has no place within the object, so its record ends with the check of
            // the flag and is not counted in `fields`.
            if (r[0] == "static") continue;
            const unsigned long bitpos = std::stoul(r[6]), bits = std::stoul(r[8]);
            // With an object address of 0 the computed address is the field's offset itself.
            const unsigned long position = field.computeFieldLocation(0);
            // The field's type is as large as gdb's: an array's bounds as
            // stored (char bytes[200], whose upper bound is one byte 0xc7).
            // A flexible array member has no extent (gdb answers nonsense).
            const unsigned long size = std::stoul(r[10]);
            if (size <= 0xFFFFFFFFul) {
                EXPECT_EQ(size, field.getFieldTypePointer().getTypeSize()) << r[1] << " " << r[2];
            }
            // A bit size of 0 marks an ordinary field, which is compared by its byte offset; the
            // other fields are bit-fields.
            if (bits == 0) {
                EXPECT_EQ(std::stoul(r[4]), position) << r[1] << " " << r[2];
            } else {
                // The storage unit's offset and the bits counted from its top.
                EXPECT_EQ(bits, unsigned(field.getFieldBitSize())) << r[1] << " " << r[2];
                // The database counts from the most significant bit and gdb from the least
                // significant one. For 5 bits at bit offset 24 in a 4-byte unit, low is 32 - 24 -
                // 5 = 3; with the unit at byte 4 the position to compare is 4 * 8 + 3 = 35.
                const unsigned long low =
                    field.getFieldByteSize() * 8 - field.getFieldBitOffset() - bits;
                EXPECT_EQ(bitpos, position * 8 + low) << r[1] << " " << r[2];
            }
            ++fields;
        } else if (r[0] == "base") {
            const TypePointer::BaseClassIterator base = baseByName(owner, r[2]);
            ASSERT_FALSE(base.atEnd()) << r[1] << " : " << r[2];
            EXPECT_EQ(r[3] == "virtual", base.isBaseClassVirtual()) << r[1] << " : " << r[2];
            // The offset of a virtual base depends on the complete object, so address 0 cannot
            // serve for it. Such bases are checked on real objects in the next test.
            if (r[3] != "virtual") {
                EXPECT_EQ(std::stoul(r[4]), base.computeBaseClassLocation(0))
                    << r[1] << " : " << r[2];
            }
            ++bases;
        }
    }
    // The message is evaluated only when the expectation fails, that is, when `skipped` has an
    // element, so front() is never called on an empty list.
    EXPECT_TRUE(skipped.empty()) << skipped.size() << " classes gdb cannot look up, first "
                                 << skipped.front();
    // Hundreds of classes, most of them the standard library's.
    EXPECT_GT(sizes, 250u);
    // The lower bounds keep the test from passing on a facts file that is empty or cut short.
    EXPECT_GT(fields, 200u);
    EXPECT_GT(bases, 100u);
}

// Each record holds the address of an object ("from") and that of its virtual base subobject
// ("to"). The stored location expression is compared byte for byte first, then evaluated for the
// object, so a wrong expression can be told from a wrong evaluation.
TEST_F(RealTypesTest, VirtualBasesOnTheDumpedObjectsAreGdbsSubobjects) {
    const debuggee::Facts& facts = debuggee::Facts::unoptimized();
    std::map<std::string, TypePointer> classes = classesByQualifiedName(o0());
    const std::vector<debuggee::Record> records = facts.all("virtualbase");
    ASSERT_GE(records.size(), 4u);
    for (const debuggee::Record& r : records) {
        const std::string& owner = r.words.at(2);
        const std::string& base = r.words.at(3);
        // This has to come before classes[owner], which would insert a null handle for an unknown
        // name.
        ASSERT_EQ(1u, classes.count(owner)) << owner;
        const TypePointer::BaseClassIterator found = baseByName(classes[owner], base);
        ASSERT_FALSE(found.atEnd()) << owner << " : " << base;
        EXPECT_TRUE(found.isBaseClassVirtual());
        EXPECT_TRUE(found.getBaseClassLocationExpr() == r.bytes("expression"));
        EXPECT_EQ(r.number("to"), found.computeBaseClassLocation(r.number("from")))
            << r.name() << " " << owner << " : " << base;
    }
}

// Writes both callbacks into one list, so that the nesting can be read from the order: whatever
// stands between "pre X" and "post X" was visited below X.
struct WalkRecorder : TypePointer::ClassHierarchyVisitor {
    void preVisit(const TypePointer& t) override {
        calls.push_back("pre " + str(t.getCompoundTypeTag()));
    }
    void postVisit(const TypePointer& t) override {
        calls.push_back("post " + str(t.getCompoundTypeTag()));
    }
    Strings calls;
};

TEST_F(RealTypesTest, TheDiamondIsWalkedWithItsVirtualBaseOnce) {
    WalkRecorder walk;
    // Left comes first and takes VBase with it; Right shares that subobject, so its "post" follows
    // its "pre" directly. Diamond's own pair encloses all the others.
    type("7Diamond").traverseClassHierarchy(walk);
    EXPECT_EQ((Strings{"pre Diamond", "pre Left", "pre VBase", "post VBase", "post Left",
                       "pre Right", "post Right", "post Diamond"}),
              walk.calls);
    struct Fields : TypePointer::AllFieldsVisitor {
        void visitField(const TypePointer::FieldIterator& f) override {
            names.push_back(str(f.getFieldName()));
        }
        Strings names;
    } fields;
    // Inherited fields are reported as well, and so are the compiler's own _vptr fields. The
    // comparison is of lists, so the order of the traversal is part of what is checked.
    type("5Mixed").traverseAllFields(fields);
    EXPECT_EQ((Strings{"x", "_vptr.Base1", "b1", "_vptr.VBase", "vb", "_vptr.Base2", "b2"}),
              fields.names);
}

// Which operation the recognizer calls for a class.
struct WhichOperation : _jyx_telva_v2::types::impl::StlTypesVisitor {
    void visit_string(CompoundType*) override { called = "string"; }
    void visit_fstream(CompoundType*) override { called = "fstream"; }
    void visit_ofstream(CompoundType*) override { called = "ofstream"; }
    void visit_ifstream(CompoundType*) override { called = "ifstream"; }
    void visit_stringstream(CompoundType*) override { called = "stringstream"; }
    void visit_ostringstream(CompoundType*) override { called = "ostringstream"; }
    void visit_istringstream(CompoundType*) override { called = "istringstream"; }
    void visit_list(CompoundType*, Type*) override { called = "list"; }
    void visit_vector(CompoundType*, Type*) override { called = "vector"; }
    void visit_set(CompoundType*, Type*) override { called = "set"; }
    void visit_multiset(CompoundType*, Type*) override { called = "multiset"; }
    void visit_queue(CompoundType*, Type*) override { called = "queue"; }
    void visit_deque(CompoundType*, Type*) override { called = "deque"; }
    void visit_stack(CompoundType*, Type*) override { called = "stack"; }
    void visit_map(CompoundType*, Type*, Type*) override { called = "map"; }
    void visit_multimap(CompoundType*, Type*, Type*) override { called = "multimap"; }
    // Stays "none" when no operation is called, which fails the comparison with any expected name.
    // Each operation overwrites the value, so an object serves for one class only.
    std::string called = "none";
};

// Works in two passes: a fixed list of classes with their exact visible names, then a scan of the
// whole database by tag prefix, which also covers instantiations that nobody listed.
TEST_F(RealTypesTest, StandardClassesAreRecognisedByTheirOwnOperation) {
    // The fixture's standard classes (each calls the method its rule reads),
    // the operation of their own kind, and the name the rules give them.
    struct Case {
        const char* qualified;
        const char* operation;
        const char* visible;
    };
    // The first column has to match the debug information's spelling to the letter, with "short
    // int", "int const" and "> >". The visible name leaves out comparators, allocators and
    // underlying containers, so the multimap of int and short int shows as "multimap<int,short>".
    const std::vector<Case> cases{
        {"std::vector<int, std::allocator<int> >", "vector", "vector<int>"},
        {"std::vector<Point, std::allocator<Point> >", "vector", "vector<Point>"},
        {"std::__cxx11::list<int, std::allocator<int> >", "list", "list<int>"},
        {"std::__cxx11::list<Point, std::allocator<Point> >", "list", "list<Point>"},
        {"std::deque<int, std::allocator<int> >", "deque", "deque<int>"},
        {"std::deque<Big, std::allocator<Big> >", "deque", "deque<Big>"},
        {"std::set<int, std::less<int>, std::allocator<int> >", "set", "set<int>"},
        {"std::multiset<Point*, std::less<Point*>, std::allocator<Point*> >", "multiset",
         "multiset<Point*>"},
        {"std::map<int, Point, std::less<int>, std::allocator<std::pair<int const, Point> > >",
         "map", "map<int,Point>"},
        {"std::multimap<int, short int, std::less<int>, std::allocator<std::pair<int const, short "
         "int> > >",
         "multimap", "multimap<int,short>"},
        {"std::queue<int, std::deque<int, std::allocator<int> > >", "queue", "queue<int>"},
        {"std::stack<double, std::deque<double, std::allocator<double> > >", "stack",
         "stack<double>"},
        {"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >",
         "string", "string"},
        // Only declared in the program's debug information (the library
        // defines it): the database holds a forward declaration.
        {"std::basic_fstream<char, std::char_traits<char> >", "fstream", "fstream"},
    };
    // Declarations are asked for because of basic_fstream, which would otherwise be absent from
    // the map.
    std::map<std::string, TypePointer> classes = classesByQualifiedName(o0(), true);
    for (const Case& c : cases) {
        ASSERT_EQ(1u, classes.count(c.qualified)) << c.qualified;
        const TypePointer handle = classes[c.qualified];
        WhichOperation which;
        {
            // The recognizer gets the raw compound record, so the handle's database is bound
            // around the call. The block ends the binding before getTypeVisibleName(), as the
            // handle's own methods are called without one.
            TypePointer::WithCorrectTypesData bind(handle);
            EXPECT_TRUE(_jyx_telva_v2::types::impl::StlTypesRecognizer::recognizeType(
                handle.getCompoundType(), which))
                << c.qualified;
        }
        EXPECT_EQ(c.operation, which.called) << c.qualified;
        EXPECT_EQ(c.visible, str(handle.getTypeVisibleName())) << c.qualified;
    }
    // Every other standard class a rule's prefix names is recognised by
    // its own operation too.
    const std::vector<std::pair<const char*, const char*>> prefixes{{"vector<", "vector"},
                                                                    {"list<", "list"},
                                                                    {"deque<", "deque"},
                                                                    {"multiset<", "multiset"},
                                                                    {"set<", "set"},
                                                                    {"multimap<", "multimap"},
                                                                    {"map<", "map"},
                                                                    {"queue<", "queue"},
                                                                    {"stack<", "stack"},
                                                                    {"basic_string<", "string"},
                                                                    {"basic_fstream<", "fstream"}};
    unsigned recognised = 0;
    for (auto& entry : classes) {
        // The tag has no name space, so "list<" matches in std::__cxx11 as well as in std.
        const std::string tag = str(entry.second.getCompoundTypeTag());
        // Its "front" returns a proxy, no reference: no rule reads it.
        if (tag == "vector<bool, std::allocator<bool> >") continue;
        for (const auto& prefix : prefixes) {
            // Only the start of the tag is compared, so "multiset<int" does not match "set<" and
            // the order of the prefixes does not matter.
            if (tag.compare(0, std::strlen(prefix.first), prefix.first) != 0) continue;
            WhichOperation which;
            TypePointer::WithCorrectTypesData bind(entry.second);
            _jyx_telva_v2::types::impl::StlTypesRecognizer::recognizeType(
                entry.second.getCompoundType(), which);
            EXPECT_EQ(prefix.second, which.called) << entry.first;
            ++recognised;
            break;
        }
    }
    // Each listed case begins with one of the prefixes, so the scan has to meet at least those
    // classes again.
    EXPECT_GE(recognised, cases.size());
}

// One test for the kinds of declarations the fixture holds: names and templates, enums, typedefs,
// arrays and pointers, methods, and source positions. Its numbers and strings mirror the fixture's
// sources and change along with them.
TEST_F(RealTypesTest, DeclarationsOfTheFixture) {
    // Names: nested names for namespaces, integer template arguments as
    // literals, fingerprints for anonymous types.
    EXPECT_EQ(24u, type("N3tlm19tlm_generic_payloadE").getTypeSize());
    EXPECT_EQ("tlm_generic_payload", str(type("N3tlm19tlm_generic_payloadE").getCompoundTypeTag()));
    EXPECT_EQ("N3tlm11tlm_commandE", str(type("N3tlm19tlm_generic_payloadE")
                                             .findOwnField("m_command")
                                             .getFieldTypePointer()
                                             .getTypePhysicalName()));
    // "ILi3EE" is a template argument list with the int literal 3, so this is Fixed<3>. The
    // template name checked next drops the list and keeps the length prefix.
    EXPECT_EQ(12u, type("5FixedILi3EE").getTypeSize());
    EXPECT_EQ("5Fixed", str(type("5FixedILi7EE").getTypeTemplateName()));
    {
        SetCurrentTypesData bind(o0());
        // The parser reads template arguments inside nested names only: a
        // template at the top level has no integer argument by the rules.
        EXPECT_EQ(0, o0()->getTypeByMangledName("5FixedILi7EE")->getIntegerTemplateArgument());
        // This is Tagged<-3, 5u>: "Lin3E" is the int -3, with "n" as the minus sign, and "Lj5E"
        // the unsigned 5. It stands at the top level too, hence 0 and not -3.
        EXPECT_EQ(0,
                  o0()->getTypeByMangledName("6TaggedILin3ELj5EE")->getIntegerTemplateArgument());
        Type* socket = o0()->getTypeByMangledName("N3tlm15tlm_base_socketILj32EEE");
        ASSERT_NE(nullptr, socket);
        // Here "N...E" encloses the name, so the argument "Lj32E" is read as 32. The template name
        // is only the last component, without the tlm name space.
        EXPECT_EQ(32, socket->getIntegerTemplateArgument());
        EXPECT_EQ("15tlm_base_socket", str(socket->getTemplateName()));
    }
    EXPECT_TRUE(type("6TaggedILin3ELj5EE").findOwnField("value").isFieldStatic());

    // Enums, the anonymous one named by its fingerprint.
    Strings colours;
    for (auto v = type("6Colour").getEnumTypeValueIterator(); !v.atEnd(); ++v) {
        colours.push_back(str(v.getEnumTypeValueName()) + "=" +
                          std::to_string(v.getEnumTypeValueNumericValue()));
    }
    EXPECT_EQ((Strings{"Red=0", "Green=5", "Blue=6"}), colours);
    // Bound until the end of the test, since the checks below also read raw variable and name
    // records and not only handles.
    SetCurrentTypesData bind(o0());
    const Variable* anonymousEnum = o0()->getVariableByMangledName("gAnonymousEnum");
    ASSERT_NE(nullptr, anonymousEnum);
    const TypePointer anonymous(o0(), anonymousEnum->type.getType());
    EXPECT_EQ(15u, anonymous.getTypeKind());
    // Position 0 makes this a prefix check; the rest of the fingerprint is left open.
    EXPECT_EQ(0u, str(anonymous.getTypePhysicalName()).find("10._"));
    TypePointer::EnumTypeValueIterator second = anonymous.getEnumTypeValueIterator();
    ++second;
    EXPECT_EQ("AnonymousSecond", str(second.getEnumTypeValueName()));
    // 0xFFFFFFF9 is the 32-bit pattern of -7, so the value comes back unsigned and without sign
    // extension to 64 bits.
    EXPECT_EQ(0xFFFFFFF9u, second.getEnumTypeValueNumericValue());

    // Typedef chains: every name names the final type.
    for (const char* name : {"Count", "Total", "Sum"}) {
        unsigned long line = 0;
        EXPECT_FALSE(o0()->getFileAndLineByName(name, &line).isNull()) << name;
        // "i" is the mangled int. A record that named the next typedef in the chain would give
        // that typedef's name here.
        EXPECT_STREQ("i",
                     TypeUtilities::derefObject(o0()->getTypesDataOnDisk()->getNameInfoByName(name))
                         ->type.getName());
    }

    // Arrays, the zero-length one of no size; pointers to members and
    // functions.
    unsigned long low = 9, high = 9;
    const TypePointer matrix(o0(), o0()->getVariableByMangledName("gMatrix")->type.getType());
    // Both variables start at 9, a value neither bound has, so a call that returned true without
    // storing anything would fail the next two checks.
    EXPECT_TRUE(matrix.getArrayTypeBounds(&low, &high));
    EXPECT_EQ(0ul, low);
    EXPECT_EQ(2ul, high);
    // The upper bound is inclusive: 0 to 2 are three elements of 16 bytes, 48 in all.
    EXPECT_EQ(48u, matrix.getTypeSize());
    EXPECT_EQ(16u, matrix.getArrayElementTypePointer().getTypeSize());
    const TypePointer::FieldIterator data = type("8Flexible").findOwnField("data");
    EXPECT_EQ(0u, data.getFieldTypePointer().getTypeSize());
    EXPECT_TRUE(data.getFieldTypePointer().getArrayTypeBounds(&low, &high));
    // An array of no elements has the upper bound 0 - 1, which wraps to 0xFFFFFFFF in 32 bits.
    // Code that computes a count as high - low + 1 has to do it in 32 bits to get 0.
    EXPECT_EQ(0xFFFFFFFFul, high);
    EXPECT_EQ(4u, type("8Flexible").getTypeSize());
    // The type of the member comes first and its class second: a pointer to an int member of
    // Point.
    EXPECT_STREQ("[offsettarget]i[offsetbase]5Point",
                 o0()->getVariableByMangledName("gMemberPointer")->type.getName());
    // In "PFiisE" the return type comes first: P is a pointer, F to E enclose the function, the
    // first i is the result, and i and s are the parameters. Dereferencing removes the P and
    // leaves "int (int, short)".
    EXPECT_STREQ("PFiisE", o0()->getVariableByMangledName("gCallback")->type.getName());
    EXPECT_EQ("int (int, short)", str(TypePointer(o0(), String("PFiisE"))
                                          .dereferenceAddressTypePointer()
                                          .getTypeVisibleName()));

    // Static, const, virtual and volatile methods.
    std::map<std::string, std::string> signatures;
    std::map<std::string, bool> statics, virtuals;
    for (auto m = type("7Methods").getMethodIterator(); !m.atEnd(); ++m) {
        // The maps are keyed by the plain name, so overloads would overwrite one another. The
        // checks below read only count, get, touch, set and ~Methods.
        const std::string name = str(m.getMethodName());
        signatures[name] = str(m.getMethodSignature());
        statics[name] = m.isMethodStatic();
        virtuals[name] = m.isMethodVirtual();
    }
    // The brackets hold one position for each property, with "_" where it is absent: s for static,
    // v for virtual, C for const and V for volatile. The mangled parameter types follow, so
    // "set[___V_]i" is a volatile method that takes an int.
    EXPECT_EQ("count[s____]", signatures["count"]);
    EXPECT_EQ("get[__C__]", signatures["get"]);
    EXPECT_EQ("touch[_v___]", signatures["touch"]);
    EXPECT_EQ("set[___V_]i", signatures["set"]);  // a parameter's own volatile is no part
    EXPECT_TRUE(statics["count"] && !statics["get"]);
    // operator[] gives false for a name that was never met, so a missing method fails the positive
    // checks. The negative ones rely on the signature of get compared above.
    EXPECT_TRUE(virtuals["touch"] && virtuals["~Methods"] && !virtuals["get"]);

    // A class with a virtual base: the compiler's constructors take two
    // hidden arguments besides the object, which the method names show.
    Strings constructors;
    for (auto m = type("4Left").getMethodIterator(); !m.atEnd(); ++m) {
        if (m.isMethodConstructor()) constructors.push_back(str(m.getMethodFullName()));
    }
    // The constructors are compared in the order of the iterator. The last one, with nothing after
    // the two hidden arguments, takes no argument in the source.
    EXPECT_EQ(
        (Strings{"Constructor(int, const void**, Left&)",
                 "Constructor(int, const void**, const Left&)", "Constructor(int, const void**)"}),
        constructors);

    // Source positions through the typedef and tag names.
    unsigned long line = 0;
    EXPECT_EQ(std::string(V2_FIXTURE_SOURCE_DIR) + "/fixture.cc",
              str(type("7Diamond").getFileAndLine(&line)));
    // The line of Diamond in fixture.cc. An edit that moves the declaration requires a new number
    // here, and the golden dump may change with it.
    EXPECT_EQ(78ul, line);
    // The file asked for lies in another directory, yet the answer is the stored path of the
    // fixture.
    EXPECT_EQ(std::string(V2_FIXTURE_SOURCE_DIR) + "/fixture.cc",
              str(type("7Diamond").getFileAndLineInFile("/elsewhere/fixture.cc", &line)));
}

// The locations of a function's parameters and of the locals of all its
// blocks, by name.
std::map<std::string, ByteBlock> locationsOf(const Function* function) {
    // Parameters go in first and locals after them, and a repeated name keeps the last location.
    // Callers bind the database beforehand, because the location data is dereferenced without
    // naming one.
    std::map<std::string, ByteBlock> locations;
    auto add = [&](const char* name, uint32_t location) {
        uint32_t size = 0;
        const unsigned char* bytes = TypeUtilities::derefBinaryData(location, size);
        // A parameter or variable without a name is filed under the empty string, as std::string
        // cannot be built from a null pointer.
        locations[name == nullptr ? "" : name] = ByteBlock(bytes, size);
    };
    for (const FunctionParameter* p = function->parameters.getFirst(); p != nullptr;
         p = p->getNext())
        add(p->getName(), p->location);
    // getVariables() hands its results to an OutIterator; this one gathers the pointers. The
    // variables stay the property of the database.
    struct Collect : _jyx_telva_utl::OutIterator<const Variable*> {
        void push(const Variable* v) override { found.push_back(v); }
        std::vector<const Variable*> found;
    } locals;
    // A function without a block contributes its parameters only.
    if (function->getFunctionBlock() != nullptr) function->getFunctionBlock()->getVariables(locals);
    for (const Variable* v : locals.found) add(v->getMangledName(), v->location);
    return locations;
}

// Two things are compared for globals: the bytes of the location expression, and the address it
// evaluates to. For fixture_frame the address range, the frame base and the location of each
// recorded variable are checked.
TEST_F(RealTypesTest, VariablesAndFunctionsAtTheAddressesGdbGives) {
    const debuggee::Facts& facts = debuggee::Facts::unoptimized();
    SetCurrentTypesData bind(o0());
    unsigned globals = 0;
    for (const debuggee::Record& r : facts.all("global")) {
        const Variable* variable = o0()->getVariableByMangledName(r.name().c_str());
        if (variable == nullptr) continue;  // a name that is mangled in the database
        EXPECT_TRUE(variable->getLoadedValueLocationExpr() == r.bytes("location")) << r.name();
        EXPECT_EQ(r.number("address"),
                  DwarfUtil::computeDwarfExpr(variable->getLoadedValueLocationExpr(), 0))
            << r.name();
        ++globals;
    }
    // Names not found are passed over in the loop, so this bound is what notices a database that
    // has lost its globals.
    EXPECT_GT(globals, 20u);
    const debuggee::Record& frame = facts.one("function", "fixture_frame");
    const Function* function = o0()->getFunctionByAddress(frame.number("low"));
    ASSERT_NE(nullptr, function);
    // Demangled, this is fixture_frame(int, short, const Multi&, Base2*, Point).
    EXPECT_STREQ("_Z13fixture_frameisRK5MultiP5Base25Point", function->getMangledName());
    EXPECT_EQ(frame.number("high"), function->getLoadedEnd());
    uint32_t length = 0;
    const unsigned char* base = TypeUtilities::derefBinaryData(function->frameBase, length);
    EXPECT_TRUE(ByteBlock(base, length) == frame.bytes("framebase"));
    // Parameters and locals of every block, with the locations gdb read.
    std::map<std::string, ByteBlock> locations = locationsOf(function);
    for (const debuggee::Record& r : facts.all("variable")) {
        // Checked before the lookup by operator[], which would add an empty block for a missing
        // name.
        ASSERT_EQ(1u, locations.count(r.name())) << r.name();
        EXPECT_TRUE(locations[r.name()] == r.bytes("location")) << r.name();
    }
}

TEST_F(RealTypesTest, LocationListsInTheCalculatorsForm) {
    // The -O2 program's lists: the harness's raw list (a 0, then the
    // entries) with a base-address entry of the unit's base (0) after the 0.
    const debuggee::Facts& facts = debuggee::Facts::optimized();
    std::map<std::string, ByteBlock> lists;
    for (const debuggee::Stop& stop : facts.stops) {
        for (const debuggee::Record& r : stop.records) {
            // A variable may be recorded at several stops; the list of the last one is kept.
            if (r.kind() == "loclist") lists[r.name()] = r.bytes("list");
        }
    }
    ASSERT_FALSE(lists.empty());
    TypesData* o2 = importedO2().data;
    SetCurrentTypesData bind(o2);
    const Function* function =
        o2->getFunctionByAddress(facts.one("function", "fixture_optimized").number("low"));
    ASSERT_NE(nullptr, function);
    std::map<std::string, ByteBlock> stored = locationsOf(function);
    for (const auto& list : lists) {
        ASSERT_EQ(1u, stored.count(list.first)) << list.first;
        // Nine bytes: the leading 0, four bytes of 0xFF as the start address that DWARF reserves
        // for base address selection, and four bytes for the new base, 0.
        const unsigned char baseEntry[] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
        // The raw list begins with a 0 of its own, which baseEntry already supplies, so copying
        // starts at its second byte. A raw list of 21 bytes gives 9 + 20 = 29 expected bytes.
        const ByteBlock expected =
            ByteBlock(baseEntry, sizeof baseEntry) +
            ByteBlock(list.second.getData() + 1, list.second.getLength() - 1);
        EXPECT_TRUE(stored[list.first] == expected) << list.first;
    }
}

// The dump of the imported database as the golden file keeps it: the
// records of the fixture's own declarations (the types its type names name,
// the names, functions and variables declared in fixture.cc and
// tlm_fixture.h) in sorted
// order, then its directory of the source index, with handles shown as "#"
// and the fixture's directory as "<fixture>".
std::string ownPartOfDump(const std::string& dump) {
    // Works in passes: the dump is split into records and index lines, the names of the fixture's
    // types are collected, and the records that belong to it are normalised, sorted and joined.
    const std::string directory = V2_FIXTURE_SOURCE_DIR;
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> index;
    std::istringstream in(dump);
    bool inRecord = false, inIndex = false;
    for (std::string line; std::getline(in, line);) {
        // A line that begins with a space belongs to the record or section above it. Any other
        // line, an empty one included, ends both the current record and the index part.
        const bool continued = !line.empty() && line[0] == ' ';
        if (line.compare(0, 12, "  Directory ") == 0)
            inIndex = line == "  Directory " + directory + ":";
        if (!continued) {
            inIndex = false;
            inRecord = std::regex_search(line, std::regex("^(Type|Name|Function|Variable) 0x"));
            if (inRecord) records.emplace_back();
        }
        if (inRecord) records.back().push_back(line);
        if (inIndex) index.push_back(line);
    }
    // This pass has to be complete before any record is filtered: a type is kept because some Name
    // record refers to it, and that record may stand anywhere in the dump.
    std::set<std::string> ownTypes;
    const std::regex nameLine("^Name 0x[0-9A-F]+: .* for type ([^ ]+) .* file " + directory +
                              "/(tlm_)?fixture\\.(cc|h) ");
    for (const auto& record : records) {
        std::smatch match;
        if (std::regex_search(record[0], match, nameLine)) ownTypes.insert(match[1]);
    }
    const std::regex typeLine("^Type 0x[0-9A-F]+ ([^ ]+) ");
    const std::regex handle("\\((0x[0-9A-F]+|[0-9]+)\\)");
    const std::regex recordHandle("^(Type|Name|Function|Variable) 0x[0-9A-F]+");
    auto normalised = [&](std::string line) {
        // Handles in parentheses go first, then the one that opens a record: "(0x1F)" becomes
        // "(#)" and "Name 0x2A:" becomes "Name #:". This keeps a shifted offset from changing the
        // golden text.
        line = std::regex_replace(std::regex_replace(line, handle, "(#)"), recordHandle, "$1 #");
        for (std::size_t at; (at = line.find(directory)) != std::string::npos;)
            line.replace(at, directory.size(), "<fixture>");
        return line + "\n";
    };
    std::vector<std::string> kept;
    for (const auto& record : records) {
        std::smatch match;
        const bool ownType =
            std::regex_search(record[0], match, typeLine) && ownTypes.count(match[1]);
        // Types are excluded here, as they are kept through ownTypes alone. Names, functions and
        // variables are recognised by the file path on their first line.
        const bool ownRecord = record[0].compare(0, 4, "Type") != 0 &&
                               (record[0].find(directory + "/fixture.cc") != std::string::npos ||
                                record[0].find(directory + "/tlm_fixture.h") != std::string::npos);
        if (!ownType && !ownRecord) continue;
        std::string text;
        for (const std::string& line : record) text += normalised(line);
        kept.push_back(text);
    }
    // Sorting comes after the normalisation, so neither the handles nor the order in the database
    // affects the result. Index lines are appended unsorted, in the order of the dump.
    std::sort(kept.begin(), kept.end());
    std::string result;
    for (const std::string& text : kept) result += text;
    for (const std::string& line : index) result += normalised(line);
    return result;
}

// Covers two kinds of stability: a second import has to give the identical full dump, handles
// included, and the fixture's own part has to equal the golden file.
TEST_F(RealTypesTest, TheDumpIsStable) {
    loadStandInFilters();
    const std::string dump = capture([&](OutputStream& out) { o0()->print(out); });
    // A second import of the same program dumps the same text.
    {
        // The second import has a writer and a file of its own, so the shared database stays
        // untouched for the other tests.
        _jyx_telva_v2::types_db::TypesDbWriter writer;
        _jyx_telva_v2::types_db::ImportReport report;
        _jyx_telva_v2::types_db::importElf(V2_FIXTURE_O0, writer, report);
        writer.write(path("again.tdb"));
        _jyx_telva_object::ObjRef<TypesData> again = TypesData::read(path("again.tdb").c_str());
        // Compared as a bool, so a failure does not print two whole dumps.
        EXPECT_TRUE(dump == capture([&](OutputStream& out) { again->print(out); }));
    }
    const std::string own = ownPartOfDump(dump);
    // Catches a filter that suddenly keeps next to nothing, for instance after a change of the
    // dump's format, even in a run that rewrites the golden file.
    EXPECT_GT(own.size(), 10000u);
    // Only the presence of the variable counts, so a value of 0 rewrites the file as well. The
    // temporary stream closes at the end of its statement, so the new text is on disk before it is
    // read back below.
    if (std::getenv("V2_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(V2_TYPES_REAL_GOLDEN) << own;
    }
    std::ifstream in(V2_TYPES_REAL_GOLDEN);
    ASSERT_TRUE(in) << "no golden file " V2_TYPES_REAL_GOLDEN;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_TRUE(golden.str() == own) << "the fixture's part of the dump differs from "
                                     << V2_TYPES_REAL_GOLDEN << " (V2_UPDATE_GOLDEN=1 rewrites it)";
}

// The report pairs a DWARF tag with a value that the failure message prints. A tag outside this
// list fails the test, so an importer that starts to drop another kind of entry is noticed.
TEST_F(RealTypesTest, WhatTheImportSkipped) {
    const auto& skipped = importedO0().report.skipped;
    // Using-declarations of the standard headers and the one inlined call
    // are outside the records' model; nothing else.
    for (const auto& entry : skipped) {
        // DW_TAG_unspecified_type is the tag compilers use for types such as that of nullptr.
        EXPECT_TRUE(entry.first == "DW_TAG_imported_declaration" ||
                    entry.first == "DW_TAG_imported_module" ||
                    entry.first == "DW_TAG_inlined_subroutine" ||
                    entry.first == "DW_TAG_unspecified_type")
            << entry.first << " " << entry.second;
    }
    // fixture.cc, the two units of type names, the TLM FIFO unit and the
    // old ABI's sequence containers.
    EXPECT_EQ(5u, importedO0().report.units);
}

}  // namespace
}  // namespace types_test
