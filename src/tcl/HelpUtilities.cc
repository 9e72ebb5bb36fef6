/*
 * Builds a quoted shell command for the help program, reads its output through a pipe and turns
 * failure text into one message box. Lines read before the "OK" answer collect in a buffer that
 * the caller owns; the answer discards them, while without it they become the text of the box.
 */
#include "tcl/HelpUtilities.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tcl/TclObject.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_utl {
namespace help {

using _jyx_telva_tcl::utl::TclObject;

namespace {

const char* const kHelpProgram = "jyx_online_help.exe";

// Appends `word` in single quotes, each quote inside written as '\''.
void appendShellWord(StringBuffer& line, const char* word) {
    if (line.getLength() != 0) line << ' ';
    line << '\'';
    // A null word still yields '' so that the words after it keep their positions. The word it's
    // comes out as 'it'\''s'.
    for (const char* p = word != nullptr ? word : ""; *p != '\0'; ++p) {
        if (*p == '\'') {
            line << "'\\''";
        } else {
            line << *p;
        }
    }
    line << '\'';
}

// Runs the help program; true when it answered "OK". Other output goes to
// `errors`, line by line with the line ends.
bool runHelpProgram(const char* topic, StringBuffer& errors) {
    StringBuffer command(80, true);
    appendShellWord(command, kHelpProgram);
    appendShellWord(command, "Telva_Users_Guide");
    appendShellWord(command, topic);
    appendShellWord(command, "normal");
    FILE* pipe = FileUtilities::open_pipe_ex(kHelpProgram, command.makeString(), "r", true);
    FileInputStream output(pipe, false);
    StringBuffer line(80, true);
    bool answered = false;
    while (output.readLineWithEOL(&line)) {
        const char* text = line.makeString();
        // The second form has its line end, the first is a last line cut off by the end of output.
        // Whatever follows the answer stays unread.
        if (strcmp(text, "OK") == 0 || strcmp(text, "OK\n") == 0) {
            answered = true;
            break;
        }
        errors << line;
        line.clear();
    }
    // A failed read ends the loop just as the end of output does; ferror tells the two apart.
    if (!answered && ferror(pipe)) {
        const char* reason = errno != 0 ? strerror(errno) : nullptr;
        errors << (reason != nullptr ? reason : "Error occurred when reading pipe.") << "\n";
    }
    FileUtilities::pipeclose(pipe);
    return answered;
}

}  // namespace

void HelpUtilities::open_online_help(const char* topic, const char* parent) {
    // Declared outside the try block, so lines read before an exception stay in front of its text.
    StringBuffer errors(80, true);
    try {
        if (runHelpProgram(topic, errors)) return;
    } catch (Exception* e) {
        errors << "Error: ";
        e->print(errors);
    }
    if (errors.getLength() == 0) return;
    TclObject command;
    command << "tk_messageBox"
            << "-message" << errors.makeString() << "-title"
            << "Help"
            << "-type"
            << "ok"
            << "-icon"
            << "error";
    if (parent != nullptr && *parent != '\0') command << "-parent" << parent;
    command.eval();
}

}  // namespace help
}  // namespace _jyx_telva_utl
