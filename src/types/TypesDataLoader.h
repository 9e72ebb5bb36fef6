// The process-wide loader of types databases, one loaded database per file,
// and the document model through which a project or simulation document
// publishes its current database.
//
// The loader is the shared-file-data loader of object/FileData.h over
// TypesData: `getDataHolder(path)` returns the holder of the file (the same
// one for every name of the file while somebody holds it: equal text, equal
// after substituting environment variables, or the same inode), loading it
// on first request; a holder reloads the file when its modification time
// (whole seconds) changes and then tells its listeners. The loader's cache
// holds its holders weakly: a file stays loaded while a document's
// TypesDataHolder (or another owner) holds its holder.
//
// A file that cannot be read gives a holder with null data; the reason goes
// to the debug stream, never to the user. The holder keeps the file's time,
// so an unchanged bad file is not read again.
//
// Main thread only.
#ifndef TYPES_TYPESDATALOADER_H
#define TYPES_TYPESDATALOADER_H

#include "object/FileData.h"
#include "object/InterfaceID.h"
#include "types/TypesData.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace types {

class TypesDataLoader : public _jyx_telva_utl::filedata::FileDataLoader<TypesData> {
  public:
    // The loader of the process, created on first use (a once-word goes 0
    // not started, 1 being created, 2 done; a caller finding 1 spins).
    static TypesDataLoader* singleton();

    // A newly read database of the file, or null when it cannot be read
    // (the reason is written to the debug stream).
    TypesData* loadFileData(const _jyx_telva_utl::String& path) override;

  private:
    TypesDataLoader() {}
};

// The model a document registers under TypesDataHolder::ID. Attached to one
// file at a time; passes the file's change events on to its own listeners.
class TypesDataHolder : public _jyx_telva_utl::filedata::FileDataModel<TypesData> {
  public:
    static _jyx_telva_object::InterfaceID ID;

    TypesDataHolder() {}

    // Attaches to the database file at `path` through the loader (the attach
    // steps of FileDataModel::setFilename): the same path as now only
    // updates the current file; another path leaves the old file, takes the
    // loader's holder of the new one, updates it, listens to it and tells
    // the own listeners once.
    void attach(const _jyx_telva_utl::String& path);
    // The database currently shown; null without a file or when the file
    // cannot be read. No reference is taken for the caller.
    TypesData* getTypesData() const { return getFileData(); }
};

}  // namespace types
}  // namespace _jyx_telva_v2

#endif  // TYPES_TYPESDATALOADER_H
