// Iterators over the source index of a loaded types database
// (TypesDataByDirectory.h): its directories, the files of a directory, all
// files, and the types, functions and variables declared in a file (or in
// every file) by line.
//
//   iterator                      walks
//   SourceDirectoriesIterator     the index's directories, in map order
//   SourceFilesIterator           one directory's files, in map order
//   AllSourceFilesIterator        every file of every directory; directories
//                                 without files are skipped
//   SourceTypesIterator,          one file's types / functions / variables
//   SourceFunctionsIterator,      by ascending line, equal lines in the order
//   SourceVariablesIterator       they were entered
//   AllSourceTypesDataIterator<T> the entries of record kind T of every file,
//   AllSourceVariablesIterator    files in AllSourceFilesIterator's order,
//                                 files without such entries skipped
// Map order is the hash maps' own: neither sorted nor the order of
// insertion.
//
// Each iterator is a value: a copy continues independently from the same
// position. Each holds a weak reference to the database whose index it
// walks, and walks the index's maps in place. The index lives inside its
// database; a rebuild (TypesData::rebuildSourcesInfo and the next
// getTypesDataByDirectory) empties and refills it, which invalidates every
// iterator over it. Iterators are therefore made, used and dropped within
// one pass of the main loop, after asking the database for its index.
// PROBLEM: an iterator cannot tell that its index was rebuilt; it can tell
// that its database has died: from then on it is exhausted (atEnd, neutral
// answers, steps do nothing) and never touches the freed maps. An iterator
// built without a database is exhausted too.
//
// Exhausted iterators compare equal (to the default-constructed one of
// their kind as well); others compare equal when they stand on the same
// entry of the same map. Nothing here throws. Main thread only.
#ifndef TYPES_SOURCEITERATORS_H
#define TYPES_SOURCEITERATORS_H

#include "object/Object.h"
#include "types/FunctionPointer.h"
#include "types/TypePointer.h"
#include "types/TypesDataByDirectory.h"
#include "types/VariablePointer.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace types {

class TypesData;

namespace impl {

// A position in one map (a hash map of the index, or a file's multimap);
// exhausted when it has no map.
template <class Map>
class MapCursor {
  public:
    MapCursor() : map(nullptr) {}
    explicit MapCursor(const Map& walked) : map(&walked), position(walked.begin()) {
        if (position == walked.end()) map = nullptr;
    }
    bool atEnd() const { return map == nullptr; }
    void advance() {
        if (map != nullptr && ++position == map->end()) map = nullptr;
    }
    void finish() { map = nullptr; }
    // The current entry; only while not at the end.
    const typename Map::value_type& get() const { return *position; }
    bool operator==(const MapCursor& other) const {
        return map == other.map && (map == nullptr || position == other.position);
    }

  private:
    const Map* map;
    typename Map::const_iterator position;
};

// What the iterators over one map share: the database they serve, held
// weakly, and their position in the map, which ends when the database dies.
template <class Map>
class SourceMapIterator {
  public:
    // Exhausted: at the map's end, or the database has died (never alive
    // for an iterator built without one).
    bool atEnd() const {
        if (!cursor.atEnd() && getTypesData() == nullptr) cursor.finish();
        return cursor.atEnd();
    }
    TypesData* getTypesData() const { return database; }

  protected:
    SourceMapIterator() {}
    SourceMapIterator(TypesData* data, const Map& walked) : database(data), cursor(walked) {}

    void advance() {
        if (!atEnd()) cursor.advance();
    }
    // The current entry; null when exhausted.
    const typename Map::value_type* entry() const { return atEnd() ? nullptr : &cursor.get(); }
    // Both exhausted, or the same entry of the same map of one database.
    bool sameAs(const SourceMapIterator& other) const {
        if (atEnd() || other.atEnd()) return atEnd() && other.atEnd();
        return cursor == other.cursor && getTypesData() == other.getTypesData();
    }

