// The source index of a types database: what the debugged program declares
// in each source directory and file, and at which line.
//
// Three levels, each owning its contents:
//   TypesDataByDirectory      directory (absolute, normalised, no trailing
//                             slash) -> SourceDirectoryTypesData
//   SourceDirectoryTypesData  file name (last path component) ->
//                             SourceFileTypesData
//   SourceFileTypesData       three multimaps by line: types, functions,
//                             variables (record handles of the database);
//                             entries of one line in the order appended
//
// Hash maps hash their texts with StringHasher and compare them as texts;
// their iteration order is neither sorted nor the order of insertion.
// Lookups never return null: an absent directory or file gives an empty
// member, so callers can iterate the result at once. Nothing here throws.
//
// The index lives embedded in its TypesData, which fills it on first use
// (TypesDataLookups.cc). Main thread only: directory lookups normalise their
// argument through Tcl (Shell::normalizePath).
#ifndef TYPES_TYPESDATABYDIRECTORY_H
#define TYPES_TYPESDATABYDIRECTORY_H

#include <map>

#include "storage/indexed_memory/IndexedMemory.h"
#include "types/TypeRecords.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace types {

using _jyx_telva_utl::MemoryIndexType;
using _jyx_telva_utl::String;

class SourceFileTypesData {
  public:
    // The multimap of one record kind, by ascending line.
    template <class T>
    using Map = std::multimap<unsigned long, MemoryIndexType<T>>;

    // Inserts after every entry of the same line.
    void append(unsigned long line, MemoryIndexType<ondisk::Type> type) {
        types.emplace(line, type);
    }
    void append(unsigned long line, MemoryIndexType<ondisk::Function> function) {
        functions.emplace(line, function);
    }
    void append(unsigned long line, MemoryIndexType<ondisk::Variable> variable) {
        variables.emplace(line, variable);
    }

    const Map<ondisk::Type>& getTypes() const { return types; }
    const Map<ondisk::Function>& getFunctions() const { return functions; }
    const Map<ondisk::Variable>& getVariables() const { return variables; }
    bool isEmpty() const { return types.empty() && functions.empty() && variables.empty(); }

  private:
    Map<ondisk::Type> types;
    Map<ondisk::Function> functions;
    Map<ondisk::Variable> variables;
};

class SourceDirectoryTypesData {
  public:
    typedef _jyx_telva_utl::StringHashMap<SourceFileTypesData> Files;

    // The file's data, or the empty file data when it is absent; the name is
    // used as given.
    const SourceFileTypesData& getSourceFileTypesData(const String& file) const {
        auto found = files.find(file);
        return found == files.end() ? emptyFile : found->second;
    }
    // Appends to the file's data, inserting an empty one for a new file.
    template <class T>
    void append(const String& file, unsigned long line, MemoryIndexType<T> record) {
        files[file].append(line, record);
    }
    // The file's data, created empty when absent.
    SourceFileTypesData& getOrCreate(const String& file) { return files[file]; }

    const Files& getFiles() const { return files; }

  private:
    Files files;
    SourceFileTypesData emptyFile;
};

class TypesDataByDirectory {
  public:
    typedef _jyx_telva_utl::StringHashMap<SourceDirectoryTypesData> Directories;

    // An empty index.
    TypesDataByDirectory() {}
    TypesDataByDirectory(const TypesDataByDirectory&) = delete;
    TypesDataByDirectory& operator=(const TypesDataByDirectory&) = delete;

    // The directory's data, found by the normalised form of `directory`
    // (Shell::normalizePath: absolute, single slashes, no "." or ".."
    // components, no trailing slash); the empty directory data when absent.
    const SourceDirectoryTypesData& getSourceDirectoryTypesData(const String& directory) const;
    // The data of an already normalised directory, created empty when
    // absent (the rebuild's form).
    SourceDirectoryTypesData& getOrCreate(const String& normalizedDirectory) {
        return directories[normalizedDirectory];
    }
    // Empties the index.
    void clear() { directories.clear(); }

    const Directories& getDirectories() const { return directories; }

  private:
    Directories directories;
    SourceDirectoryTypesData emptyDirectory;
};

}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_TYPESDATABYDIRECTORY_H
