/*
 * Turns ELF fixtures into types databases: importElf() fills a TypesDbWriter, the writer saves a
 * file in one shared temporary directory, and TypesData::read() loads that file back. Each
 * importer keeps its result in a function-local static, so the work happens at the first call and
 * later calls return the same object. classesByQualifiedName() makes handles over the loaded
 * tagged types, and layoutRecords() supplies the text facts that such handles can be compared
 * with.
 */
#include "types/real/RealTypesSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/TempDir.h"
#include "types/SetCurrentTypesData.h"
#include "types/TypesDataOnDisk.h"
#include "utl/Exception.h"
#include "v2-types-db/TypesDbWriter.h"

namespace types_real {

using _jyx_telva_v2::types::SetCurrentTypesData;
using _jyx_telva_v2::types::TypePointer;
using _jyx_telva_v2::types::TypesData;
using namespace _jyx_telva_v2::types::ondisk;

namespace {

// A directory of the process's own, removed at exit.
const std::string& workDirectory() {
    static const testsupport::TempDir directory;
    return directory.path();
}

// The result is never deleted, since the importers return references into it. The library throws
// its exceptions by pointer; they become std::runtime_error here, whose text names the program.
Imported* import(const char* program, const char* name) {
    auto* imported = new Imported;
    imported->file = workDirectory() + "/" + name;
    try {
        _jyx_telva_v2::types_db::TypesDbWriter writer;
        _jyx_telva_v2::types_db::importElf(program, writer, imported->report);
        writer.write(imported->file);
        imported->conflicts = writer.getConflicts();
        imported->data = TypesData::read(imported->file.c_str());
    } catch (_jyx_telva_utl::Exception* e) {
        throw std::runtime_error(std::string("import of ") + program +
                                 " failed: " + e->toString().c_str());
    }
    return imported;
}

}  // namespace

const Imported& importedO0() {
    // When the import throws, the static stays uninitialised and the next call tries again.
    static const Imported* imported = import(V2_FIXTURE_O0, "fixture-O0.tdb");
    return *imported;
}

const Imported& importedO2() {
    static const Imported* imported = import(V2_FIXTURE_O2, "fixture-O2.tdb");
    return *imported;
}

const Imported& importedSystemC() {
    static const Imported* imported = import(V2_SC_FIXTURE, "sc_fixture.tdb");
    return *imported;
}

std::map<std::string, TypePointer> classesByQualifiedName(TypesData* data, bool declarations) {
    std::map<std::string, TypePointer> classes;
    std::map<std::string, TypePointer> declared;
    auto root = data->getTypesDataOnDisk();
    root->taggedTypes.forEach([&](Type* type, _jyx_telva_utl::MemoryIndexType<Type>) {
        if (type == nullptr || !type->isCompound()) return true;
        const auto* compound = static_cast<const CompoundType*>(type);
        const char* tag = compound->getTag();
        if (tag == nullptr) return true;
        const char* scope = TypeUtilities::derefString(compound->nameSpace);
        const std::string name = scope == nullptr ? tag : std::string(scope) + "::" + tag;
        (type->isForwardDecl() ? declared : classes).emplace(name, TypePointer(data, type));
        return true;
    });
    // insert() leaves existing keys alone, so a definition wins over a declaration of the same
    // name.
    if (declarations) classes.insert(declared.begin(), declared.end());
    return classes;
}

std::vector<std::vector<std::string>> layoutRecords() {
    std::ifstream in(V2_FIXTURE_LAYOUT);
    if (!in) throw std::runtime_error("no layout facts at " V2_FIXTURE_LAYOUT);
    std::vector<std::vector<std::string>> records;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> record;
        for (std::string word; words >> word;) {
            // A '~' stands for a space inside a word, so "vector<int,~A>" stays one word and
            // becomes "vector<int, A>".
            for (char& c : word) {
                if (c == '~') c = ' ';
            }
            record.push_back(word);
        }
        // Blank lines are dropped, so a caller may read the first word without a check.
        if (!record.empty()) records.push_back(record);
    }
    return records;
}

}  // namespace types_real
