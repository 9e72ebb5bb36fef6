// Shell-style assignment files.
#include <sys/stat.h>

#include <cstdio>

#include "utl/Env.h"
#include "utl/FileUtilities.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_utl {

namespace impl {
namespace {

constexpr int kEnd = -1;
// Marks an empty look-ahead. It differs from kEnd and from the byte values 0 to 255, so no result
// of a read can be mistaken for it.
constexpr int kNothing = -2;

// Byte-by-byte reading with one byte of look-ahead.
class AssignmentReader {
  public:
    explicit AssignmentReader(InputStream& in) : in(in), pending(kNothing) {}

    // The next byte (0 to 255), or kEnd.
    int get() {
        if (pending != kNothing) {
            int c = pending;
            pending = kNothing;
            return c;
        }
        char c;
        // The cast keeps byte 0xFF at 255; as a signed char it would be -1 and look like kEnd.
        return in.read(&c, 1) == 1 ? int(static_cast<unsigned char>(c)) : kEnd;
    }
    // Holds a single byte, and a second call before get() would overwrite the first. readValue,
    // the one caller, goes straight back to get().
    void unget(int c) { pending = c; }

    // Drops everything up to and including a newline, a NUL or the end.
    void skipRestOfLine() {
        for (;;) {
            int c = get();
            if (c == kEnd || c == '\n' || c == '\0') return;
        }
    }

  private:
    InputStream& in;
    int pending;
};

// Writes by length rather than up to a NUL, because processParsedAssignment can report a text
// whose last byte is a NUL.
void writeText(OutputStream& out, const StringBuffer& text) {
    out.writeBuffer(text.getBuffer(), text.getLength());
}

void missingOperator(OutputStream& errors, const StringBuffer& name) {
    errors << "Missing assignment operator in \"";
    writeText(errors, name);
    errors << "\".\n";
}

// One error line that names the statement: prefix NAME=VALUE ".\n".
void statementError(OutputStream& errors, const char* prefix, const StringBuffer& name,
                    const StringBuffer& value) {
    errors << prefix;
    writeText(errors, name);
    errors << "=";
    writeText(errors, value);
    errors << ".\n";
}

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void assign(const StringBuffer& name, const StringBuffer& value) {
    AutoexportString variable(String(name.getBuffer(), name.getLength()),
                              String(value.getBuffer(), value.getLength()));
    // Registration brackets setenv, and the variable is unregistered again before this local
    // object is destroyed.
    variable.register_autoexport();
    variable.setenv();
    variable.unregister_autoexport();
}

// How reading a name ended.
enum class NameEnd { Assignment, Error, EndOfInput };

// Skips blanks, NULs, ";" and comment lines only while the name is still empty; after the first
// name byte each of them is an error. "=" ends the name even when it is empty, and
// processAssignments rejects that case once the value has been consumed.
NameEnd readName(AssignmentReader& reader, StringBuffer& name, OutputStream& errors) {
    for (;;) {
        int c = reader.get();
        bool empty = name.getLength() == 0;
        if (c == kEnd) {
            if (empty) return NameEnd::EndOfInput;
            missingOperator(errors, name);
            return NameEnd::Error;
        }
        if (empty && (isBlank(c) || c == '\0' || c == ';')) continue;
        if (empty && c == '#') {
            reader.skipRestOfLine();
            continue;
        }
        if (c == '=') return NameEnd::Assignment;
        if (c == '"' || c == '\'' || c == '\\' || c == '#') {
            name.writeChar(char(c));
            missingOperator(errors, name);
            reader.skipRestOfLine();
            return NameEnd::Error;
        }
        if (isBlank(c) || c == '\0' || c == ';') {
            missingOperator(errors, name);
            // A newline has already been consumed, and skipping again would swallow the next
            // statement. With "FOO", newline, "BAR=1", FOO is reported and BAR is still set.
            if (c != '\n') reader.skipRestOfLine();
            return NameEnd::Error;
        }
        name.writeChar(char(c));
    }
}

// How reading a value ended.
enum class ValueEnd { Statement, Blank, Error, EndOfInput };

// Removes quotes and escapes while it reads, so quoted and bare pieces join up: x"y z"'w' gives xy
// zw. Single quotes keep everything literal, while double quotes still recognise a backslash
// before a double quote. `escaped` is set only outside quotes and applies to the next byte.
ValueEnd readValue(AssignmentReader& reader, const StringBuffer& name, StringBuffer& value,
                   OutputStream& errors) {
    bool escaped = false;
    bool inSingle = false;
    bool inDouble = false;
    auto append = [&](int c) {
        value.writeChar(char(c));
        escaped = false;
    };
    for (;;) {
        int c = reader.get();
        bool quoted = inSingle || inDouble;
        if (c == kEnd || c == '\0') {
            // Outside quotes the end of input completes the statement, so a last line without a
            // newline still counts.
            if (!quoted) return ValueEnd::Statement;
            statementError(errors, "No closing quote in ", name, value);
            if (c == kEnd) return ValueEnd::EndOfInput;
            reader.skipRestOfLine();
            return ValueEnd::Error;
        }
        switch (c) {
            case ' ':
            case '\t':
                if (escaped || quoted) {
                    // Quoted or escaped blanks belong to the value. Otherwise blanks before the
                    // first value byte are dropped, so "A= x" gives x, and the first blank after
                    // it ends the value.
                    append(c);
                } else if (value.getLength() != 0) {
                    return ValueEnd::Blank;
                }
                break;
            case '\n':
                if (escaped) {
                    escaped = false;  // a continuation line
                } else if (quoted) {
                    append(c);
                } else {
                    return ValueEnd::Statement;
                }
                break;
            case '\r':
                if (!escaped && quoted) append(c);
                break;  // dropped; an escape stays on for the "\n" after it
            case '"':
                if (escaped || inSingle) {
                    append(c);
                } else {
                    inDouble = !inDouble;
                }
                break;
            case '\'':
                if (escaped || inDouble) {
                    append(c);
                } else {
                    inSingle = !inSingle;
                }
                break;
            case '#':
                if (quoted) {
                    append(c);
                } else {
                    reader.skipRestOfLine();
                    return ValueEnd::Statement;
                }
                break;
            case ';':
                if (quoted) {
                    append(c);
                } else {
                    return ValueEnd::Statement;
                }
                break;
            case '\\':
                if (escaped || inSingle) {
                    append(c);
                } else if (inDouble) {
                    // Within double quotes the backslash disappears only before a double quote.
                    // Before any other byte it is kept and that byte goes back to the reader, so
                    // that the switch handles it by its own rules: "a\n" stays a, backslash, n.
                    int next = reader.get();
                    if (next == '"') {
                        append(next);
                    } else if (next == kEnd) {
                        // The backslash is added first so that the error line shows the value as
                        // far as it was read.
                        append(c);
                        statementError(errors, "No closing quote in ", name, value);
                        return ValueEnd::Error;
                    } else {
                        append(c);
                        reader.unget(next);
                    }
                } else {
                    escaped = true;
                }
                break;
            default:
                append(c);
        }
    }
}

}  // namespace
}  // namespace impl

