// Shell commands, their quoting and running, and process-id operations.
#include "utl/ShellCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_utl {

// Collects the words of a command and turns them into a quoted shell line or an argument array,
// then runs the result. Words come in through the stream operators and addArgs, or are parsed by
// addSerializedArgs, and printArgument is the one place that quotes them. The shell-based ways to
// run share a path: prepareWorkingDirectory checks the directory and yields a "cd DIR && " prefix,
// which goes in front of the printed line, so this process stays in its own directory. execvp
// instead changes the descriptors and directory of the process itself and has to undo both when
// the exec fails. The process-id functions at the end stand apart and share a range check on the
// id.
ShellCommand::ShellCommand() : savedStderr(-1), savedStdout(-1), savedStdin(-1) {}

ShellCommand::~ShellCommand() {}

// ---------------------------------------------------------------- building

ShellCommand& ShellCommand::operator<<(const String& word) {
    // Only a null word is dropped. An empty one is kept and later printed as '', so the program
    // still receives an empty argument.
    if (!word.isNull()) push_back(word);
    return *this;
}

ShellCommand& ShellCommand::operator<<(const char* word) {
    if (word != nullptr) push_back(String(word));
    return *this;
}

void ShellCommand::addArgs(const ShellCommand& other, Position position) {
    for (const String& word : other) {
        if (!word.isNull()) insert(position, word);
    }
}

// A null entry within the `count` entries is skipped and does not end the list, unlike in an argv
// array.
void ShellCommand::addArgs(int count, const char* const* args, Position position) {
    if (args == nullptr) return;
    for (int i = 0; i < count; ++i) {
        if (args[i] != nullptr) insert(position, String(args[i]));
    }
}

void ShellCommand::addSerializedArgs(const char* text, Position position) {
    if (text == nullptr) return;
    bool escaped = false;
    bool inSingle = false;
    bool inDouble = false;
    StringBuffer word(80, true);
    // Adding a character also uses up a pending backslash, so an escape covers exactly one
    // character.
    auto take = [&](char c) {
        word.writeChar(c);
        escaped = false;
    };
    auto endWord = [&] {
        // An empty word is not inserted. This makes runs of blanks count as one separator, and it
        // also means that a quoted empty word ("") adds nothing.
        if (word.getLength() != 0) insert(position, String(word));
        word.clear();
    };
    for (const char* p = text; *p != '\0'; ++p) {
        char c = *p;
        bool quoted = escaped || inSingle || inDouble;
        if ((c == ' ' || c == '\t') && !quoted) {
            endWord();
        } else if (c == '"') {
            if (escaped || inSingle) {
                take(c);
            } else {
                inDouble = !inDouble;
            }
        } else if (c == '\'') {
            if (escaped || inDouble) {
                take(c);
            } else {
                inSingle = !inSingle;
            }
        } else if (c == '\\') {
            if (escaped || inSingle) {
                take(c);
            } else if (inDouble) {
                // Inside double quotes a backslash escapes only a double quote: \" gives a quote
                // and the extra step skips it, so it cannot close the quoting. Before anything
                // else the backslash stays in the word as text.
                if (p[1] == '"') {
                    take('"');
                    ++p;
                } else {
                    take(c);
                }
            } else {
                // The backslash itself is not stored; it only marks the next character as literal.
                // One at the very end of the text therefore disappears.
                escaped = true;
            }
        } else {
            take(c);
        }
    }
    endWord();
}

// ---------------------------------------------------------------- writing

namespace impl {
namespace {

bool isPlainChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminating NUL of its list, hence the separate test for '\0'. Bytes
    // outside ASCII are not in the list, so a word containing them gets quoted.
    return std::strchr("_@%+=:,./-", c) != nullptr && c != '\0';
}

// Words the shell reads as syntax when they stand first on a line.
bool isReservedWord(const char* word) {
    static const char* const kReserved[] = {"!",        "case",   "do",   "done",  "elif", "else",
                                            "esac",     "fi",     "for",  "if",    "in",   "then",
                                            "until",    "while",  "{",    "}",     "[[",   "]]",
                                            "function", "select", "time", "coproc"};
    for (const char* reserved : kReserved) {
        if (std::strcmp(word, reserved) == 0) return true;
    }
    return false;
}

}  // namespace
}  // namespace impl

