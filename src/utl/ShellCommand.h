// External commands run through the system shell, and small operations on
// process ids.
//
// A ShellCommand is a list of argument words (the first non-null word names
// the program; null words are skipped everywhere) with optional files for
// standard error, output and input and an optional working directory. It is
// run as one shell command line in which every word is quoted so that the
// shell hands it over unchanged, whatever it holds (blanks, quotes, "$",
// backticks, ";", "&", "*", newlines ...):
//
//   words  echo, a b, it's, *.c   ->   echo 'a b' it"'"s '*.c'
//   with stderrFile e, stdoutFile o, stdinFile i:   ... 2> e > o < i
//
// A working directory never changes the directory of this process (worker
// threads resolve relative paths meanwhile): it is checked here and entered
// by the shell (cd DIR && ...) or, for execvp, by the process being replaced.
//
// Every run is logged to the debug stream ("runAndReadOutput: ", "system: ",
// "system_background: ", "execvp:" ...). All output streams are flushed
// before the shell starts, so nothing buffered appears twice.
#ifndef UTL_SHELLCOMMAND_H
#define UTL_SHELLCOMMAND_H

#include <list>

#include "utl/OutputStream.h"
#include "utl/ShellUtilities.h"
#include "utl/String.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_utl {

class ShellCommand : public std::list<String>, public ShellUtilities {
  public:
    typedef std::list<String>::iterator Position;

    // No words, no redirections, no working directory.
    ShellCommand();
    ~ShellCommand();

    // Appends `word`; a null String or C string is not appended.
    ShellCommand& operator<<(const String& word);
    ShellCommand& operator<<(const char* word);
    // Appends the text of any other value (numbers ...), as a StringBuffer
    // writes it.
    template <class T>
    ShellCommand& operator<<(const T& value) {
        StringBuffer text(80, true);
        text << value;
        push_back(String(text));
        return *this;
    }

    // Inserts copies of the other command's non-null words before `position`.
    void addArgs(const ShellCommand& other, Position position);
    void addArgs(const ShellCommand& other) { addArgs(other, end()); }
    // Inserts the non-null entries of `args` before `position`.
    void addArgs(int count, const char* const* args, Position position);
    void addArgs(int count, const char* const* args) { addArgs(count, args, end()); }
    // Splits a command line into words by the shell's quoting rules (blanks
    // and tabs separate; single and double quotes and backslashes quote; an
    // unclosed quote ends with the text; an empty quoted word gives no word)
    // and inserts them before `position`. Null or empty text does nothing.
    void addSerializedArgs(const char* text, Position position);
    void addSerializedArgs(const char* text) { addSerializedArgs(text, end()); }

    // Writes one word quoted for the shell: nothing for null; a blank first
    // when `wordWritten` (which is then set); '' for the empty word; a word
    // of only [A-Za-z0-9_@%+=:,./-] and single quotes unchanged but for each
    // single quote written "'"; any other word between single quotes with
    // each single quote written '"'"'. The first word of a line (flag not yet
    // set) is also quoted when it holds "=" or is a reserved word of the
    // shell, so it always names the program.
    static void printArgument(const char* word, OutputStream& out, bool& wordWritten);
    // Writes the command line: the words, then " 2>" stderrFile, " >"
    // stdoutFile and " <" stdinFile for those that are not empty (each file
    // quoted as a word). Nothing at all when there is no word.
    void printCommandLine(OutputStream& out) const;

    // Records the start directory (getRunningPWD), then, when a working
    // directory is set, logs "Setting working directory to " dir "\n" and
    // checks that it can be entered; when it cannot, logs "Failed to set
    // working directory\n" and gives false. True otherwise. The process
    // directory is not changed.
    bool applyWorkingDirectory() const;
    // When a working directory is set, changes the process back to the start
    // directory (getRunningPWD). The runs below never leave it; this is for
    // callers that entered the working directory themselves.
    void revertToRunningPWD() const;

    // Runs the command line with its standard output read through a pipe and
    // copied to `out`; its standard error is discarded. Logs
    // "runAndReadOutput: " line "\n". Returns 0 when the shell's status is 0,
    // 3 when it is not, and 2 when the working directory cannot be entered
    // ("Cannot change directory") or the pipe cannot be opened; the
    // exception's lines then go to `err` when given.
    int runAndReadOutput(OutputStream& out, OutputStream* err = nullptr) const;
    // Runs the command line with the C library's system and waits. Logs
    // "system: " line "\n" and "Result of: " line " is " status "\n".
    // Returns system's status, or 127 when the working directory cannot be
    // entered.
    int system() const;
    // Starts the command line in the background (line + " &") and returns at
    // once. Logs "system_background: " line "\n". Starts nothing when the
    // working directory cannot be entered.
    void system_background() const;

    // A new array of the non-null words' texts followed by a null entry; null
    // when there is no non-null word. The texts stay owned by the command;
    // release the array with freeArgs.
    char** makeArgs() const;
    void freeArgs(char** args) const;

    // Replaces this process by the program (searched through PATH) with the
    // words as arguments, after applying the redirections (files truncated
    // or created for standard error and output) and entering the working
    // directory. Returns only on failure: 1 when there is no word, 2 when the
    // directory cannot be entered or the program cannot be executed (the
    // descriptors and the directory are then restored). Logs "execvp:\n",
    // each word on a line, "===============\n"; "execvp FAILED:\n" and the
    // words on failure.
    int execvp();

    // Null or empty for none.
    String stderrFile;
    String stdoutFile;
    String stdinFile;
    String workingDirectory;
    // Duplicates of descriptors 2, 1 and 0 held by execvp while the
    // redirections are in force; -1 when none.
    int savedStderr;
    int savedStdout;
    int savedStdin;

  private:
    friend class PipeFileHolder;

    // The first non-null word, or null.
    const char* getProgram() const;
    String getCommandLine() const;
    // applyWorkingDirectory, and the text that makes the shell enter the
    // working directory ("" when none is set) in `prefix`.
    bool prepareWorkingDirectory(String& prefix) const;
};

// Sends SIGKILL to a process id above 0; nothing otherwise.
void killProcess(long pid);
// Send the signal to a process id above 0 and return kill's result (0 sent,
// -1 not sent); for 0 or below send nothing and return the id. An id beyond
// the range of process ids is refused (-1, errno ESRCH), never cut to a
// process group.
long signalProcess_SIGUSR1(long pid);
long signalProcess_SIGUSR2(long pid);
// As above, but a failed send throws the system error and a successful one
// returns 1.
long signalProcess_SIGUSR1_ex(long pid);
long signalProcess_SIGUSR2_ex(long pid);
// False for ids of 0 or below and beyond the range of process ids; otherwise
// whether signal 0 reaches the process or fails for another reason than no
// such process (a process of another user counts as alive).
bool isProcessAlive(long pid);

}  // namespace _jyx_telva_utl

#endif  // UTL_SHELLCOMMAND_H
