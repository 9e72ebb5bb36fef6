// v2_binary_script: prints a binary script (a simulation's recording,
// binary_script/DbOutDatabaseBinaryScript.h) one record a line, as its
// command name and its arguments in their printed forms, walking forwards or,
// by the records' trailing lengths, backwards.
//
//   v2_binary_script dump FILE [--backward]
//   v2_binary_script --help
//
// Exit status: 0 when the whole recording was read; 1 when the file cannot
// be read or is damaged (the records before the damage are printed, then one
// line on standard error naming the byte position); 2 for a wrong command
// line.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "binary_script/ScriptReader.h"
#include "common/ToolMain.h"
#include "object/Finalizer.h"
#include "storage/zlib/RandomAccessCompressedFileReader.h"
#include "utl/Exception.h"
#include "utl/LineReader.h"
#include "utl/SystemIO.h"

namespace {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::SystemIO;
using _jyx_telva_v2::binary_script::ScriptReader;

const char kUsage[] =
    "Usage: v2_binary_script dump FILE [--backward]\n"
    "       v2_binary_script --help\n"
    "\n"
    "Prints the records of the binary script FILE (a random-access compressed\n"
    "file), one a line: the command name, then each argument (numbers in\n"
    "decimal, texts between double quotes, byte blocks as \"(N bytes) [b, ...]\").\n"
    "The definitions (\"proc\" and \"arg\" records) are printed as they come.\n"
    "--backward walks from the last record to the first by the records'\n"
    "trailing lengths; it knows the commands defined at the start of the\n"
    "stream.\n"
    "\n"
    "Exit status 0 when every record was read; 1 when the file cannot be read\n"
    "or is damaged (one line on standard error names the byte position).\n";

int usageError(const char* what) {
    SystemIO::err() << "v2_binary_script: " << what << "\n" << kUsage;
    return _jyx_telva_v2::tools::kExitUsage;
}

int failure(const std::string& file, const std::string& message) {
    SystemIO::err() << _jyx_telva_utl::toolMessage("v2_binary_script", file, message).c_str()
                    << "\n";
    return _jyx_telva_v2::tools::kExitFailure;
}

int dump(const std::string& file, bool backward) {
    struct stat st;
    if (stat(file.c_str(), &st) != 0) return failure(file, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return failure(file, "not a regular file");

    _jyx_telva_pure_zlib::racf::ContentStream content(file);
    _jyx_telva_utl::OutputStream& out = SystemIO::out();
    std::string damage;
    try {
        ScriptReader reader(content, content.getLength());
        if (backward) {
            reader.startBackward();
            while (reader.readPrevious()) {
                reader.printRecord(out);
                out << "\n";
            }
        } else {
            while (reader.readNext()) {
                reader.printRecord(out);
                out << "\n";
            }
        }
    } catch (Exception* e) {
        damage = e->toOneLine().c_str();
    }
    out.flush();
    // The registry and its commands are objects of the model.
    _jyx_telva_object::Finalizer::run();
    // Damage of the compressed file explains what the records then showed.
    if (!content.getError().empty()) return failure(file, content.getError());
    if (!damage.empty()) return failure(file, damage);
    return 0;
}

int run(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        SystemIO::out() << kUsage;
        SystemIO::out().flush();
        return 0;
    }
    if (argc < 2) return usageError("missing command");
    if (std::strcmp(argv[1], "dump") != 0)
        return usageError((std::string("unknown command \"") + argv[1] + "\"").c_str());
    std::string file;
    bool backward = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--backward") == 0) {
            backward = true;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return usageError((std::string("unknown option \"") + argv[i] + "\"").c_str());
        } else if (file.empty()) {
            file = argv[i];
        } else {
            return usageError("more than one file");
        }
    }
    if (file.empty()) return usageError("missing file");
    return dump(file, backward);
}

}  // namespace

int main(int argc, char** argv) {
    return _jyx_telva_v2::tools::runTool("v2_binary_script", argc, argv, run);
}
