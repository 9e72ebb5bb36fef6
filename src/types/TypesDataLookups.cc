// Lookups of a types database by name, address and source position, class
// relations, the rebuild of the derived indexes, and the database dump.
//
// Source index filters: the rebuild asks three procedures of the script
// library which declarations enter the index, one Tcl evaluation per
// candidate, each a word list without substitution whose result is read as
// a boolean (an undefined procedure, a failing call or a non-boolean answer
// excludes the candidate):
//   ::v2::types::types_filter NAME                      typedef and tag names
//   ::v2::types::functions_filter DEMANGLED MANGLED     functions that are
//                                                       not members
//   ::v2::types::global_variables_filter DEMANGLED FILE global variables
// Without them the index stays empty.
#include <algorithm>
#include <cstring>
#include <vector>

#include "shell/Shell.h"
#include "types/FunctionAddressIndex.h"
#include "types/NamedObjectsTable.h"
#include "types/TypeVisitors.h"
#include "types/TypesData.h"
#include "types/TypesDataByDirectory.h"
#include "types/TypesDataOnDisk.h"
#include "utl/HashMap.h"
#include "utl/OutputStream.h"
#include "utl/ShellUtilities.h"
#include "utl/StringUtilities.h"

namespace _jyx_telva_v2 {
namespace types {

using _jyx_telva_shell::Shell;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::OutputStream;
using _jyx_telva_utl::StringUtilities;
using impl::RunWalk;
using impl::TypeUtilities;
using ondisk::Function;
using ondisk::NameInfo;
using ondisk::Type;
using ondisk::Variable;

namespace ondisk {

// ------------------------------------------------------------ root lookups

MemoryIndexType<Type> TypesDataOnDisk::getTypeIndexByMangledName(const char* name) const {
    if (name == nullptr || name[0] == 0) return MemoryIndexType<Type>();
    // The lookup waits for memory at each step (directory, entries, record,
    // key text), and most names (pointers, typedefs, builtins) are found in
    // the untagged table only, after the tagged one. So both buckets' first
    // entries are fetched together, and the record of the untagged one when
    // its hash is the name's, before the tagged run is walked: the waits of
    // the two tables overlap. Nothing read here decides the answer.
    const impl::KeyText key(name);
    const impl::TableReader taggedReader(taggedTypes);
    const impl::TableReader untaggedReader(untaggedTypes);
    const uint32_t taggedHead = taggedReader.bucketHead(key.hashCode);
    const uint32_t untaggedHead = untaggedReader.bucketHead(key.hashCode);
    impl::TableReader::prefetch(taggedHead);
    impl::TableReader::prefetch(untaggedHead);
    const impl::HashSlot* first = impl::TableReader::entry(untaggedHead);
    if (first != nullptr && first->hashCode == key.hashCode) {
        if (const void* record = TypeUtilities::derefSlot(first->value, sizeof(Type)))
            __builtin_prefetch(record);
    }
    RunWalk<Type> tagged(taggedReader, key, taggedHead);
    uint32_t best = 0;
    uint32_t bestRank = 0;
    for (uint32_t h = tagged.next(); h != 0; h = tagged.next()) {
        const Type* type = TypeUtilities::derefType(h);
        if (type == nullptr || type->isForwardDecl()) continue;
        // Equal ranks: the later entry wins.
        if (best == 0 || type->rank >= bestRank) {
            best = h;
            bestRank = type->rank;
        }
    }
    if (best != 0) return MemoryIndexType<Type>(best);
    RunWalk<Type> untagged(untaggedReader, key, untaggedHead);
    return MemoryIndexType<Type>(untagged.next());
}

MemoryIndexType<Type> TypesDataOnDisk::getTypeIndexByMangledNameInFile(
    const char* name, const char* sourceFile) const {
    if (name == nullptr) return MemoryIndexType<Type>();
    RunWalk<Type> tagged(taggedTypes, name);
    uint32_t result = 0;
    unsigned definitions = 0;
    // Asked only once a second definition is met: only then does the source
    // file's kind matter.
    int isSourceFile = -1;
    for (uint32_t h = tagged.next(); h != 0; h = tagged.next()) {
        const Type* type = TypeUtilities::derefType(h);
        if (type == nullptr || type->isForwardDecl()) continue;
        if (++definitions == 1) {
            result = h;
            continue;
        }
        if (isSourceFile < 0) {
            const String extension = Shell::file_extension(sourceFile);
            isSourceFile = 0;
            for (const char* kind : {".c", ".cpp", ".C", ".cxx", ".cc"}) {
                if (extension == kind) isSourceFile = 1;
            }
        }
        if (isSourceFile == 0) break;
        const uint32_t key =
            type->isCompound() ? static_cast<const CompoundType*>(type)->tag : type->name;
        if (key == 0) continue;
        if (objects.doesTypeExistInFile(sourceFile, MemoryIndexType<Type>(h), key)) result = h;
    }
    return MemoryIndexType<Type>(result);
}

MemoryIndexType<Function> TypesDataOnDisk::getFunctionIndexByMangledName(const char* name) const {
    return functions.findFirst(name);
}

MemoryIndexType<Function> TypesDataOnDisk::getFunctionIndexByAddress(uint32_t address) const {
    MemoryIndexType<Function> found;
    functions.forEach([address, &found](Function* function, MemoryIndexType<Function> handle) {
        if (function != nullptr && function->getLoadedStart() <= address &&
            address < function->getLoadedEnd()) {
            found = handle;
            return false;
        }
        return true;
    });
    return found;
}

MemoryIndexType<Variable> TypesDataOnDisk::getVariableIndexByMangledName(const char* name) const {
    return variables.findFirst(name);
}

MemoryIndexType<NameInfo> TypesDataOnDisk::getNameInfoByName(const char* name) const {
    return typenames.findFirst(name);
}

// ------------------------------------------------------- derived indexes

void TypesDataOnDisk::rebuildTypenamesByPhysMap(impl::Str2IndexMap<NameInfo>& map) const {
    map.clear();
    typenames.forEach([&map](NameInfo*, MemoryIndexType<NameInfo> handle) {
        map.append(&NameInfo::type, handle.getIndex());
        return true;
    });
}

namespace {

// Whether the script library's filter accepts the candidate.
bool accepts(const TclObject& call) {
    TclObject answer = call.eval();
    return !answer.isNull() && answer.getBoolean(false);
}

const char* orEmpty(const char* text) { return text == nullptr ? "" : text; }

// Where the declarations of one file go in the index: the normalised
// directory and the base name of each file text, computed once per file
// (the same text always yields the same entry).
class SourcePlaces {
  public:
    explicit SourcePlaces(TypesDataByDirectory& index) : index(index) {}