  private:
    mutable _jyx_telva_object::WeakObjRef<TypesData> database;
    mutable MapCursor<Map> cursor;
};

// The multimap of record kind T in a file's data.
template <class T>
const SourceFileTypesData::Map<T>& entriesOf(const SourceFileTypesData& file);
template <>
inline const SourceFileTypesData::Map<ondisk::Type>& entriesOf(const SourceFileTypesData& file) {
    return file.getTypes();
}
template <>
inline const SourceFileTypesData::Map<ondisk::Function>& entriesOf(
    const SourceFileTypesData& file) {
    return file.getFunctions();
}
template <>
inline const SourceFileTypesData::Map<ondisk::Variable>& entriesOf(
    const SourceFileTypesData& file) {
    return file.getVariables();
}

}  // namespace impl

class SourceDirectoriesIterator
    : public impl::SourceMapIterator<TypesDataByDirectory::Directories> {
  public:
    SourceDirectoriesIterator() {}
    SourceDirectoriesIterator(TypesData* data, const TypesDataByDirectory& index)
        : SourceMapIterator(data, index.getDirectories()) {}

    SourceDirectoriesIterator& operator++() {
        advance();
        return *this;
    }
    // The directory's normalised path; null when exhausted.
    _jyx_telva_utl::String getDirectoryName() const {
        return entry() == nullptr ? _jyx_telva_utl::String() : entry()->first;
    }
    // Its data; null when exhausted.
    const SourceDirectoryTypesData* getDirectoryData() const {
        return entry() == nullptr ? nullptr : &entry()->second;
    }

    bool operator==(const SourceDirectoriesIterator& other) const { return sameAs(other); }
    bool operator!=(const SourceDirectoriesIterator& other) const { return !sameAs(other); }
};

class SourceFilesIterator : public impl::SourceMapIterator<SourceDirectoryTypesData::Files> {
  public:
    SourceFilesIterator() {}
    // The files of `directory` (as getSourceDirectoryTypesData returns it),
    // whose name is kept as given.
    SourceFilesIterator(TypesData* data, const _jyx_telva_utl::String& directoryName,
                        const SourceDirectoryTypesData& directory)
        : SourceMapIterator(data, directory.getFiles()), directoryName(directoryName) {}

    SourceFilesIterator& operator++() {
        advance();
        return *this;
    }
    // The name it was given (also when exhausted).
    const _jyx_telva_utl::String& getDirectoryName() const { return directoryName; }
    // The file's last path component; null when exhausted.
    _jyx_telva_utl::String getFileName() const {
        return entry() == nullptr ? _jyx_telva_utl::String() : entry()->first;
    }
    const SourceFileTypesData* getFileData() const {
        return entry() == nullptr ? nullptr : &entry()->second;
    }

    bool operator==(const SourceFilesIterator& other) const { return sameAs(other); }
    bool operator!=(const SourceFilesIterator& other) const { return !sameAs(other); }

  private:
    _jyx_telva_utl::String directoryName;
};

class AllSourceFilesIterator {
  public:
    AllSourceFilesIterator() {}
    AllSourceFilesIterator(TypesData* data, const TypesDataByDirectory& index);

    // Exhausted when its directories iterator is (or the database died).
    bool atEnd() const;
    AllSourceFilesIterator& operator++();
    // The current directory and file; null when exhausted.
    _jyx_telva_utl::String getDirectoryName() const;
    _jyx_telva_utl::String getFileName() const;
    const SourceFileTypesData* getFileData() const;
    TypesData* getTypesData() const { return directories.getTypesData(); }

    bool operator==(const AllSourceFilesIterator& other) const;
    bool operator!=(const AllSourceFilesIterator& other) const { return !(*this == other); }

  private:
    // From the current directory on, the first one with files: its first
    // file.
    void skipDirectoriesWithoutFiles();

    SourceDirectoriesIterator directories;
    mutable impl::MapCursor<SourceDirectoryTypesData::Files> file;
};

// One file's entries of record kind T.
template <class T>
class SourceTypesDataIterator : public impl::SourceMapIterator<SourceFileTypesData::Map<T>> {
    typedef impl::SourceMapIterator<SourceFileTypesData::Map<T>> Base;

  public:
    typedef SourceFileTypesData::Map<T> Map;

