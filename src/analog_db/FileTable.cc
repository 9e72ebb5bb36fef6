/*
 * Opens each analysis database once per path and shares it by counting holds. A create call looks
 * in its table first and raises the count on a hit; on a miss it builds the database, checks it
 * and enters it with a count of 1. Freeing lowers the count, and the call that brings it to zero
 * removes the entry and deletes the database. Read-only and writable databases have separate
 * tables, so one path can be open in both, as two objects.
 */
#include "analog_db/FileTable.h"

#include <memory>

#include "analog_db/AnalogDatabase.h"
#include "shell/Shell.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace analog_db {

using _jyx_telva_utl::String;

namespace {

void report(String* error, const String& message) {
    if (error != nullptr) *error = message;
}

}  // namespace

FileTable& FileTable::getReadonlyFilesTable() {
    // Made on the heap and not deleted, so no destructor runs at program exit over databases that
    // are still open.
    static FileTable* table = new FileTable();
    return *table;
}

FileTable& FileTable::getWritableFilesTable() {
    static FileTable* table = new FileTable();
    return *table;
}

void FileTable::enter(const String& path, AnalogDatabase* database) {
    Entry entry;
    entry.database = database;
    entry.count = 1;
    // Assigning would replace an entry already there; the create functions come here just after a
    // failed lookup.
    entries[path] = entry;
}

AnalogDatabase* FileTable::getAnalogDatabase(const String& path) {
    if (path.isNull()) return nullptr;
    auto it = entries.find(path);
    if (it == entries.end() || it->second.database == nullptr) return nullptr;
    ++it->second.count;
    return it->second.database;
}

uint32_t FileTable::getUseCount(const String& path) const {
    if (path.isNull()) return 0;
    auto it = entries.find(path);
    return it == entries.end() ? 0 : it->second.count;
}

void FileTable::freeAnalogDatabase(const String& path) {
    if (path.isNull()) return;
    auto it = entries.find(path);
    if (it == entries.end()) return;
    // With two holds, the first free goes from 2 to 1 and stops here; the second reaches 0 and
    // goes on.
    if (--it->second.count > 0) return;
    // The pointer is read before the erase ends `it`, and the entry goes before the object, so the
    // table does not name a deleted database.
    AnalogDatabase* database = it->second.database;
    entries.erase(it);
    delete database;
}

AnalogDatabase* FileTable::createAnalogInDatabase(const String& path, String* error) {
    FileTable& table = getReadonlyFilesTable();
    if (AnalogDatabase* shared = table.getAnalogDatabase(path)) return shared;
    if (!_jyx_telva_shell::Shell::doesFileExist(path.c_str())) {
        _jyx_telva_utl::StringBuffer text(80);
        text << "The analysis database \"" << path << "\" does not exist.";
        report(error, String(text.makeString()));
        return nullptr;
    }
    // The unique_ptr owns the database until it is entered, so a failed check deletes it on
    // return.
    std::unique_ptr<AnalogDatabase> database(new AnalogDatabase(path));
    if (!database->isValid()) {
        report(error, database->getOpenError());
        return nullptr;
    }
    table.enter(path, database.get());
    return database.release();
}

AnalogOutDatabase* FileTable::createAnalogOutDatabase(const String& path, String* error) {
    FileTable& table = getWritableFilesTable();
    // The cast holds because this function alone enters databases in the writable table.
    if (AnalogDatabase* shared = table.getAnalogDatabase(path))
        return static_cast<AnalogOutDatabase*>(shared);
    if (path.isEmpty()) {
        report(error, String("No analysis database file was named."));
        return nullptr;
    }
    std::unique_ptr<AnalogOutDatabase> database(new AnalogOutDatabase(path));
    if (!database->isValid() || !database->getDatabaseHeader()) {
        String why = database->getOpenError();
        if (why.isNull()) {
            _jyx_telva_utl::StringBuffer text(80);
            text << "The analysis database \"" << path << "\" cannot be set up.";
            why = String(text.makeString());
        }
        report(error, why);
        return nullptr;
    }
    table.enter(path, database.get());
    return database.release();
}

AnalogDatabase* FileTable::holdAnalogDatabase(AnalogDatabase* database) {
    if (database == nullptr) return nullptr;
    FileTable& table = getReadonlyFilesTable();
    auto it = table.entries.find(database->getFileName());
    if (it == table.entries.end() || it->second.database != database) return nullptr;
    ++it->second.count;
    return database;
}

void FileTable::freeAnalogDatabase(AnalogDatabase* database) {
    if (database == nullptr) return;
    // The object's type picks the table, so `database` must still be alive here.
    FileTable& table = dynamic_cast<AnalogOutDatabase*>(database) != nullptr
                           ? getWritableFilesTable()
                           : getReadonlyFilesTable();
    String path = database->getFileName();
    auto it = table.entries.find(path);
    // Another object entered under the same path is not this one's to free.
    if (it == table.entries.end() || it->second.database != database) return;
    table.freeAnalogDatabase(path);
}

}  // namespace analog_db
}  // namespace _jyx_telva_v2