    // Enters the record under the file of string handle `file`; nothing for
    // a file without text.
    template <class T>
    void enter(uint32_t file, unsigned long line, MemoryIndexType<T> record) {
        auto found = places.find(file);
        if (found == places.end()) {
            const char* text = TypeUtilities::derefString(file);
            Place place;
            place.directory = Shell::normalizePath(Shell::dirname(text).c_str());
            place.file = _jyx_telva_utl::ShellUtilities::basename(String(text));
            found = places.emplace(file, place).first;
        }
        index.getOrCreate(found->second.directory).append(found->second.file, line, record);
    }

  private:
    struct Place {
        String directory;
        String file;
    };
    TypesDataByDirectory& index;
    _jyx_telva_utl::HashMap<uint32_t, Place> places;
};

// Whether a file field holds a non-empty text.
bool hasFile(uint32_t file) {
    const char* text = TypeUtilities::derefString(file);
    return text != nullptr && text[0] != 0;
}

}  // namespace

void TypesDataOnDisk::rebuildSourcesInfo(TypesDataByDirectory& index) const {
    index.clear();
    SourcePlaces places(index);
    typenames.forEach([this, &places](NameInfo* info, MemoryIndexType<NameInfo>) {
        if (info == nullptr || !hasFile(info->file)) return true;
        const MemoryIndexType<Type> type =
            getTypeIndexByMangledNameInFile(info->type.getName(), info->getFile());
        if (type.isNull()) return true;
        TclObject call;
        call << "::v2::types::types_filter" << orEmpty(info->getName());
        if (accepts(call)) places.enter(info->file, info->line, type);
        return true;
    });
    functions.forEach([&places](Function* function, MemoryIndexType<Function> handle) {
        if (function == nullptr || !hasFile(function->file)) return true;
        const FunctionParameter* first = function->parameters.getFirst();
        if (first != nullptr && StringUtilities::equal(first->getName(), "this")) return true;
        TclObject call;
        call << "::v2::types::functions_filter" << orEmpty(function->getDemangledName())
             << orEmpty(function->getMangledName());
        if (accepts(call)) places.enter(function->file, function->line, handle);
        return true;
    });
    variables.forEach([&places](Variable* variable, MemoryIndexType<Variable> handle) {
        if (variable == nullptr || !hasFile(variable->file)) return true;
        TclObject call;
        call << "::v2::types::global_variables_filter" << orEmpty(variable->getDemangledName())
             << orEmpty(variable->getFile());
        if (accepts(call)) places.enter(variable->file, variable->line, handle);
        return true;
    });
}

}  // namespace ondisk

// -------------------------------------------------------- database lookups

MemoryIndexType<Type> TypesData::getTypeIndexByMangledName(const String& name) {
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    return root ? root->getTypeIndexByMangledName(name.c_str()) : MemoryIndexType<Type>();
}

Type* TypesData::getTypeByMangledName(const char* name) {
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    if (!root) return nullptr;
    return TypeUtilities::derefType(root->getTypeIndexByMangledName(name).getIndex());
}

MemoryIndexType<Function> TypesData::getFunctionIndexByMangledName(const char* name) {
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    return root ? root->getFunctionIndexByMangledName(name) : MemoryIndexType<Function>();
}

Function* TypesData::getFunctionByMangledName(const char* name) {
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    return root ? TypeUtilities::derefObject(root->getFunctionIndexByMangledName(name)) : nullptr;
}

MemoryIndexType<Function> TypesData::getFunctionIndexByAddress(uint32_t address) {
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    if (!root) return MemoryIndexType<Function>();
    if (!functionsByAddress || !functionsByAddress->isBuiltFrom(root->functions))
        functionsByAddress.reset(new impl::FunctionAddressIndex(root->functions));
    return functionsByAddress->find(address);
}

Function* TypesData::getFunctionByAddress(uint32_t address) {
    const MemoryIndexType<Function> found = getFunctionIndexByAddress(address);
    SetCurrentTypesData bind(this);
    return TypeUtilities::derefObject(found);
}

MemoryIndexType<Variable> TypesData::getVariableIndexByMangledName(const char* name) {
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    return root ? root->getVariableIndexByMangledName(name) : MemoryIndexType<Variable>();
}

Variable* TypesData::getVariableByMangledName(const char* name) {
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    return root ? TypeUtilities::derefObject(root->getVariableIndexByMangledName(name)) : nullptr;
}

bool TypesData::getFunctionAddressesByFunctionMangledName(const char* name, uint32_t* start,
                                                          uint32_t* end) {
    if (name == nullptr) return false;
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    if (!root) return false;
    const Function* function =
        TypeUtilities::derefObject(root->getFunctionIndexByMangledName(name));
    if (function == nullptr) return false;
    if (start != nullptr) {
        *start = function->getLoadedStart();
        if (*start == 0) return false;
    }
    if (end != nullptr) {
        *end = function->getLoadedEnd();
        if (*end == 0) return false;
    }
    return true;
}

namespace {
// The file of a record found by `find` in the root (null when none) and,
// through `line` when given, its line.
template <class Find>
String fileAndLine(TypesData* data, const char* name, unsigned long* line, const Find& find) {
    if (name == nullptr) return String();
    AccessIndexedType<ondisk::TypesDataOnDisk> root = data->getTypesDataOnDisk();
    if (!root) return String();
    const auto* record = TypeUtilities::derefObject(find(*root.get(), name));
    if (record == nullptr) return String();
    if (line != nullptr) *line = record->line;
    return String(record->getFile());
}
}  // namespace

String TypesData::getFileAndLineByFunctionMangledName(const char* name, unsigned long* line) {
    return fileAndLine(this, name, line, [](const ondisk::TypesDataOnDisk& root, const char* n) {
        return root.getFunctionIndexByMangledName(n);
    });
}

String TypesData::getFileAndLineByName(const char* name, unsigned long* line) {
    return fileAndLine(this, name, line, [](const ondisk::TypesDataOnDisk& root, const char* n) {
        return root.getNameInfoByName(n);
    });
}

bool TypesData::typeIsTemplatedClass(Type* type) {
    if (type == nullptr || !type->isCompound()) return false;
    SetCurrentTypesData bind(this);
    return StringUtilities::containsChar(static_cast<ondisk::CompoundType*>(type)->getTag(), '<');
}

namespace {

// The subclass test of one class, recursively through its bases; each
// class is examined once per question and the recursion ends at depth 256.
bool isSubclass(const ondisk::TypesDataOnDisk& root, const Type* type, const char* name,
                unsigned depth, std::vector<const Type*>& examined) {
    if (type == nullptr || !type->isCompound()) return false;
    if (StringUtilities::equal(type->getName(), name)) return true;
    if (depth >= impl::VisitDepth::kMaxDepth) return false;
    if (std::find(examined.begin(), examined.end(), type) != examined.end()) return false;
    examined.push_back(type);
    ondisk::RecordList<ondisk::BaseClass>::Walk bases(
        static_cast<const ondisk::CompoundType*>(type)->bases);
    while (const ondisk::BaseClass* base = bases.next()) {
        const char* baseName = base->type.getName();
        if (StringUtilities::equal(baseName, name)) return true;
        const Type* baseType =
            TypeUtilities::derefType(root.getTypeIndexByMangledName(baseName).getIndex());
        if (baseType != nullptr && isSubclass(root, baseType, name, depth + 1, examined))
            return true;
    }
    return false;
}

}  // namespace

bool TypesData::typeIsSubclassOf(Type* type, const char* mangledName) {
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    if (!root) return false;
    std::vector<const Type*> examined;
    return isSubclass(*root.get(), type, mangledName, 0, examined);
}

// -------------------------------------------------------------------- dump

namespace {
template <class T>
void printEntries(_jyx_telva_utl::FormattedOutputStream& hex, const char* label,
                  const SourceFileTypesData::Map<T>& entries) {
    for (const auto& entry : entries) {
        const T* record = TypeUtilities::derefObject(entry.second);
        const char* name = nullptr;
        if (record != nullptr) {
            if constexpr (std::is_same<T, Type>::value) {
                name = record->getName();
            } else {
                name = record->getMangledName();
            }
        }
        hex << label << entry.second.getIndex() << ") at line " << entry.first << " "
            << (name == nullptr ? "(NULL)" : name) << "\n";
    }
}
}  // namespace

void TypesData::print(OutputStream& out) {
    TypesDataByDirectory& index = getTypesDataByDirectory();
    AccessIndexedType<ondisk::TypesDataOnDisk> root = getTypesDataOnDisk();
    if (!root) return;
    root->print(out);
    out << "Data by location:\n";
    _jyx_telva_utl::FormattedOutputStream hex(&out, _jyx_telva_utl::IntFormat::Hex);
    for (const auto& directory : index.getDirectories()) {
        out << "  Directory " << directory.first << ":\n";
        for (const auto& file : directory.second.getFiles()) {
            out << "    File " << file.first << ":\n";
            printEntries(hex, "      Type (", file.second.getTypes());
            printEntries(hex, "      Function (", file.second.getFunctions());
            printEntries(hex, "      Variable (", file.second.getVariables());
        }
    }
    indexedMemory->print(out);
    out << "OBJECTS MAP\n";
    root->objects.print(out);
}

}  // namespace types
}  // namespace _jyx_telva_v2