// Writes one word so that the shell reads it back unchanged. `wordWritten` is shared by the calls
// for one line: it decides on the separating space and tells whether this word stands first, where
// more words need quoting. A null word writes nothing and leaves the flag alone.
void ShellCommand::printArgument(const char* word, OutputStream& out, bool& wordWritten) {
    if (word == nullptr) return;
    bool first = !wordWritten;
    if (wordWritten) {
        out.writeChar(' ');
    } else {
        wordWritten = true;
    }
    if (word[0] == '\0') {
        out << "''";
        return;
    }
    // In first place NAME=value would be taken as an assignment and a word such as "if" as syntax;
    // quoting makes the shell treat either as a command name. Later on the line both are ordinary
    // text.
    bool needsQuotes = first && (std::strchr(word, '=') != nullptr || impl::isReservedWord(word));
    for (const char* p = word; *p != '\0' && !needsQuotes; ++p) {
        // A single quote alone does not call for quoting the whole word, because the unquoted form
        // below handles it.
        if (*p != '\'' && !impl::isPlainChar(*p)) needsQuotes = true;
    }
    if (needsQuotes) {
        out.writeChar('\'');
        for (const char* p = word; *p != '\0'; ++p) {
            if (*p == '\'') {
                // Nothing can be escaped within single quotes, so the quoting is closed, the quote
                // is written inside double quotes, and the quoting is opened again: a b'c becomes
                // 'a b'"'"'c'.
                out << "'\"'\"'";
            } else {
                out.writeChar(*p);
            }
        }
        out.writeChar('\'');
        return;
    }
    for (const char* p = word; *p != '\0'; ++p) {
        if (*p == '\'') {
            // Here the word is not quoted as a whole, so only the quote itself is wrapped: it's
            // becomes it"'"s.
            out << "\"'\"";
        } else {
            out.writeChar(*p);
        }
    }
}

void ShellCommand::printCommandLine(OutputStream& out) const {
    bool wordWritten = false;
    for (const String& word : *this) printArgument(word, out, wordWritten);
    // Without a word there is no command, and the redirections are left out too. Otherwise the
    // line would consist of redirections alone, which a shell still carries out, creating or
    // emptying the files.
    if (!wordWritten) return;
    if (!stderrFile.isEmpty()) {
        out << " 2>";
        // `wordWritten` is true by now, so the file name gets a space in front and the rules for a
        // first word do not apply: ls 2> err > out.
        printArgument(stderrFile, out, wordWritten);
    }
    if (!stdoutFile.isEmpty()) {
        out << " >";
        printArgument(stdoutFile, out, wordWritten);
    }
    if (!stdinFile.isEmpty()) {
        out << " <";
        printArgument(stdinFile, out, wordWritten);
    }
}

String ShellCommand::getCommandLine() const {
    StringBuffer line(80, true);
    printCommandLine(line);
    return line;
}

const char* ShellCommand::getProgram() const {
    for (const String& word : *this) {
        if (!word.isNull()) return word;
    }
    return nullptr;
}

// ---------------------------------------------------------------- working directory

namespace impl {
namespace {

// The absolute path of a directory this process may enter; null otherwise.
String enterableDirectory(const String& directory) {
    // With a null second argument realpath allocates the result, which has to be released with
    // free. It fails for a path that does not exist, so a null String covers that case as well.
    char* resolved = ::realpath(directory, nullptr);
    if (resolved == nullptr) return String();
    struct stat st;
    bool ok = ::stat(resolved, &st) == 0 && S_ISDIR(st.st_mode) && ::access(resolved, X_OK) == 0;
    String result = ok ? String(resolved) : String();
    std::free(resolved);
    return result;
}

}  // namespace
}  // namespace impl

