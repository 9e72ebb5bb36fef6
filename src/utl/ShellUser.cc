// The user, the host, the running program, search-path variables and
// temporary files: the process operations of ShellUtilities.
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "utl/Env.h"
#include "utl/FileUtilities.h"
#include "utl/OneTime.h"
#include "utl/ShellCommand.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"
#include "utl/StringUtilities.h"
#include "utl/SystemIO.h"
#include "utl/TimeUtilities.h"

namespace _jyx_telva_utl {

namespace impl {
namespace {

// The process-wide AutoexportString of `name`: registered at the first call,
// given `compute()` (and exported) when empty then; never freed.
template <class Compute>
AutoexportString& exportedValue(std::atomic<uint32_t>& state, AutoexportString*& slot,
                                const char* name, Compute compute) {
    // createOnce keeps the object in the caller's static slot, so every variable needs its own
    // pair of state and slot.
    return *createOnce(state, slot, [&] {
        AutoexportString* value = new AutoexportString(name);
        value->register_autoexport();
        // compute is called only for an empty value, so a variable that is already set wins. This
        // also keeps compute_TMPDIR, which may end the process, from running when TMPDIR has a
        // value.
        if (value->getValue().isEmpty()) *value = compute();
        return value;
    });
}

}  // namespace
}  // namespace impl

// ---------------------------------------------------------------- user, program and host

String ShellUtilities::get_HOME() {
    static std::atomic<uint32_t> state{0};
    static AutoexportString* home = nullptr;
    return impl::exportedValue(state, home, "HOME", compute_HOME).getValue();
}

// For the login "ann" this gives "/home/ann" if that directory can be read and entered, and
// otherwise the temporary directory. It may thus set up LOGNAME and TMPDIR on the way, so neither
// of those computations may ask for HOME.
String ShellUtilities::compute_HOME() {
    String login = get_LOGNAME();
    if (!login.isEmpty()) {
        String candidate = chainPath("/home", login);
        if (FileUtilities::fileIsReadableAndExecutableDirectory(candidate)) return candidate;
    }
    return get_TMPDIR();
}

String ShellUtilities::get_LOGNAME() {
    static std::atomic<uint32_t> state{0};
    static AutoexportString* login = nullptr;
    return impl::exportedValue(state, login, "LOGNAME", compute_LOGNAME).getValue();
}

// USERNAME is preferred to USER, an empty variable counts as unset, and the fixed name at the end
// means the result is never empty.
String ShellUtilities::compute_LOGNAME() {
    const char* userName = std::getenv("USERNAME");
    if (userName != nullptr && userName[0] != '\0') return String(userName);
    const char* user = std::getenv("USER");
    if (user != nullptr && user[0] != '\0') return String(user);
    return String("anonymous");
}

String ShellUtilities::get_TMPDIR() {
    static std::atomic<uint32_t> state{0};
    static AutoexportString* tmp = nullptr;
    // Only a computed directory is resolved to an absolute path; a TMPDIR that was already set
    // keeps its text.
    return impl::exportedValue(state, tmp, "TMPDIR", [] { return dir_abs_path(compute_TMPDIR()); })
        .getValue();
}

// Takes the first candidate with full permissions. When there is none it exits the process with
// status 3 after the messages, so callers need no check for a missing result.
String ShellUtilities::compute_TMPDIR() {
    for (const char* candidate : {"/tmp", "/usr/tmp", "/var/tmp"}) {
        if (FileUtilities::fileIsFullPermissionsDirectory(candidate)) return String(candidate);
    }
    report("Could not find a writable temporary directory.");
    report("Tried getenv(\"TMPDIR\"), /tmp, /usr/tmp, /var/tmp.");
    report("Please set TMPDIR to the path to a writable directory.");
    report("Exiting...");
    std::exit(3);
}

String ShellUtilities::actual_program_file() {
    static std::atomic<uint32_t> state{0};
    static AutoexportString* program = nullptr;
    impl::createOnce(state, program, [] {
        // The link "/proc/PID/exe" names the file of the running program, whatever name it was
        // started by.
        String file = readlink(chainPath("/proc", PID(), "exe"));
        AutoexportString* value = new AutoexportString("TELVA_ACTUAL_PROGRAM_NAME", file);
        value->register_autoexport();
        value->setenv();
        return value;
    });
    // createOnce has filled the static slot by now, so it can be read directly.
    return program->getValue();
}

// Only the programName of the first call counts; later calls return the recorded path whatever
// they pass.
String ShellUtilities::argv0(const char* programName) {
    static std::atomic<uint32_t> state{0};
    static String* path = nullptr;
    return *impl::createOnce(state, path, [programName] {
        String found = file_abs_path(findCommandInPath(programName));
        // The name may be found neither as a path nor through PATH; the link under /proc then
        // supplies the file.
        if (found.isEmpty()) found = actual_program_file();
        return new String(found);
    });
}

String ShellUtilities::findCommandInPath(const String& command) {
    if (command.isNull()) return String();
    // A name holding a separator is returned without a search and without checking that it exists,
    // much as a shell does not look up such names in PATH.
    if (isPath(command)) return command;
    AutoexportString path("PATH");
    path.register_autoexport();
    StringTokenizer elements(path.getValue(), ":");
    while (const char* element = elements.nextToken()) {
        String candidate = chainPath(element, command);
        // The first match in PATH order wins. The test leaves out directories, which may carry
        // execute permission too.
        if (FileUtilities::fileIsExecutableAndNotDirectory(candidate)) return candidate;
    }
    return String();
}

String ShellUtilities::PID() {
    static std::atomic<uint32_t> state{0};
    static String* text = nullptr;
    return *impl::createOnce(state, text, [] {
        StringBuffer buffer(80, true);
        buffer << long(::getpid());
        return new String(buffer);
    });
}

String ShellUtilities::generate_unique_id() { return generate_unique_id("jyx_telva_3.5.0RS1"); }

// Despite its name, the prefix goes behind the process id: for process 1234 and "x" the text
// handed to the time-based generator is "1234.x".
String ShellUtilities::generate_unique_id(const char* prefix) {
    StringBuffer suffix(80, true);
    suffix << PID() << "." << prefix;
    return TimeUtilities::get_unique_id_based_on_current_time(suffix);
}

// Runs the tty program once and keeps its answer. No stdinFile is set, so the program examines the
// standard input of this process.
String ShellUtilities::tty() {
    static std::atomic<uint32_t> state{0};
    static String* name = nullptr;
    return *impl::createOnce(state, name, [] {
        ShellCommand command;
        command << "tty";
        StringBuffer text(80, true);
        // The program ends its line with a newline, which must not become part of the name.
        WithoutLastNewLineOutputStream out(&text);
        // The program exits with a nonzero status when standard input is not a terminal, which
        // runAndReadOutput turns into 3. The null String is kept like a name, so the command is
        // not run again.
        if (command.runAndReadOutput(out) != 0) return new String();
        return new String(text);
    });
}

namespace impl {
namespace {
struct utsname* unameRecord() {
    static std::atomic<uint32_t> state{0};
    static struct utsname* record = nullptr;
    return createOnce(state, record, [] {
        struct utsname* names = new struct utsname();
        // Clearing the record after a failure makes every field an empty string, so the readers
        // below need no error check.
        if (::uname(names) != 0) std::memset(names, 0, sizeof *names);
        return names;
    });
}
}  // namespace
}  // namespace impl

// Fills the shared record ahead of time; the functions below would otherwise do so at their first
// use.
void ShellUtilities::do_uname() { impl::unameRecord(); }
String ShellUtilities::uname() { return String(impl::unameRecord()->sysname); }
String ShellUtilities::uname_n() { return String(impl::unameRecord()->nodename); }
String ShellUtilities::uname_m() { return String(impl::unameRecord()->machine); }
String ShellUtilities::uname_static() { return String("Linux"); }
String ShellUtilities::getLibraryPathEnvironmentName() { return String("LD_LIBRARY_PATH"); }
bool ShellUtilities::isRunningUnderWine() { return false; }

void ShellUtilities::report(const char* message) { SystemIO::err() << message << "\n"; }

// ---------------------------------------------------------------- search-path variables

void ShellUtilities::append_env(const String& name, const char* text) {
    if (name.isNull() || text == nullptr) return;
    const char* value = std::getenv(name);
    // An unset variable gets the text alone, because a leading ":" would add an empty element,
    // which in PATH stands for the current directory.
    if (value == nullptr) {
        Env::setenv(name, text);
        return;
    }
    StringBuffer joined(80, true);
    joined << value << ":" << text;
    // The value read above points into the environment, so the whole text is built before the
    // variable is replaced. "/bin" with "/opt" appended becomes "/bin:/opt".
    Env::setenv(name, joined.makeString());
}

// Mirrors append_env with the new text first, so "/bin" becomes "/opt:/bin" and "/opt" is searched
// before it. Existing elements are not compared, so a repeated call adds the text again.
void ShellUtilities::prepend_env(const String& name, const char* text) {
    if (name.isNull() || text == nullptr) return;
    const char* value = std::getenv(name);
    if (value == nullptr) {
        Env::setenv(name, text);
        return;
    }
    StringBuffer joined(80, true);
    joined << text << ":" << value;
    Env::setenv(name, joined.makeString());
}

void ShellUtilities::prependToPath(const char* directory) { prepend_env("PATH", directory); }

// The dynamic loader reads this variable when a program starts, so the change affects programs
// started later and not the library search of this process.
void ShellUtilities::prependToLibraryPath(const char* directory) {
    prepend_env("LD_LIBRARY_PATH", directory);
}

// ---------------------------------------------------------------- temporary files

namespace impl {
namespace {

// Creates the file named by `pattern` (six X before `suffixLength` bytes)
// and returns its name; null when it cannot be created.
String createFromPattern(const String& pattern, int suffixLength) {
    // mkstemps writes the chosen characters over the six X, so it needs a writable copy, including
    // the terminating null.
    std::vector<char> name(pattern.c_str(), pattern.c_str() + pattern.length() + 1);
    // The name is chosen and the file created in one step, so no other process can take the name
    // in between. The descriptor is then closed, but the file stays and the caller has to remove
    // it.
    int fd = ::mkstemps(name.data(), suffixLength);
    if (fd < 0) return String();
    ::close(fd);
    return String(name.data());
}

// Null and empty both mean the default directory, which may be computed and exported at this
// point.
String temporaryDirectory(const char* directory) {
    if (directory != nullptr && directory[0] != '\0') return String(directory);
    return ShellUtilities::get_TMPDIR();
}

}  // namespace
}  // namespace impl

String ShellUtilities::makeTemporaryFileInDirectory(const char* directory) {
    OutputStream& debug = SystemIO::debug(DebugChannels::files);
    debug << "makeTemporaryFileInDirectory " << directory << " = ";
    String pattern = chainPath(impl::temporaryDirectory(directory), "jyxtelvatmpXXXXXX");
    String name = impl::createFromPattern(pattern, 0);
    debug << name << "\n";
    return name;
}

String ShellUtilities::makeTemporaryFileInDirectory(const char* directory, const char* suffix) {
    if (suffix == nullptr || suffix[0] == '\0') return makeTemporaryFileInDirectory(directory);
    OutputStream& debug = SystemIO::debug(DebugChannels::files);
    debug << "makeTemporaryFileInDirectory " << directory << " with suffix " << suffix << "= ";
    StringBuffer pattern(80, true);
    // The suffix is added after the path is joined, so it continues the file name: ".txt" gives
    // "jyxtelvatmpXXXXXX.txt" and not a further path element.
    pattern << chainPath(impl::temporaryDirectory(directory), "jyxtelvatmpXXXXXX") << suffix;
    // This has to be the exact number of bytes behind the X, 4 for ".txt"; otherwise mkstemps does
    // not find the six X and fails.
    String name = impl::createFromPattern(pattern, int(std::strlen(suffix)));
    debug << name << "\n";
    return name;
}

String ShellUtilities::makeTemporaryFile() { return makeTemporaryFileInDirectory(get_TMPDIR()); }

String ShellUtilities::makeTemporaryFile(const char* suffix) {
    return makeTemporaryFileInDirectory(get_TMPDIR(), suffix);
}

TemporaryFileDeleter::~TemporaryFileDeleter() {
    // An empty path means there is nothing to delete. The result of unlink is ignored, so a file
    // that is already gone does no harm.
    if (!path.isEmpty()) ::unlink(path);
}

}  // namespace _jyx_telva_utl
