/*
 * Runs Tcl commands for C++ callers: each wrapper builds a command word by word in a TclObject,
 * evaluates it and converts the result. Relative paths are computed by a Tcl procedure that is
 * defined in the current interpreter when it is not there yet; the directory and working-directory
 * variants only prepare its base argument. TclLocal replaces a Tcl variable for the length of a
 * C++ scope. The path checks at the end work on raw bytes and share one UTF-8 scanner, which
 * decides both whether a path is refused and how it is shown in the message.
 */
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

// The null test comes first so that getString() is called only on a result that exists.
String resultText(const TclObject& result) {
    return result.isNull() ? String() : String(result.getString());
}

}  // namespace

// ---- TclLocal --------------------------------------------------------------------

TclLocal::TclLocal(const String& name, const TclObject& value, Tcl_Interp* interp)
    : name(name), interp(interp) {
    // The old value has to be read before the next line overwrites it; the destructor writes it
    // back.
    saved.getValueFromVariable(name.c_str());
    value.setValueToVariable(name.c_str());
}

// Another interpreter may be current by the time the scope ends, so the stored one is bound before
// the variable is restored. The current one serves if none was stored.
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
    // A result that does not read as an integer counts as "does not exist".
    return command.eval().getInteger(0) != 0;
}

bool Utilities::string_match(const String& pattern, const String& text, int caseMode) {
    TclObject command;
    command << "string"
            << "match";
    // Only the value 1 ignores case. The switch has to stand before the pattern.
    if (caseMode == 1) command << "-nocase";
    command << pattern << text;
    return command.eval().getBoolean(false);
}

String Utilities::regsub(const TclObject& options, const String& expression, const String& text,
                         const String& replacement) {
    TclObject command;
    command << "regsub";
    int n = options.getElementCount();
    // Options are added one by one so that each becomes a separate word of the command; added as
    // one list they would reach regsub as a single argument.
    for (int i = 0; i < n; ++i) command << options.getElement(i);
    command << expression << text << replacement;
    return resultText(command.eval());
}

String Utilities::renameWord(const String& text, const String& oldWord, const String& newWord) {
    if (text.isNull()) return String();
    // An empty expression would match at every position and insert newWord throughout the text.
    if (text.isEmpty() || oldWord.isEmpty()) return text;
    if (oldWord.c_str() == newWord.c_str() || oldWord == newWord.c_str()) return text;
    TclObject options;
    options << "-all"
            << "-expanded";
    // oldWord is used as an expanded regular expression, not as literal text, and every match is
    // replaced, also inside longer words: "cat" to "dog" turns "concat" into "condog".
    return regsub(options, oldWord, text, newWord);
}

// The base is a file, so its directory is what counts. For base /a/b/c.txt and file /a/d/e.txt the
// directories share "a"; one ".." leaves b, then d and the file name follow: ../d/e.txt. With only
// the root in common the normalized file path is returned.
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
    // The procedure strips the last element of its base to get the directory. "dummy" is there to
    // be stripped, and no such file needs to exist.
    base.chainPathElement(directory.c_str()).chainPathElement("dummy");
    return get_relative_path(String(base.makeString()), file);
}

String Utilities::get_relative_path_related_to_pwd(const String& file) {
    return get_relative_path_related_to_directory(_jyx_telva_utl::ShellUtilities::pwd(), file);
}

namespace {

// The length of the UTF-8 character at `text` (of `left` bytes), 0 when none
// begins there: a NUL, a byte that begins none, a sequence cut short, an
// overlong form, a surrogate or a code point past U+10FFFF.
size_t utf8Length(const unsigned char* text, size_t left) {
    const unsigned char first = text[0];
    if (first == 0) return 0;
    if (first < 0x80) return 1;
    size_t length;
    unsigned long value;
    if ((first & 0xE0) == 0xC0) {
        length = 2, value = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, value = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, value = first & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop, which would otherwise read past the end of a sequence cut short.
    if (left < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC, and the
        // length is 3.
        value = (value << 6) | (text[i] & 0x3F);
    }
    // Indexed by length: the smallest code point that needs so many bytes. C0 80 decodes to 0,
    // below 0x80, and is refused as overlong.
    static const unsigned long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

// Why the path cannot be handed to Tcl (Utilities.h), "" when it can.
std::string whyPathIsNoText(const std::string& path) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(path.data());
    for (size_t at = 0; at < path.size();) {
        const size_t length = utf8Length(bytes + at, path.size() - at);
        if (length == 0) return "its bytes are not UTF-8 text";
        at += length;
    }
    // As Tcl hands it to the file system.
    Tcl_DString external;
    // A null encoding means the system encoding. The path passes only if conversion leaves its
    // bytes unchanged: under ISO 8859-1 the two bytes C3 A9 become the single byte E9, so that
    // path is refused, while plain ASCII passes.
    Tcl_UtfToExternalDString(nullptr, path.c_str(), int(path.size()), &external);
    const bool same =
        std::string(Tcl_DStringValue(&external), size_t(Tcl_DStringLength(&external))) == path;
    // Freed only after the comparison, which reads the converted bytes out of it.
    Tcl_DStringFree(&external);
    if (same) return "";
    return std::string("Tcl's system encoding, ") + Tcl_GetEncodingName(nullptr) +
           ", does not hold it (a UTF-8 locale does)";
}

}  // namespace

// An empty result means that the path can be used; otherwise it is a complete message beginning
// with `what`.
std::string pathRefusal(const std::string& what, const std::string& path) {
    const std::string why = whyPathIsNoText(path);
    return why.empty() ? why : what + " " + printablePath(path) + " cannot be used: " + why;
}

std::string printablePath(const std::string& path) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(path.data());
    std::string shown;
    for (size_t at = 0; at < path.size();) {
        const size_t length = utf8Length(bytes + at, path.size() - at);
        // Control characters are valid UTF-8 but are escaped too, so that a newline in a path
        // shows as \x0A and does not break the message.
        if (length > 0 && bytes[at] >= 0x20 && bytes[at] != 0x7F) {
            shown.append(path, at, length);
            at += length;
            continue;
        }
        static const char kDigits[] = "0123456789ABCDEF";
        shown += "\\x";
        shown += kDigits[bytes[at] >> 4];
        shown += kDigits[bytes[at] & 0xF];
        // Only one byte is skipped after an escape, so the scan picks up the next valid character:
        // the bytes 61 FF 62 are shown as a\xFFb.
        ++at;
    }
    return shown;
}

}  // namespace utl
}  // namespace _jyx_telva_tcl