// Despite its name this changes no directory. It only tells whether the working directory could be
// entered, and discards the prefix.
bool ShellCommand::applyWorkingDirectory() const {
    String prefix;
    return prepareWorkingDirectory(prefix);
}

// On true, `prefix` is ready to stand before a command line: empty when no working directory is
// set, else for example "cd '/tmp/my dir' && ". On false it is empty and the caller must not run
// the command, which would otherwise start in the wrong directory.
bool ShellCommand::prepareWorkingDirectory(String& prefix) const {
    ShellUtilities::getRunningPWD();
    prefix = "";
    if (workingDirectory.isEmpty()) return true;
    OutputStream& debug = SystemIO::debug(DebugChannels::process);
    debug << "Setting working directory to " << workingDirectory << "\n";
    String directory = impl::enterableDirectory(workingDirectory);
    if (directory.isNull()) {
        debug << "Failed to set working directory\n";
        return false;
    }
    // An absolute path: no CDPATH lookup, no option-like first character.
    StringBuffer text(80, true);
    // Starts as false because "cd " already ends in a space; printArgument would add a second one.
    bool wordWritten = false;
    text << "cd ";
    printArgument(directory, text, wordWritten);
    text << " && ";
    prefix = text;
    return true;
}

void ShellCommand::revertToRunningPWD() const {
    if (workingDirectory.isEmpty()) return;
    String start = ShellUtilities::getRunningPWD();
    if (!start.isNull() && ::chdir(start) != 0) {
        // Nothing more can be done; the caller's next relative path will tell.
    }
}

// ---------------------------------------------------------------- running

namespace impl {
namespace {

// The text the shell runs: the directory prefix, the line, a tail.
String joined(const char* prefix, const char* line, const char* tail) {
    StringBuffer text(80, true);
    text << prefix << line << tail;
    return text;
}

// Closes a pipe that was not closed by the reader (an exception on the way).
class PipeCloser {
  public:
    explicit PipeCloser(FILE* pipe) : pipe(pipe) {}
    ~PipeCloser() {
        if (pipe != nullptr) ::pclose(pipe);
    }
    int close() {
        FILE* p = pipe;
        // Cleared before closing, so that the destructor does not close the same pipe again.
        pipe = nullptr;
        return ::pclose(p);
    }

  private:
    FILE* pipe;
};

}  // namespace
}  // namespace impl

// Returns 0 when the command ended with status 0, 3 for any other status, and 2 when an Exception
// was thrown, whose text goes to `err` if given. The command's own exit code is not passed on.
// Output read before a failure has already gone to `out`.
int ShellCommand::runAndReadOutput(OutputStream& out, OutputStream* err) const {
    String line = getCommandLine();
    V2_DEBUG(process) << "runAndReadOutput: " << line << "\n";
    // Text still buffered in this process is written first, so it comes before what the command
    // prints.
    OutputStream::flushall();
    try {
        String prefix;
        if (!prepareWorkingDirectory(prefix)) Exception::throwException("Cannot change directory");
        FILE* pipe =
            FileUtilities::open_pipe_ex(getProgram(), impl::joined(prefix, line, ""), "r", false);
        impl::PipeCloser closer(pipe);
        {
            FileInputStream in(pipe, false);
            in.readAll(&out);
        }
        // Closing waits for the command to end and yields its status. The inner block above has
        // ended by then, so the input stream is gone before the pipe it reads.
        return closer.close() == 0 ? 0 : 3;
    } catch (Exception* e) {
        if (err != nullptr) *err << *e;
        return 2;
    }
}