// Sets variables as it goes and carries on after a malformed statement, so a false result does not
// mean that nothing was set: good statements before and after the bad one have taken effect. Each
// pass starts with fresh buffers and handles one statement. The normal way out is readName meeting
// the end of input, which returns the result gathered so far.
bool ShellUtilities::processAssignments(InputStream& in, OutputStream& errors) {
    impl::AssignmentReader reader(in);
    bool wellFormed = true;
    for (;;) {
        StringBuffer name(80, true);
        impl::NameEnd nameEnd = impl::readName(reader, name, errors);
        if (nameEnd == impl::NameEnd::EndOfInput) return wellFormed;
        if (nameEnd == impl::NameEnd::Error) {
            wellFormed = false;
            continue;
        }
        StringBuffer value(80, true);
        impl::ValueEnd valueEnd = impl::readValue(reader, name, value, errors);
        // The input ended inside quotes, so the statement is dropped unassigned and nothing is
        // left to read.
        if (valueEnd == impl::ValueEnd::EndOfInput) return false;
        if (valueEnd == impl::ValueEnd::Error) {
            wellFormed = false;
            continue;
        }
        if (valueEnd == impl::ValueEnd::Blank) {
            // Only blanks and "#" may follow up to the end of the statement.
            bool junk = false;
            int c;
            for (;;) {
                c = reader.get();
                if (c == impl::kEnd || c == '\n' || c == ';' || c == '\0') break;
                if (c == ' ' || c == '\t' || c == '\r' || c == '#') continue;
                impl::statementError(errors, "Junk after assignment in ", name, value);
                junk = true;
            }
            if (junk) {
                wellFormed = false;
                // After junk the rest of the line is given up, including further statements behind
                // the ";". A newline or NUL has already ended the line, so skipping there would
                // lose the next one. Without junk, "A=1 ; B=2" sets both.
                if (c == ';') reader.skipRestOfLine();
                continue;
            }
        }
        // Checked only after the value has been read, so that the whole statement is consumed and
        // the message can show the value.
        if (name.getLength() == 0) {
            // "=value": there is no variable to set.
            errors << "Missing variable name in =";
            impl::writeText(errors, value);
            errors << ".\n";
            wellFormed = false;
            continue;
        }
        impl::assign(name, value);
    }
}

bool ShellUtilities::processAssignmentsInFile(const char* path, OutputStream& errors) {
    FileInputStream in(path);
    // A directory opens, but reading it fails: it is no file to read either.
    long long mode = FileUtilities::getFileMode(path);
    bool directory = mode != -1 && S_ISDIR(mode);
    if (in.getFile() == nullptr || std::ferror(in.getFile()) || directory) {
        errors << "Could not open file " << path;
        return false;
    }
    return processAssignments(in, errors);
}

// Splits at the first "=" and copies the rest of the input unchanged, with no handling of quotes,
// escapes or line ends: A=b="c" gives the name A and the value b="c". Unlike readName it does not
// skip leading blanks but refuses them. Both outputs stay untouched on failure, because the name
// is collected in `text` until the "=" is found.
bool ShellUtilities::processParsedAssignment(InputStream& in, OutputStream& name,
                                             OutputStream& value, OutputStream& errors) {
    StringBuffer text(80, true);
    char c;
    for (;;) {
        if (in.read(&c, 1) != 1) {
            impl::missingOperator(errors, text);
            return false;
        }
        if (c == '=') break;
        // Stored before the check so that the error message includes the offending byte. Reading
        // stops right after that byte, and the rest stays in the stream.
        text.writeChar(c);
        switch (c) {
            case '\0':
            case '\t':
            case '\n':
            case '\r':
            case ' ':
            case '"':
            case '\'':
            case ';':
            case '\\':
                impl::missingOperator(errors, text);
                return false;
        }
    }
    impl::writeText(name, text);
    in.readAll(&value);
    return true;
}

// Consumes the newline or NUL as well, so the next read starts on the following line. It reads the
// stream directly, whereas AssignmentReader::skipRestOfLine also takes account of a byte held as
// look-ahead.
void ShellUtilities::skipToEndOfLine(InputStream& in) {
    char c;
    while (in.read(&c, 1) == 1) {
        if (c == '\n' || c == '\0') return;
    }
}

}  // namespace _jyx_telva_utl
