// The fixed query set over a possibly damaged types database, and the rich
// database the damaged-file tests start from (see TypesExercise.h).
#include "types/exercise/TypesExercise.h"

#include <string>
#include <vector>

#include "object/Object.h"
#include "tcl/TclObject.h"
#include "types/NamedObjectsTable.h"
#include "types/StlTypesRecognizer.h"
#include "types/TypeVisitors.h"
#include "types/TypesDataByDirectory.h"
#include "types/TypesDataOnDisk.h"
#include "types/build/TypesBuilder.h"
#include "utl/Exception.h"
#include "utl/InputStream.h"
#include "utl/OutputStream.h"
#include "utl/StringBuffer.h"

namespace types_test {

using _jyx_telva_object::ObjRef;
using _jyx_telva_utl::ByteBlockBuffer;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::NullOutputStream;
using _jyx_telva_utl::StringBuffer;
using _jyx_telva_v2::types::AccessIndexedType;
using _jyx_telva_v2::types::SetCurrentTypesData;
using _jyx_telva_v2::types::impl::TypeUtilities;
using namespace _jyx_telva_v2::types::ondisk;

namespace {

// Lets absent names show up in the result as "(null)", and keeps null away from std::string, which
// cannot be built from it.
const char* text(const char* value) { return value == nullptr ? "(null)" : value; }

// Collects up to `limit` record handles of a table, in chain order.
template <class T>
std::vector<MemoryIndexType<T>> handlesOf(const NamedObjectsTable<T>& table, unsigned limit) {
    // Handles are gathered first and the records queried afterwards, so the queries do not run
    // inside the table walk. The limit also ends the walk on a damaged chain that loops. With
    // limit 2 the callback returns true after the first handle (1 < 2) and false after the second.
    std::vector<MemoryIndexType<T>> handles;
    table.forEach([&](T*, MemoryIndexType<T> handle) {
        handles.push_back(handle);
        return handles.size() < limit;
    });
    return handles;
}

// The questions about one type record.
void exerciseType(TypesData* data, Type* type, StringBuffer& out) {
    out << "type " << text(type->getName()) << ": size=" << type->getSize();
    out << " visible=" << Type::getVisibleName(type);
    unsigned levels = 0;
    // The call fills in levels, so it stands in its own statement ahead of the output that prints
    // it.
    Type* peeled = type->peelOffReferringTypes(levels);
    out << " peeled=" << (peeled == nullptr ? "(null)" : text(peeled->getName())) << "/" << levels;
    Type* pointee = type->doPointerDerefOnce();
    out << " pointee=" << (pointee == nullptr ? "(null)" : text(pointee->getName()));
    Type* bare = type->peelOffConstAndVolatileTypes();
    out << " bare=" << (bare == nullptr ? "(null)" : text(bare->getName()));
    out << " subtype=" << type->isSubtype("4Base")
        << " subclass=" << data->typeIsSubclassOf(type, "4Base")
        << " templated=" << data->typeIsTemplatedClass(type);
    out << " string=" << type->isStringType() << " char=" << type->isCharType()
        << " unsigned=" << type->isUnsignedType() << " forward=" << type->isForwardDecl();
    out << " template=" << type->getTemplateName() << "/" << type->getIntegerTemplateArgument();
    // Compares the record with itself, which sends the comparison through all it looks at on both
    // sides without needing a second record.
    out << " same=" << (*type == *type);
    Type* actual = type->getActual();
    out << " actual=" << (actual == nullptr ? "(null)" : text(actual->getName()));
    // The printed text is thrown away; the point is that print() has to follow the record's links
    // and come back.
    NullOutputStream sink;
    type->print(sink, 1);
    // The kind is tested before the cast because just the enumeration record has the value list.
    // The lookups ask by number, by text and by hex text; value 1 is "ON" in the 4Mode type of the
    // rich database.
    if (type->getKind() == Type::kEnum) {
        const auto* e = static_cast<const EnumType*>(type);
        out << " enum=" << text(e->getEnumNameByValue(1u)) << ","
            << text(e->getEnumNameByValue("x")) << "," << text(e->getEnumNameByHexValue("1"));
    }
    if (type->isCompound()) {
        auto* compound = static_cast<CompoundType*>(type);
        _jyx_telva_v2::types::impl::StlVisibleNameVisitor stl;
        // Classes from a damaged file reach the recognizer as well, which looks at the class and
        // reports through the visitor.
        out << " stl="
            << _jyx_telva_v2::types::impl::StlTypesRecognizer::recognizeType(compound, stl);
        RecordList<CompoundTypeMethod>::Walk methods(compound->methods);
        while (const CompoundTypeMethod* method = methods.next()) {
            out << " method=" << method->getSignature() << "|" << method->getVisibleName(true)
                << "|" << method->getIconName();
        }
        RecordList<CompoundTypeField>::Walk fields(compound->fields);
        while (const CompoundTypeField* field = fields.next())
            out << " field=" << text(field->getName()) << field->isVirtualTablePointer();
        RecordList<BaseClass>::Walk bases(compound->bases);
        while (const BaseClass* base = bases.next()) out << " base=" << text(base->getTypeTag());
        // Each lookup is reduced to whether it found something, so the text does not depend on
        // addresses. The names "x", "get" and "4Base" are a field, a method and the base of 3Foo
        // in the rich database.
        out << " proper=" << (compound->getProperField("x") != nullptr)
            << (compound->getProperMethod("get") != nullptr)
            << (compound->getProperBase("4Base") != nullptr)
            << (compound->getProperBaseByTemplateName("5Base") != nullptr);
    }
    out << "\n";
}

void exerciseFunction(TypesData* data, Function* function, StringBuffer& out) {
    out << "function " << text(function->getMangledName()) << ": "
        << text(function->getDemangledName())
        << " this=" << (function->getParameter("this") != nullptr);
    uint32_t start = 0;
    uint32_t end = 0;
    // start and end are printed in the same chain that fills them in. This relies on the operands
    // of << being evaluated from left to right, as C++17 guarantees. Both print as 0 if the lookup
    // leaves them alone.
    out << " addresses="
        << data->getFunctionAddressesByFunctionMangledName(function->getMangledName(), &start, &end)
        << " " << start << ":" << end;
    // Looks the function up by its own loaded start. The name found is printed, not a yes or no,
    // because another function may cover the same address.
    Function* found = data->getFunctionByAddress(function->getLoadedStart());
    out << " byAddress=" << (found == nullptr ? "(null)" : text(found->getMangledName()));
    // A function without a block has no locals to visit and prints no count.
    if (const Block* block = function->getFunctionBlock()) {
        // Counts the variables handed over and calls two queries on each. Their results are
        // dropped on purpose: what matters is that following a local's block and location comes to
        // an end.
        struct Count : _jyx_telva_utl::OutIterator<const Variable*> {
            void push(const Variable* v) override {
                ++count;
                (void)v->getParentFunction();
                (void)v->getLoadedValueLocationExpr();
            }
            unsigned count = 0;
        } locals;
        block->getVariables(locals);
        out << " locals=" << locals.count;
    }
    out << " same=" << (*function == *function);
    NullOutputStream sink;
    function->print(sink, 1);
    out << "\n";
}

void exerciseVariable(Variable* variable, StringBuffer& out) {
    // The location is printed as a length, which shows whether the expression could be built
    // without putting raw bytes into the text.
    out << "variable " << text(variable->getMangledName())
        << ": location=" << variable->getLoadedValueLocationExpr().getLength()
        << " function=" << (variable->getParentFunction() != nullptr)
        << " same=" << (*variable == *variable) << "\n";
    NullOutputStream sink;
    variable->print(sink, 1);
}

}  // namespace

// Runs the queries in a fixed order and returns their answers as text. Pure lookups come first,
// then the calls that change the database, then the write and reread of what is left. A new query
// belongs before the removals if it is to see all records.
std::string exerciseDatabase(TypesData* data, unsigned maxRecords) {
    StringBuffer out;
    // Holds copies of the paths, because they are used after the root access has ended and while
    // the object files themselves are being removed.
    std::vector<std::string> binaries;
    {
        // The block limits how long the root is held: it is released before the steps below that
        // change the database.
        AccessIndexedType<TypesDataOnDisk> root = data->getTypesDataOnDisk();
        if (!root) return "no root\n";
        // A handle from a damaged table may lead to no record, so each one is tested after
        // dereferencing. Every table is cut off at maxRecords separately.
        for (const auto& handle : handlesOf(root->taggedTypes, maxRecords))
            if (Type* type = TypeUtilities::derefObject(handle)) exerciseType(data, type, out);
        for (const auto& handle : handlesOf(root->untaggedTypes, maxRecords))
            if (Type* type = TypeUtilities::derefObject(handle)) exerciseType(data, type, out);
        for (const auto& handle : handlesOf(root->functions, maxRecords))
            if (Function* f = TypeUtilities::derefObject(handle)) exerciseFunction(data, f, out);
        for (const auto& handle : handlesOf(root->variables, maxRecords))
            if (Variable* v = TypeUtilities::derefObject(handle)) exerciseVariable(v, out);
        for (const auto& handle : handlesOf(root->typenames, maxRecords)) {
            NameInfo* info = TypeUtilities::derefObject(handle);
            if (info == nullptr) continue;
            unsigned long line = 0;
            out << "name " << text(info->getName()) << ": "
                << data->getFileAndLineByName(info->getName(), &line) << ":" << line;
            // Asks for the type by the name stored in the entry and the entry's own file, so an
            // intact entry poses a question about data that belongs together.
            const MemoryIndexType<Type> inFile =
                root->getTypeIndexByMangledNameInFile(info->type.getName(), info->getFile());
            out << " inFile=" << !inFile.isNull() << "\n";
            NullOutputStream sink;
            info->print(sink, 1);
        }
        NullOutputStream sink;
        root->print(sink);
        root->objects.forEachBundle([&binaries](const ObjectFileDataBundle* bundle) {
            binaries.push_back(text(bundle->getPath()));
        });
    }
    // Each name is put to the type, function, variable and file lookups alike. "3Foo", "_Z3runv"
    // and "counter" thus each hit one kind and miss others, and "nothing" misses them all in the
    // rich database.
    for (const char* name : {"3Foo", "4Base", "i", "Pc", "", "_Z3runv", "counter", "nothing"}) {
        unsigned long line = 0;
        out << "lookup " << name << ": " << data->getTypeIndexByMangledName(name).getIndex() << " "
            << data->getFunctionIndexByMangledName(name).getIndex() << " "
            << data->getVariableIndexByMangledName(name).getIndex() << " "
            << data->getFileAndLineByFunctionMangledName(name, &line) << "\n";
    }
    // Covers both ends of the address range and values between them. 0x40001000 is where init() of
    // the rich database lies once loaded: start 0x1000 plus the load address 0x40000000.
    for (uint32_t address : {0u, 0x100u, 0x10100u, 0x40001000u, 0xFFFFFFFFu})
        out << "address " << address << ": " << data->getFunctionIndexByAddress(address).getIndex()
            << "\n";
    out << "binaries: " << data->getListOfBinaries().getString() << "\n";
    // The last call in the chain moves the object file to a new load address, so this loop has to
    // come after the address lookups above.
    for (const std::string& binary : binaries) {
        out << "binary " << binary.c_str() << ": " << data->hasDebugInformation(binary.c_str())
            << data->hasObjectFunctionByMangledName(binary.c_str(), "_Z3runv")
            << data->checkObjectFileUpToDate(binary.c_str())
            << data->updateObjectFileLoadAddress(binary.c_str(), 0x30000000) << "\n";
    }
    out << "typenames: " << unsigned(data->getTypenamesByPhysMap().size()) << "\n";
    unsigned indexed = 0;
    for (const auto& directory : data->getTypesDataByDirectory().getDirectories())
        indexed += unsigned(directory.second.getFiles().size());
    out << "source files: " << indexed << "\n";
    {
        // The dump of the memory reports a damaged string set as damage.
        NullOutputStream sink;
        // Exceptions are thrown as pointers here, so the handler has to catch a pointer. A refusal
        // becomes part of the result and the run goes on.
        try {
            data->print(sink);
        } catch (Exception* e) {
            out << "dump refused: " << e->toString();
        }
    }
    // Unused data is cleared after all object files are gone, so that records which just those
    // files held count as unused. In registerRecord() of the builder the root's own entry does not
    // count as a holder.
    for (const std::string& binary : binaries) data->removeObject(binary.c_str());
    data->removeUnusedData();
    out << "after removal: " << data->getTypeIndexByMangledName("3Foo").getIndex() << "\n";
    // What remains writes out and reads back.
    try {
        // Writes to memory and reads the same buffer back. Equal root handles show that the reread
        // database starts from the same place. An exception from either half ends up in the text
        // instead of leaving the function.
        ByteBlockBuffer written;
        data->write(written);
        ObjRef<TypesData> again = TypesData::read(written);
        out << "reread: " << (again->getRootHandle() == data->getRootHandle()) << "\n";
    } catch (Exception* e) {
        out << "reread refused: " << e->toString();
    }
    return out.makeString();
}

// Fills the database from two object files whose records partly clash. Types refer to each other
// by name, so several are named before they are made. Names, addresses and paths used here are
// also the ones exerciseDatabase() asks for, so change both together.
void buildRichDatabase(TypesBuilder& b) {
    // The two flag words are 0x2F and 0x2B. They differ in the single bit 0x04, which is clear for
    // the const get().
    const uint16_t member = 0x0F | (2 << 4);
    const uint16_t constMember = 0x0B | (2 << 4);
    b.setMergeCounter(3);
    // The load address of 0x1000 over a vma of 0 gives the records that follow a shift of 0x1000.
    b.objectFile("/nonexistent/app", "DWARF", 0x1000, 0);
    b.plain(Type::kVoid, "v");
    b.builtin(Type::kInt, "i", 4);
    b.builtin(Type::kInt, "c", 1);
    b.builtin(Type::kFloat, "d", 8);
    b.builtin(Type::kBool, "b", 1);
    b.pointer("Pc", "c");
    b.referring(Type::kConst, "Ki", "i");
    b.referring(Type::kReference, "Ri", "i");
    b.referring(Type::kReference, "RKi", "Ki");
    b.referring(Type::kTypedef, "T:size", "i");
    b.array("A4_i", "i", 0, 3, "i");
    b.range("R", "i", 0, 9);
    b.enumeration("4Mode", "Mode", {{"OFF", 0}, {"ON", 1}});
    b.compound(Type::kClass, "4Base", "Base", 4)
        .field("_vptr.Base", "Pc", 0)
        .method("~Base", "M:Base:dtor", 0x0D | (1 << 4), "_ZN4BaseD0Ev", "Base::~Base()", "4Base",
                {0x10, 0});
    b.pointer("P4Base", "4Base");
    b.functionType("M:Base:dtor", "v", {"P4Base"}, false, "4Base");
    b.pointer("P3Foo", "3Foo");
    b.functionType("M:Foo:get", "i", {"P3Foo"}, false, "3Foo");
    b.functionType("M:Foo:set", "v", {"P3Foo", "i"}, false, "3Foo");
    // The layout adds up to the stated size: the 4-byte base at 0, x at 4 and name at 8 end at 12.
    // The static count takes no room.
    b.compound(Type::kStruct, "3Foo", "Foo", 12)
        .base("4Base", plusUconst(0))
        .field("x", "i", 4)
        .field("name", "Pc", 8)
        .staticField("count", "i", "_ZN3Foo5countE", "Foo::count")
        .method("get", "M:Foo:get", constMember, "_ZNK3Foo3getEv", "Foo::get() const")
        .method("set", "M:Foo:set", member, "_ZN3Foo3setEi", "Foo::set(int)")
        .rank(2);
    // A second record with the name of the full definition above, so lookups of "3Foo" meet a
    // forward declaration as well as a complete type.
    b.compound(Type::kStruct, "3Foo", "Foo", 12).forwardDeclaration();
    b.offset("M3Fooi", "i", "3Foo");
    b.pointer("P6vector", "6vector");
    b.functionType("M:vector:front", "Ri", {"P6vector"}, false, "6vector");
    // The tag is written like a standard container's so that the container recognizer has
    // something to work on; the map below does the same with two arguments.
    b.compound(Type::kClass, "6vector", "vector<int, std::allocator<int> >", 12)
        .method("front", "M:vector:front", member);
    b.pointer("P3map", "3map");
    b.referring(Type::kReference, "Rd", "d");
    b.functionType("M:map:index", "Rd", {"P3map", "RKi"}, false, "3map");
    b.compound(Type::kClass, "3map", "map<int, double>", 24)
        .method("operator[]", "M:map:index", member);
    b.compound(Type::kUnion, "1U", "U", 8).field("a", "i", 0).field("b", "d", 0);
    b.typeName("Foo", "3Foo", "/src/app/foo.h", 10, 1);
    b.typeName("Base", "4Base", "/src/app/base.h", 3, 1);
    b.typeName("size_type", "T:size", "/src/app/foo.h", 2);
    // The range of run() ends at 0x180, where that of Foo::get() begins, so the two functions
    // touch without a gap. The three locals build a chain of blocks, one inside the other, and
    // "inner" is given no location.
    b.function("_Z3runv", "run()", "v", "/src/app/main.cc", 40, 0x100, 0x180)
        .frameBase({0x75, 0x08})
        .local({}, "total", "i", {0x91, 0x7C})
        .local({0}, "step", "i", {0x91, 0x78})
        .local({0, 0}, "inner", "d");
    b.function("_ZNK3Foo3getEv", "Foo::get() const", "i", "/src/app/foo.cc", 20, 0x180, 0x1A0)
        .parameter("this", "P3Foo", "/src/app/foo.cc", 20, {0x91, 0x00}, 1);
    b.variable("counter", "counter", "i", "/src/app/main.cc", 5, addressLocation(0x8000), 1);
    // A static variable inside a function is made with variable(), not local(), so it is entered
    // in the tables. Its names carry the enclosing function.
    b.variable("_ZZ3runvE5calls", "run()::calls", "i", "/src/app/main.cc", 41,
               addressLocation(0x8004), 3);
    // Everything from here on goes to the second object file, with a shift of 0x40000000. It
    // repeats "i" and "Foo" on purpose, and its 3Foo has size 16 against 12 in the first file, so
    // the same name stands for different records.
    b.objectFile("/nonexistent/libx.so", "STABS", 0x40000000, 0);
    b.builtin(Type::kInt, "i", 4);
    b.compound(Type::kClass, "3Foo", "Foo", 16).rank(1);
    b.typeName("Foo", "3Foo", "/src/x/foo.cc", 4, 1);
    b.function("_Z4initv", "init()", "v", "/src/x/init.cc", 7, 0x1000, 0x1100)
        .parameter("flags", "i");
    // "A4_i" was made under the first object file; the link by name reaches across files.
    b.variable("table", "table", "A4_i", "/src/x/init.cc", 3, addressLocation(0x9000), 1);
}

}  // namespace types_test