// Returns the wait status from ::system, not the exit code: on Linux a command that exits with 1
// gives 256. When the working directory cannot be entered, 127 is returned and no shell is
// started.
int ShellCommand::system() const {
    String line = getCommandLine();
    OutputStream& debug = SystemIO::debug(DebugChannels::process);
    debug << "system: " << line << "\n";
    String prefix;
    if (!prepareWorkingDirectory(prefix)) return 127;
    OutputStream::flushall();
    int status = ::system(impl::joined(prefix, line, ""));
    debug << "Result of: " << line << " is " << status << "\n";
    return status;
}

void ShellCommand::system_background() const {
    String line = getCommandLine();
    V2_DEBUG(process) << "system_background: " << line << "\n";
    String prefix;
    if (!prepareWorkingDirectory(prefix)) return;
    OutputStream::flushall();
    // The "&" applies to the whole "cd DIR && command" list, so the shell returns at once and its
    // status says nothing about how the command ends.
    if (::system(impl::joined(prefix, line, " &")) != 0) {
        // The shell could not start the command; it reports that itself.
    }
}

// The array belongs to the caller and goes back through freeArgs, but the strings are still those
// of this object's words. The words must therefore stay unchanged while the array is in use.
// Returns null when there is no word.
char** ShellCommand::makeArgs() const {
    size_t count = 0;
    for (const String& word : *this) {
        if (!word.isNull()) ++count;
    }
    if (count == 0) return nullptr;
    char** args = new char*[count + 1];
    size_t i = 0;
    for (const String& word : *this) {
        if (!word.isNull()) args[i++] = const_cast<char*>(word.c_str());
    }
    args[i] = nullptr;
    return args;
}

void ShellCommand::freeArgs(char** args) const { delete[] args; }

namespace impl {
namespace {

// Points descriptor `target` at `file`, keeping a close-on-exec duplicate of
// the old one in `saved` (-1 when the file cannot be opened: the descriptor
// is then left alone).
void redirect(int target, const String& file, int flags, int& saved) {
    // The duplicate is numbered 3 or higher to keep clear of the standard descriptors, and
    // close-on-exec keeps it from the new program. The later dup2 does not copy that flag, so the
    // redirected descriptor itself survives the exec.
    saved = ::fcntl(target, F_DUPFD_CLOEXEC, 3);
    int opened = ::open(file, flags | O_CLOEXEC, 0666);
    // Both steps must succeed. If the old descriptor could not be duplicated, for example because
    // it was closed, there would be nothing to restore, so the redirection is not made.
    if (opened < 0 || saved < 0) {
        if (opened >= 0) ::close(opened);
        if (saved >= 0) ::close(saved);
        saved = -1;
        return;
    }
    ::dup2(opened, target);
    ::close(opened);
}

void restore(int target, int& saved) {
    if (saved == -1) return;
    ::dup2(saved, target);
    ::close(saved);
    // Marks the descriptor as restored, so another call does nothing.
    saved = -1;
}

}  // namespace
}  // namespace impl

