// The process-wide tables of open analysis databases.
//
// Every database the program opens is reached through a FileTable: it opens
// each file once, hands the same object to every caller that names the same
// path (the exact text), counts the callers and deletes the object when the
// last one lets go. There are two tables, one of read-only databases and one
// of writable ones (AnalogOutDatabase), made on first use and never
// destroyed.
//
// Callers pair every non-null result of a create operation with exactly one
// `freeAnalogDatabase` of that pointer; a caller that needs a database twice
// creates it twice.
//
// Invariant: an entry exists exactly while its count is at least 1, and its
// database is deleted when the entry goes.
//
// Threads: main thread only (opening a database evaluates Tcl and loads the
// file); no lock is taken.
#ifndef ANALOG_DB_FILETABLE_H
#define ANALOG_DB_FILETABLE_H

#include <cstdint>

#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace analog_db {

class AnalogDatabase;
class AnalogOutDatabase;

class FileTable {
  public:
    FileTable() {}
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;

    // The shared read-only database of the file at `path`, its count raised
    // by one; opened and loaded on first use. Null (nothing entered) when
    // the file does not exist or is no valid analysis database; `error`,
    // when given, then receives one line naming the file and saying why.
    static AnalogDatabase* createAnalogInDatabase(const _jyx_telva_utl::String& path,
                                                  _jyx_telva_utl::String* error = nullptr);
    // The shared writable database of `path` (the file is made when
    // missing and set up when new), its count raised by one. Null (nothing
    // entered) when the file cannot be set up as a valid database.
    static AnalogOutDatabase* createAnalogOutDatabase(const _jyx_telva_utl::String& path,
                                                      _jyx_telva_utl::String* error = nullptr);
    // One more hold on `database`, a read-only database taken from this
    // table; null (no hold) for null or a database not in the table.
    static AnalogDatabase* holdAnalogDatabase(AnalogDatabase* database);
    // Drops one hold on `database` in its table (the writable one for an
    // AnalogOutDatabase), found by the path it was opened with; deletes it
    // with the last hold. Null or a database not in its table: nothing.
    static void freeAnalogDatabase(AnalogDatabase* database);

    // On this table: lowers the count of `path`, deleting the database and
    // the entry at zero; a path not in the table does nothing.
    void freeAnalogDatabase(const _jyx_telva_utl::String& path);
    // On this table: the database of `path` with its count raised by one;
    // null for a null path or one not in the table (no file is opened).
    AnalogDatabase* getAnalogDatabase(const _jyx_telva_utl::String& path);
    // The number of holds on `path`; 0 when it is not in the table.
    uint32_t getUseCount(const _jyx_telva_utl::String& path) const;

    static FileTable& getReadonlyFilesTable();
    static FileTable& getWritableFilesTable();

  private:
    struct Entry {
        AnalogDatabase* database;
        uint32_t count;
    };
    // Enters a database just opened with a count of 1.
    void enter(const _jyx_telva_utl::String& path, AnalogDatabase* database);

    _jyx_telva_utl::StringHashMap<Entry> entries;
};

}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_FILETABLE_H
