// The pair of recorders a trace writes to (access/trace/Trace.h): the wave
// database writer and the binary-script writer, either of which may be
// absent. The recording owner holds both writers and passes the same pair to
// every operation of a trace; the pair owns neither.
#ifndef WAVE_DB_DBOUTDATABASEPAIR_H
#define WAVE_DB_DBOUTDATABASEPAIR_H

#include "binary_script/DbOutDatabaseBinaryScript.h"
#include "wave_db/DbOutDatabase.h"

namespace _jyx_telva_v2 {
namespace wave_db {

struct DbOutDatabasePair {
    DbOutDatabase* database = nullptr;                  // null: no wave database
    DbOutDatabaseBinaryScript* binaryScript = nullptr;  // null: no binary script
};

}  // namespace wave_db
}  // namespace _jyx_telva_v2

#endif  // WAVE_DB_DBOUTDATABASEPAIR_H