// Replaces this process with the command and so returns only on failure: 1 when there is no word,
// 2 when the directory or the exec failed. In both cases of 2 the descriptors are put back first.
int ShellCommand::execvp() {
    char** args = makeArgs();
    if (args == nullptr) return 1;
    OutputStream& debug = SystemIO::debug(DebugChannels::process);
    debug << "execvp:\n";
    for (char** arg = args; *arg != nullptr; ++arg) debug << *arg << "\n";
    debug << "===============\n";
    // A successful exec discards the C buffers of this process, so unwritten text has to go out
    // now.
    OutputStream::flushall();

    savedStderr = savedStdout = savedStdin = -1;
    // The files are opened before the directory changes, so relative names here refer to the
    // directory the process is in at the call.
    if (!stderrFile.isEmpty()) {
        impl::redirect(2, stderrFile, O_WRONLY | O_CREAT | O_TRUNC, savedStderr);
    }
    if (!stdoutFile.isEmpty()) {
        impl::redirect(1, stdoutFile, O_WRONLY | O_CREAT | O_TRUNC, savedStdout);
    }
    if (!stdinFile.isEmpty()) impl::redirect(0, stdinFile, O_RDONLY, savedStdin);
    auto restoreDescriptors = [this] {
        impl::restore(2, savedStderr);
        impl::restore(1, savedStdout);
        impl::restore(0, savedStdin);
    };

    // This process is about to become the program, so here the directory of
    // the process itself changes; a failed exec goes back to where it was.
    int previousDirectory = -1;
    ShellUtilities::getRunningPWD();
    if (!workingDirectory.isEmpty()) {
        debug << "Setting working directory to " << workingDirectory << "\n";
        // An open descriptor leads back to the directory even if it has been renamed meanwhile. If
        // it cannot be opened, the way back is revertToRunningPWD.
        previousDirectory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (::chdir(workingDirectory) != 0) {
            debug << "Failed to set working directory\n";
            if (previousDirectory >= 0) ::close(previousDirectory);
            restoreDescriptors();
            freeArgs(args);
            return 2;
        }
    }

    ::execvp(args[0], args);

    if (!workingDirectory.isEmpty()) {
        if (previousDirectory < 0 || ::fchdir(previousDirectory) != 0) revertToRunningPWD();
        if (previousDirectory >= 0) ::close(previousDirectory);
    }
    restoreDescriptors();
    debug << "execvp FAILED:\n";
    for (char** arg = args; *arg != nullptr; ++arg) debug << *arg << "\n";
    freeArgs(args);
    return 2;
}

// ---------------------------------------------------------------- the pipe holder

PipeFileHolder::PipeFileHolder(const ShellCommand& command) : FileHolder(nullptr) {
    String prefix;
    // With an unusable working directory no command is started and the holder stays as constructed
    // with null.
    if (!command.prepareWorkingDirectory(prefix)) return;
    StringBuffer line(80, true);
    line << prefix;
    command.printCommandLine(line);
    file = FileUtilities::open_pipe(command.getProgram(), line.makeString(), "r", false);
}

// ---------------------------------------------------------------- process ids

namespace impl {
namespace {

// Guards the casts to pid_t. With a 32-bit pid_t, 4294967297 would be cut to 1 and the signal
// would go to a different process.
bool inPidRange(long pid) { return pid <= long(std::numeric_limits<pid_t>::max()); }

long sendSignal(long pid, int signal) {
    // kill gives zero and negative ids a wider meaning: 0 is the caller's process group and -1
    // every process it may signal. Such ids are returned unchanged and nothing is sent, so a
    // result of 0 can also mean that `pid` was 0.
    if (pid <= 0) return pid;
    if (!inPidRange(pid)) {
        errno = ESRCH;
        return -1;
    }
    return ::kill(pid_t(pid), signal);
}

long sendSignalOrThrow(long pid, int signal) {
    long result = sendSignal(pid, signal);
    // Has to come before the test of the result, since a negative id comes back as a nonzero
    // result and would be reported as a system error. Success gives 1 here, where sendSignal gives
    // 0.
    if (pid <= 0) return result;
    if (result != 0) Exception::throwSystemError();
    return 1;
}

}  // namespace
}  // namespace impl

void killProcess(long pid) {
    if (pid > 0 && impl::inPidRange(pid)) ::kill(pid_t(pid), SIGKILL);
}

long signalProcess_SIGUSR1(long pid) { return impl::sendSignal(pid, SIGUSR1); }
long signalProcess_SIGUSR2(long pid) { return impl::sendSignal(pid, SIGUSR2); }
long signalProcess_SIGUSR1_ex(long pid) { return impl::sendSignalOrThrow(pid, SIGUSR1); }
long signalProcess_SIGUSR2_ex(long pid) { return impl::sendSignalOrThrow(pid, SIGUSR2); }

bool isProcessAlive(long pid) {
    if (pid <= 0 || !impl::inPidRange(pid)) return false;
    // Signal 0 delivers nothing and only checks the id. A failure other than ESRCH, such as EPERM
    // for another user's process, still means that it exists. An ended process that its parent has
    // not yet waited for counts as alive.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace _jyx_telva_utl
