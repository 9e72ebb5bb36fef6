// Iterators over the source index (rules in SourceIterators.h).
#include "types/SourceIterators.h"

#include "types/TypesData.h"

namespace _jyx_telva_v2 {
namespace types {

using _jyx_telva_utl::String;

// --------------------------------------------------------------- directories

SourceDirectoriesIterator::SourceDirectoriesIterator(TypesData* data,
                                                     const TypesDataByDirectory& index)
    : SourceIteratorBase(data), cursor(index.getDirectories()) {}

bool SourceDirectoriesIterator::atEnd() const {
    if (!cursor.atEnd() && !isAlive()) cursor.finish();
    return cursor.atEnd();
}

SourceDirectoriesIterator& SourceDirectoriesIterator::operator++() {
    if (!atEnd()) cursor.advance();
    return *this;
}

String SourceDirectoriesIterator::getDirectoryName() const {
    return atEnd() ? String() : cursor.get().first;
}

const SourceDirectoryTypesData* SourceDirectoriesIterator::getDirectoryData() const {
    return atEnd() ? nullptr : &cursor.get().second;
}

bool SourceDirectoriesIterator::operator==(const SourceDirectoriesIterator& other) const {
    if (atEnd() || other.atEnd()) return atEnd() && other.atEnd();
    return cursor == other.cursor && getTypesData() == other.getTypesData();
}

// ------------------------------------------------------ files of a directory

SourceFilesIterator::SourceFilesIterator(TypesData* data, const String& directoryName,
                                         const SourceDirectoryTypesData& directory)
    : SourceIteratorBase(data), directoryName(directoryName), cursor(directory.getFiles()) {}

bool SourceFilesIterator::atEnd() const {
    if (!cursor.atEnd() && !isAlive()) cursor.finish();
    return cursor.atEnd();
}

SourceFilesIterator& SourceFilesIterator::operator++() {
    if (!atEnd()) cursor.advance();
    return *this;
}

String SourceFilesIterator::getFileName() const { return atEnd() ? String() : cursor.get().first; }

const SourceFileTypesData* SourceFilesIterator::getFileData() const {
    return atEnd() ? nullptr : &cursor.get().second;
}

bool SourceFilesIterator::operator==(const SourceFilesIterator& other) const {
    if (atEnd() || other.atEnd()) return atEnd() && other.atEnd();
    return cursor == other.cursor && getTypesData() == other.getTypesData();
}

// ------------------------------------------------------------- every file

AllSourceFilesIterator::AllSourceFilesIterator(TypesData* data, const TypesDataByDirectory& index)
    : directories(data, index) {
    skipDirectoriesWithoutFiles();
}

void AllSourceFilesIterator::skipDirectoriesWithoutFiles() {
    for (; !directories.atEnd(); ++directories) {
        file = impl::MapCursor<SourceDirectoryTypesData::Files>(
            directories.getDirectoryData()->getFiles());
        if (!file.atEnd()) return;
    }
    file.finish();
}

bool AllSourceFilesIterator::atEnd() const {
    if (directories.atEnd()) file.finish();
    return file.atEnd();
}

AllSourceFilesIterator& AllSourceFilesIterator::operator++() {
    if (atEnd()) return *this;
    file.advance();
    if (file.atEnd()) {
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