    SourceTypesDataIterator() {}
    // The entries of `entries` (a file's multimap of kind T); the names are
    // kept as given.
    SourceTypesDataIterator(TypesData* data, const _jyx_telva_utl::String& directoryName,
                            const _jyx_telva_utl::String& fileName, const Map& entries)
        : Base(data, entries), directoryName(directoryName), fileName(fileName) {}

    SourceTypesDataIterator& operator++() {
        this->advance();
        return *this;
    }
    const _jyx_telva_utl::String& getDirectoryName() const { return directoryName; }
    const _jyx_telva_utl::String& getFileName() const { return fileName; }
    // The entry's line; 0 when exhausted.
    unsigned long getLine() const { return this->entry() == nullptr ? 0 : this->entry()->first; }
    // The entry's record index; 0 when exhausted.
    _jyx_telva_utl::MemoryIndexType<T> getRecordIndex() const {
        return this->entry() == nullptr ? _jyx_telva_utl::MemoryIndexType<T>()
                                        : this->entry()->second;
    }

    bool operator==(const SourceTypesDataIterator& other) const { return this->sameAs(other); }
    bool operator!=(const SourceTypesDataIterator& other) const { return !this->sameAs(other); }

  private:
    _jyx_telva_utl::String directoryName;
    _jyx_telva_utl::String fileName;
};

class SourceTypesIterator : public SourceTypesDataIterator<ondisk::Type> {
  public:
    using SourceTypesDataIterator::SourceTypesDataIterator;
    // The handle on the entry's type; the null handle when exhausted.
    TypePointer getTypePointer() const;
};

class SourceFunctionsIterator : public SourceTypesDataIterator<ondisk::Function> {
  public:
    using SourceTypesDataIterator::SourceTypesDataIterator;
    FunctionPointer getFunctionPointer() const;
};

class SourceVariablesIterator : public SourceTypesDataIterator<ondisk::Variable> {
  public:
    using SourceTypesDataIterator::SourceTypesDataIterator;
    VariablePointer getVariablePointer() const;
};

// The entries of record kind T of every file.
template <class T>
class AllSourceTypesDataIterator {
  public:
    typedef SourceFileTypesData::Map<T> Map;

    AllSourceTypesDataIterator() {}
    AllSourceTypesDataIterator(TypesData* data, const TypesDataByDirectory& index)
        : files(data, index) {
        skipFilesWithoutEntries();
    }

    // Exhausted when its files iterator is.
    bool atEnd() const {
        if (files.atEnd()) entry.finish();
        return entry.atEnd();
    }
    AllSourceTypesDataIterator& operator++() {
        if (atEnd()) return *this;
        entry.advance();
        if (entry.atEnd()) {
            ++files;
            skipFilesWithoutEntries();
        }
        return *this;
    }
    _jyx_telva_utl::String getDirectoryName() const { return files.getDirectoryName(); }
    _jyx_telva_utl::String getFileName() const { return files.getFileName(); }
    unsigned long getLine() const { return atEnd() ? 0 : entry.get().first; }
    _jyx_telva_utl::MemoryIndexType<T> getRecordIndex() const {
        return atEnd() ? _jyx_telva_utl::MemoryIndexType<T>() : entry.get().second;
    }
    TypesData* getTypesData() const { return files.getTypesData(); }

    bool operator==(const AllSourceTypesDataIterator& other) const {
        if (atEnd() || other.atEnd()) return atEnd() && other.atEnd();
        return entry == other.entry && files == other.files;
    }
    bool operator!=(const AllSourceTypesDataIterator& other) const { return !(*this == other); }

  private:
    // From the current file on, the first one with entries of kind T: its
    // first entry.
    void skipFilesWithoutEntries() {
        for (; !files.atEnd(); ++files) {
            entry = impl::MapCursor<Map>(impl::entriesOf<T>(*files.getFileData()));
            if (!entry.atEnd()) return;
        }
        entry.finish();
    }

    AllSourceFilesIterator files;
    mutable impl::MapCursor<Map> entry;
};

class AllSourceVariablesIterator : public AllSourceTypesDataIterator<ondisk::Variable> {
  public:
    using AllSourceTypesDataIterator::AllSourceTypesDataIterator;
    VariablePointer getVariablePointer() const;
};

}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_SOURCEITERATORS_H
