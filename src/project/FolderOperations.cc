// The project's file and folder lookups (see ProjectInterfaces.h).
#include <tcl.h>

#include <string>

#include "project/ProjectInterfaces.h"
#include "utl/ShellUtilities.h"

namespace _jyx_telva_v2 {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::ShellUtilities;
using _jyx_telva_utl::String;

bool project::Interfaces::existInFolder(const TclObject& list, const String& file) {
    if (file.isNull()) return false;
    const int count = list.isNull() ? 0 : list.getElementCount();
    for (int i = 0; i < count; ++i) {
        if (ShellUtilities::areFilesSame(list.getElement(i).getString(), file.c_str())) return true;
    }
    return false;
}

int project::Interfaces::doesFileMatchFolder(const TclObject& file, const TclObject&,
                                             const TclObject& patterns) {
    const char* name = file.isNull() ? "" : file.getString();
    const int count = patterns.isNull() ? 0 : patterns.getElementCount();
    for (int i = 0; i < count; ++i) {
        const char* pattern = patterns.getElement(i).getString();
        if (std::string(pattern) == "*") return 2;
        if (Tcl_StringMatch(name, pattern)) return 1;
    }
    return 0;
}

bool project::Interfaces::isRecognizedSchematicsHfile(const String& file) {
    TclObject command;
    command << "::v2::project::recognize_schematics_h_file" << (file.isNull() ? String("") : file);
    TclObject result = command.eval();
    if (result.isNull()) return false;
    return result.getBooleanIfPossible() == 1;
}

TclObject project::get_model_files(const String& modelFile) {
    static const char* const suffixes[] = {
        "_model.h", "_model.cpp", "_power_model.h", "_power_model.cpp", "_t.h",
        "_t.cpp",   "_pv.h",      "_pv.cpp",        "_user_pvt.cpp",    "_pvt.h",
    };
    TclObject root;
    root << "file"
         << "rootname" << ShellUtilities::basename(modelFile.isNull() ? String("") : modelFile);
    TclObject base = root.eval();
    const std::string stem = base.isNull() ? "" : base.getString();
    TclObject files;
    files.makeEmptyList();
    for (const char* suffix : suffixes) files << (stem + suffix).c_str();
    return files;
}

}  // namespace _jyx_telva_v2
