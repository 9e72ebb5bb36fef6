// Text outside the interpreter: a Tcl script parsed line by line, the Lisp
// form of a value, and whole files read into and written from a value.
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tcl/TclObject.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/FileWrites.h"
#include "utl/InputStream.h"
#include "utl/OutputStream.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_tcl {
namespace utl {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::InputStream;
using _jyx_telva_utl::OutputStream;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

// ---- Line-by-line parsing ----------------------------------------------------------

TclObject::LineBasedParsedInformation::LineBasedParsedInformation(const Tcl_Parse& parse,
                                                                  unsigned lineNumber, int code,
                                                                  int commandLength)
    : lineNumber(lineNumber),
      error(code != TCL_OK && !parse.incomplete),
      parsedText(parse.string, unsigned(parse.end - parse.string)),
      hasComment(parse.commentSize > 0),
      incomplete(code != TCL_OK && parse.incomplete),
      comment(parse.commentSize > 0 ? String(parse.commentStart, unsigned(parse.commentSize))
                                    : String("")),
      command(parse.commandStart != nullptr && commandLength > 0
                  ? String(parse.commandStart, unsigned(commandLength))
                  : String("")) {}

TclObject::LineBasedParsedInformation::~LineBasedParsedInformation() {}

namespace {

// The length of the command text: up to, not including, its terminator; on
// a failed parse, up to where the parser found the error.
int commandLengthOf(const Tcl_Parse& parse, int code) {
    if (parse.commandStart == nullptr) return 0;
    if (code != TCL_OK) {
        long length = parse.term != nullptr ? long(parse.term - parse.commandStart) : 0;
        return length > 0 ? int(length) : 0;
    }
    int length = parse.commandSize;
    if (length > 0) {
        char last = parse.commandStart[length - 1];
        if (last == '\n' || last == ';') --length;
    }
    return length;
}

}  // namespace

// States: `buffer` holds the lines read since the last complete command (or
// error); `position` is where the next parse starts; `pendingStart` is the
// line on which a command that is still incomplete began (0: none).
bool TclObject::parseStreamLineByLine(InputStream& in, const ParsedInformationAcceptor& acceptor) {
    StringBuffer buffer(80, true);
    unsigned position = 0;
    unsigned lineCounter = 0;
    unsigned pendingStart = 0;
    bool readNext = true;
    int lastCode = TCL_OK;
    Tcl_Interp* interp = getInterpreter();
    for (;;) {
        if (readNext) {
            ++lineCounter;
            if (!in.readLineWithEOL(&buffer)) return lastCode == TCL_OK;
        }
        const char* text = buffer.makeString();
        unsigned length = buffer.getLength();
        Tcl_Parse parse;
        int code = Tcl_ParseCommand(interp, text + position, int(length - position), 0, &parse);
        lastCode = code;
        bool incomplete = code != TCL_OK && parse.incomplete;
        LineBasedParsedInformation info(parse, pendingStart != 0 ? pendingStart : lineCounter, code,
                                        commandLengthOf(parse, code));
        if (incomplete) {
            if (pendingStart == 0) pendingStart = lineCounter;
            readNext = true;
        } else if (code != TCL_OK) {
            buffer.clear();
            position = 0;
            pendingStart = 0;
            readNext = true;
        } else {
            unsigned next = unsigned(parse.commandStart - text) + unsigned(parse.commandSize);
            pendingStart = 0;
            // A parse that consumed nothing (a NUL in the text) must not
            // make the loop spin: the rest of the buffer is dropped.
            if (next >= length || next <= position) {
                buffer.clear();
                position = 0;
                readNext = true;
            } else {
                position = next;
                readNext = false;
            }
        }
        Tcl_FreeParse(&parse);
        if (info.command.isEmpty() && !info.error && !info.hasComment) continue;
        int answer = acceptor.accept(info);
        if (answer == 0) continue;
        if (answer == 2 && incomplete) {
            buffer.clear();
            position = 0;
            pendingStart = 0;
            continue;
        }
        return lastCode == TCL_OK;
    }
}

// ---- Lisp form ------------------------------------------------------------------------------

void TclObject::getLispForm(OutputStream& out) const {
    if (obj == nullptr) {
        out << "nil";
        return;
    }
    const Tcl_ObjType* type = obj->typePtr;
    if (type != nullptr && type == getIntegerType()) {
        long v;
        if (Tcl_GetLongFromObj(nullptr, obj, &v) == TCL_OK) out << v;
    } else if (type != nullptr && type == getWideIntType()) {
        long long v;
        if (_GetWideIntFromObj(nullptr, obj, &v) == TCL_OK) out << v;
    } else if (type != nullptr && type == getBooleanType()) {
        int v;
        if (Tcl_GetBooleanFromObj(nullptr, obj, &v) == TCL_OK) out << (v != 0 ? "t" : "nil");
    } else if (type != nullptr && type == getListType()) {
        int n;
        Tcl_Obj** elements;
        if (Tcl_ListObjGetElements(nullptr, obj, &n, &elements) != TCL_OK) return;
        out << "(";
        for (int i = 0; i < n; ++i) {
            if (i > 0) out << " ";
            TclObject(elements[i]).getLispForm(out);
        }
        out << ")";
    } else {
        getLispFormForStringObject(out);
    }
}

void TclObject::getLispFormForStringObject(OutputStream& out) const {
    if (obj == nullptr) {
        out << "nil";
        return;
    }
    int length;
    const char* text = Tcl_GetStringFromObj(obj, &length);
    bool symbol = length >= 3 && strncmp(text, ":S ", 3) == 0;
    if (symbol && length == 3) {
        out << "nil";
        return;
    }
    if (symbol) {
        text += 3;
        length -= 3;
    } else {
        out << '"';
    }
    for (int i = 0; i < length; ++i) {
        if (text[i] == '"' || text[i] == '\\') out << '\\';
        out << text[i];
    }
    if (!symbol) out << '"';
}

// ---- Files --------------------------------------------------------------------------------

bool TclObject::readFile(const char* name, StringBuffer* errors) {
    makeEmptyList();
    auto fail = [errors](const char* a, const char* b, const char* c) {
        if (errors != nullptr) *errors << a << b << c;
        return false;
    };
    if (name == nullptr || name[0] == '\0') return fail("No file to read.", "", "");
    struct stat status;
    if (stat(name, &status) != 0) return fail("Cannot read file ", name, "");
    // A directory fails at the read below.
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
        return fail("Cannot read file ", name, ": not a regular file");
    if (status.st_size == 0) return true;
    if (status.st_size > INT_MAX) return fail("File ", name, " too large.");
    FILE* file = ::fopen(name, "rb");
    if (file == nullptr) return fail("Cannot read file ", name, "");
    size_t size = size_t(status.st_size);
    char* bytes = static_cast<char*>(malloc(size));
    if (bytes == nullptr) {
        fclose(file);
        return fail("Cannot allocate memory", "", "");
    }
    size_t got = fread(bytes, 1, size, file);
    fclose(file);
    if (got != size) {
        free(bytes);
        return fail("Cannot read file ", name, "");
    }
    changeObj(Tcl_NewStringObj(bytes, int(size)));
    free(bytes);
    return true;
}

void TclObject::readFile_ex(const char* name) {
    StringBuffer errors(80, true);
    if (!readFile(name, &errors)) Exception::throwException(String(errors.makeString()));
}

bool TclObject::writeFile(const char* name, bool append) const {
    if (name == nullptr || name[0] == '\0') return false;
    FILE* file = ::fopen(name, append ? "ab" : "wb");
    if (file == nullptr) return false;
    bool written = true;
    if (obj != nullptr) {
        int length;
        const char* bytes = Tcl_GetStringFromObj(obj, &length);
        if (length > 0) written = fwrite(bytes, 1, size_t(length), file) == size_t(length);
    }
    // Buffered bytes reach the file only at the close, which is checked too.
    if (_jyx_telva_utl::FileUtilities::closeWrittenFile(file) != 0) written = false;
    return written;
}

void TclObject::writeFile_ex(const char* name, bool append) const {
    if (name == nullptr || name[0] == '\0') return;
    FILE* file = _jyx_telva_utl::FileUtilities::fopen_ex(name, append ? "ab" : "wb");
    int length = 0;
    const char* bytes = obj != nullptr ? Tcl_GetStringFromObj(obj, &length) : nullptr;
    if (bytes == nullptr) {
        fclose(file);
        Exception::throwException("Cannot convert to binary data");
    }
    bool written = length <= 0 || fwrite(bytes, 1, size_t(length), file) == size_t(length);
    // Buffered bytes reach the file only at the close, which is checked too.
    if (_jyx_telva_utl::FileUtilities::closeWrittenFile(file) != 0) written = false;
    if (!written) Exception::throwException("Cannot complete write operation");
}

void TclObject::writeWholeFile_ex(const char* name) const {
    int length = 0;
    const char* bytes = obj != nullptr ? Tcl_GetStringFromObj(obj, &length) : "";
    // A file that holds these bytes already is left alone (its time too, and
    // on a disk that cannot be written the store succeeds).
    if (_jyx_telva_utl::FileUtilities::fileHoldsExactly(name, bytes, size_t(length))) return;
    _jyx_telva_utl::FileWrites::writeWhole(name, bytes, size_t(length));
}

}  // namespace utl
}  // namespace _jyx_telva_tcl
