#include "tcl/Utilities.h"

#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_tcl {
namespace utl {

using _jyx_telva_utl::Local;
using _jyx_telva_utl::String;

namespace {

// The procedure behind get_relative_path. Step 6 starts at index 1: index 0
// of `file split` is the root.
const char* const kRelativePathProcedure = R"TCL(
namespace eval ::Utilities {}
proc ::Utilities::get_relative_path {basefile file} {
    if {[regexp {^/TELVA_AS_IS/(.*)} $file -> rest]} {
        return $rest
    }
    if {$basefile eq $file} {
        return $file
    }
    set basefile [file normalize $basefile]
    set file [file normalize $file]
    set basedir [file dirname $basefile]
    set dir [file dirname $file]
    if {$basedir eq $dir} {
        return [file tail $file]
    }
    set baseparts [file split $basedir]
    set parts [file split $dir]
    set baselength [llength $baseparts]
    set length [llength $parts]
    set minlength [expr {$baselength < $length ? $baselength : $length}]
    set i 1
    while {$i < $minlength && [lindex $baseparts $i] eq [lindex $parts $i]} {
        incr i
    }
    if {$i == 1} {
        return $file
    }
    set result {}
    for {set j $i} {$j < $baselength} {incr j} {
        lappend result ..
    }
    for {set j $i} {$j < $length} {incr j} {
        lappend result [lindex $parts $j]
    }
    lappend result [file tail $file]
    return [join $result /]
}
)TCL";

String resultText(const TclObject& result) {
    return result.isNull() ? String() : String(result.getString());
}

}  // namespace

// ---- TclLocal --------------------------------------------------------------------

TclLocal::TclLocal(const String& name, const TclObject& value, Tcl_Interp* interp)
    : name(name), interp(interp) {
    saved.getValueFromVariable(name.c_str());
    value.setValueToVariable(name.c_str());
}

TclLocal::~TclLocal() {
    Local<Tcl_Interp*> bind(currentInterp,
                            interp != nullptr ? interp : TclObject::getInterpreter());
    saved.setValueToVariable(name.c_str());
}

// ---- Utilities ---------------------------------------------------------------------

bool Utilities::exists(const String& path) {
    TclObject command;
    command << "file"
            << "exists" << path;
    return command.eval().getInteger(0) != 0;
}

bool Utilities::string_match(const String& pattern, const String& text, int caseMode) {
    TclObject command;
    command << "string"
            << "match";
    if (caseMode == 1) command << "-nocase";
    command << pattern << text;
    return command.eval().getBoolean(false);
}

String Utilities::regsub(const TclObject& options, const String& expression, const String& text,
                         const String& replacement) {
    TclObject command;
    command << "regsub";
    int n = options.getElementCount();
    for (int i = 0; i < n; ++i) command << options.getElement(i);
    command << expression << text << replacement;
    return resultText(command.eval());
}

String Utilities::renameWord(const String& text, const String& oldWord, const String& newWord) {
    if (text.isNull()) return String();
    if (text.isEmpty() || oldWord.isEmpty()) return text;
    if (oldWord.c_str() == newWord.c_str() || oldWord == newWord.c_str()) return text;
    TclObject options;
    options << "-all"
            << "-expanded";
    return regsub(options, oldWord, text, newWord);
}

String Utilities::get_relative_path(const String& baseFile, const String& file) {
    // Checked on every call rather than once per process: the procedure must
    // exist in whichever interpreter is current.
    TclObject probe;
    probe << "info"
          << "commands"
          << "::Utilities::get_relative_path";
    if (probe.eval().isEmpty()) {
        TclObject define;
        define << "eval" << kRelativePathProcedure;
        if (define.eval().isNull()) return String();
    }
    TclObject command;
    command << "::Utilities::get_relative_path" << baseFile << file;
    return resultText(command.eval());
}

String Utilities::get_relative_path_related_to_directory(const String& directory,
                                                         const String& file) {
    _jyx_telva_utl::StringBuffer base(80, true);
    base.chainPathElement(directory.c_str()).chainPathElement("dummy");
    return get_relative_path(String(base.makeString()), file);
}

String Utilities::get_relative_path_related_to_pwd(const String& file) {
    return get_relative_path_related_to_directory(_jyx_telva_utl::ShellUtilities::pwd(), file);
}

}  // namespace utl
}  // namespace _jyx_telva_tcl
