// The fixture program of tests/debuggee imported with the types-database
// tool's library and read back as the program reads a types database: the
// file goes to a fresh directory under TMPDIR (else /tmp), removed as soon
// as it has been read.
#ifndef BENCH_IMPORTEDFIXTURE_H
#define BENCH_IMPORTEDFIXTURE_H

#include <string>

#include "support/TempDir.h"
#include "types/TypesData.h"
#include "v2-types-db/DwarfImporter.h"
#include "v2-types-db/TypesDbWriter.h"

namespace bench {

// The database of the program at `path`; floating (TypesData::read).
inline _jyx_telva_v2::types::TypesData* readImportedProgram(const char* path) {
    const testsupport::TempDir directory;
    const std::string file = directory.path("imported.tdb");
    _jyx_telva_v2::types_db::TypesDbWriter writer;
    _jyx_telva_v2::types_db::ImportReport report;
    _jyx_telva_v2::types_db::importElf(path, writer, report);
    writer.write(file);
    return _jyx_telva_v2::types::TypesData::read(file.c_str());
}

}  // namespace bench

#endif  // BENCH_IMPORTEDFIXTURE_H
