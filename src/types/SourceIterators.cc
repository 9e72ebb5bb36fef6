// Iterators over the source index (rules in SourceIterators.h).
#include "types/SourceIterators.h"

#include "types/TypesData.h"

namespace _jyx_telva_v2 {
namespace types {

using _jyx_telva_utl::String;

// ------------------------------------------------------------- every file

AllSourceFilesIterator::AllSourceFilesIterator(TypesData* data, const TypesDataByDirectory& index)
    : directories(data, index) {
    skipDirectoriesWithoutFiles();
}

// Starts with the directory the iterator already stands on, without stepping first: the
// constructor needs its first directory tested, and operator++ has stepped by itself before it
// calls this.
void AllSourceFilesIterator::skipDirectoriesWithoutFiles() {
    for (; !directories.atEnd(); ++directories) {
        file = impl::MapCursor<SourceDirectoryTypesData::Files>(
            directories.getDirectoryData()->getFiles());
        if (!file.atEnd()) return;
    }
    file.finish();
}

// The file cursor knows nothing of the database. Asking directories first notices a dead database
// and finishes the cursor, so the accessors, which test atEnd before they touch the entry, do not
// read freed maps.
bool AllSourceFilesIterator::atEnd() const {
    if (directories.atEnd()) file.finish();
    return file.atEnd();
}

AllSourceFilesIterator& AllSourceFilesIterator::operator++() {
    if (atEnd()) return *this;
    file.advance();
    if (file.atEnd()) {
        // With one file in A, none in B and one in C, the step from A's file moves to B here, and
        // the skip then goes on to C's file.
        ++directories;
        skipDirectoriesWithoutFiles();
    }
    return *this;
}

String AllSourceFilesIterator::getDirectoryName() const {
    return atEnd() ? String() : directories.getDirectoryName();
}

String AllSourceFilesIterator::getFileName() const { return atEnd() ? String() : file.get().first; }

const SourceFileTypesData* AllSourceFilesIterator::getFileData() const {
    // Points into the index's own map entry, so it must not be kept past a rebuild of the index.
    return atEnd() ? nullptr : &file.get().second;
}

bool AllSourceFilesIterator::operator==(const AllSourceFilesIterator& other) const {
    if (atEnd() || other.atEnd()) return atEnd() && other.atEnd();
    return file == other.file && directories == other.directories;
}

// ------------------------------------------------------------ handle getters

TypePointer SourceTypesIterator::getTypePointer() const {
    return atEnd() ? TypePointer() : TypePointer(getTypesData(), getRecordIndex());
}

FunctionPointer SourceFunctionsIterator::getFunctionPointer() const {
    return atEnd() ? FunctionPointer() : FunctionPointer(getTypesData(), getRecordIndex());
}

VariablePointer SourceVariablesIterator::getVariablePointer() const {
    return atEnd() ? VariablePointer() : VariablePointer(getTypesData(), getRecordIndex());
}

VariablePointer AllSourceVariablesIterator::getVariablePointer() const {
    return atEnd() ? VariablePointer() : VariablePointer(getTypesData(), getRecordIndex());
}

}  // namespace types
}  // namespace _jyx_telva_v2
