// The packer's Tcl commands (see MinitarCommands.h).
#include "createvp/minitar/MinitarCommands.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "utl/Exception.h"
#include "utl/ShellCommand.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

// Turns Tcl command words into settings on named Minitar objects and, on request, into an
// executable. One fixed command makes an object together with a command of the same name; that
// command finds its object in a shared map and dispatches on its second word. Generation runs an
// external linker twice, first for a runner without the roots, then for the package that carries
// the runner as extra roots. Both times the object's output is streamed through a pipe to the
// linker's standard input, and the linker's exit status decides success.
extern char** environ;

namespace _jyx_telva_utl {
namespace minitar {
namespace tcl {

using _jyx_telva_tcl::utl::TclObject;

const char MinitarCommands::kClientLibrary[] = "utl.minitar.client.libmain.a";
const char MinitarCommands::kObjectPrefix[] = "::utl::minitar::minitar_object_";

namespace {

std::string str(const String& s) { return s.isNull() ? std::string() : std::string(s.c_str()); }

// The objects by name, and the counter of names.
std::map<std::string, std::unique_ptr<Minitar>>& objects() {
    // Built on the first call, so it does not depend on the initialisation order of statics in
    // other files. The map owns the objects; adding or erasing other entries leaves a Minitar
    // where it is.
    static std::map<std::string, std::unique_ptr<Minitar>> map;
    return map;
}
// Not lowered when an object is deleted, so a name does not come back until the counter wraps.
std::atomic<unsigned> objectCounter(0);

// The suffix brings its own leading space: "run" with " location." gives "Syntax: run location."
// Callers count on this not returning, since they go on to read the arguments.
[[noreturn]] void syntax(const char* word, const char* suffix) {
    Exception::throwException(String((std::string("Syntax: ") + word + suffix).c_str()));
}

// The subcommands by word.
struct Subcommand {
    // Compared whole and case-sensitively. A new subcommand needs a row here and a case in
    // object_command; without the row its word ends as UNKNOWN.
    const char* word;
    MinitarCommands::CommandID id;
};
// clang-format off
const Subcommand kSubcommands[] = {
    {"files",               MinitarCommands::FILES},
    {"files_optional",      MinitarCommands::FILES_OPTIONAL},
    {"link",                MinitarCommands::LINK},
    {"env",                 MinitarCommands::ENV},
    {"ignore_deps",         MinitarCommands::IGNORE_DEPS},
    {"deps",                MinitarCommands::DEPS},
    {"run",                 MinitarCommands::RUN},
    {"cmdline",             MinitarCommands::CMDLINE},
    {"default_behavior",    MinitarCommands::DEFAULT_BEHAVIOR},
    {"cd",                  MinitarCommands::CD},
    {"set_generate_target", MinitarCommands::SET_GENERATE_TARGET},
    {"generate",            MinitarCommands::GENERATE},
    {"delete",              MinitarCommands::DELETE},
};
// clang-format on

// SIGPIPE ignored for a scope: a linker that stops reading makes the writes
// fail instead of ending this program.
class PipeSignalIgnored {
  public:
    // The disposition belongs to the whole process, so the old one is kept for the destructor to
    // put back.
    PipeSignalIgnored() {
        struct sigaction ignore;
        std::memset(&ignore, 0, sizeof ignore);
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &previous);
    }
    ~PipeSignalIgnored() { ::sigaction(SIGPIPE, &previous, nullptr); }

  private:
    struct sigaction previous;
};

// The package linker as a child process, started without a shell (its
// words are its arguments, so nothing in them is ever read by a shell): its
// standard input a pipe written through `input()`, its standard error
// merged into the standard output it shares with this program. The child
// is always waited for: finished, abandoned (SIGTERM, on which the linker
// removes what it made and stops) or, when the object dies first, abandoned
// then.
class LinkerProcess {
  public:
    // When this constructor throws, the destructor does not run, so the failure path has to close
    // both pipe ends itself.
    explicit LinkerProcess(const ShellCommand& command) : input_(this), pid(-1), fd(-1) {
        std::vector<std::string> words(command.begin(), command.end());
        std::vector<char*> argv;
        // argv points into `words`, so the strings must stay unchanged until the spawn is done.
        for (std::string& word : words) argv.push_back(&word[0]);
        argv.push_back(nullptr);
        int ends[2];
        // Close-on-exec keeps the write end out of the child, which would otherwise never see the
        // end of its input. Descriptor 0, made by the dup2 below, does not carry the flag and
        // survives the exec.
        if (::pipe2(ends, O_CLOEXEC) != 0) Exception::throwSystemError();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        OutputStream::flushall();
        {
            StringBuffer line(256, true);
            command.printCommandLine(line);
            SystemIO::debug(DebugChannels::process) << "system: " << line << "\n";
        }
        // The error number is returned, not left in errno. The parent then closes its copy of the
        // read end; while that stayed open, writes to a dead linker would fill the pipe and block
        // instead of failing.
        int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[0]);
        if (error != 0) {
            ::close(ends[1]);
            pid = -1;
            Exception::throwExceptionFormat("Cannot start the package linker %s: %s", argv[0],
                                            std::strerror(error));
        }
        fd = ends[1];
    }
    ~LinkerProcess() {
        // finish() and abandon() leave pid at -1, so this acts when neither has run, as when an
        // exception of another type leaves doGenerate.
        if (pid > 0) abandon();
    }

    OutputStream& input() { return input_; }
    bool inputFailed() const { return input_.failed; }

    // Ends the input and waits: the linker's exit status, -1 when it did not
    // exit normally.
    int finish() {
        // The order matters: the buffered rest goes out, the close then gives the linker its end
        // of input, and only then is it waited for. Waiting before the close could leave both
        // sides waiting for each other.
        input_.flush();
        closeInput();
        return wait();
    }
    // Tells the linker to stop, ends the input and waits.
    void abandon() {
        // Signalled before the pipe is closed; the other way round, the linker could take the end
        // of input as a complete program.
        if (pid > 0) ::kill(pid, SIGTERM);
        closeInput();
        wait();
    }

  private:
    // A buffered writer into the pipe; a failed write (the linker stopped
    // reading) drops everything after it.
    struct Input : OutputStream {
        // Just stores the pointer, as the owner's fd is not set yet; writeAll reads it at each
        // write.
        explicit Input(LinkerProcess* owner) : owner(owner), failed(false) {
            buffer.reserve(1 << 16);
        }
        unsigned write(const char* data, unsigned len) override {
            if (failed) return 0;
            // Flushing first keeps the bytes in order and the insert below within the reserved
            // capacity. With a capacity of 65536 and 65000 bytes held, 1000 more send out the
            // 65000 and are then buffered alone.
            if (buffer.size() + len > buffer.capacity()) {
                flush();
                if (failed) return 0;
            }
            // A block as large as the buffer bypasses it. Nothing is held at this point: either
            // the flush just ran, or the sum fitted, which with such a length means the buffer was
            // empty.
            if (len >= buffer.capacity()) {
                writeAll(data, len);
                return failed ? 0 : len;
            }
            buffer.insert(buffer.end(), data, data + len);
            return len;
        }
        void flush() override {
            if (!buffer.empty()) writeAll(buffer.data(), buffer.size());
            buffer.clear();
        }
        void writeAll(const char* data, size_t len) {
            while (len > 0 && !failed) {
                // A pipe may take part of the data: if 60 of 100 bytes are accepted, the next
                // round offers the other 40. An interrupted call is repeated; another error, such
                // as EPIPE, sets `failed` for good.
                ssize_t n = ::write(owner->fd, data, len);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    failed = true;
                    break;
                }
                data += n;
                len -= size_t(n);
            }
        }
        LinkerProcess* owner;
        std::vector<char> buffer;
        bool failed;
    };

    void closeInput() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int wait() {
        int status = 0;
        pid_t waited;
        // Needs a running child: with pid at -1, waitpid would take any child of this program.
        do {
            waited = ::waitpid(pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
        // Cleared even when waitpid failed, so the destructor does not signal a number that may
        // belong to another process by then.
        pid = -1;
        if (waited < 0) return -1;
        SystemIO::debug(DebugChannels::process)
            << "Result of the package linker is " << status << "\n";
        // Exit code 3 gives 3; a child ended by a signal gives -1, which doGenerate treats as a
        // failure like other non-zero values.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    Input input_;
    pid_t pid;
    int fd;
};

}  // namespace

void MinitarCommands::init() { TclObject::createCommand("::utl::minitar::new", new_object); }

TclObject MinitarCommands::new_object(const TclObject&) {
    unsigned n = objectCounter.fetch_add(1);
    std::string name = kObjectPrefix + std::to_string(n);
    // Entered in the map before the command exists, so the command can find its object from the
    // first call. The first name ends in 0.
    doOnObject(String(name.c_str()), CREATE);
    TclObject::createCommand(name.c_str(), object_command, TclObject(name.c_str()));
    return TclObject(name.c_str());
}

// The pointer returned is borrowed and dies with DELETE_OBJECT for that name. CREATE on a known
// name returns the existing object unchanged; deleting an unknown name does nothing.
Minitar* MinitarCommands::doOnObject(const String& name, ObjectAction action) {
    auto& map = objects();
    const std::string key = str(name);
    auto found = map.find(key);
    switch (action) {
        case FIND:
            return found != map.end() ? found->second.get() : nullptr;
        case CREATE:
            if (found != map.end()) return found->second.get();
            return (map[key] = std::unique_ptr<Minitar>(new Minitar())).get();
        case DELETE_OBJECT:
            if (found != map.end()) map.erase(found);
            return nullptr;
    }
    return nullptr;
}

size_t MinitarCommands::getObjectCount() { return objects().size(); }

MinitarCommands::CommandID MinitarCommands::getCommandID(const char* word) {
    for (const Subcommand& subcommand : kSubcommands) {
        if (std::strcmp(subcommand.word, word) == 0) return subcommand.id;
    }
    return UNKNOWN;
}

AssemblyOutputStream::AssemblyType MinitarCommands::chooseGenerateTarget_ex(const char* word) {
    std::string w = word != nullptr ? word : "";
    // Makes the match case-insensitive, so MSVC and msvc agree. The cast is needed because tolower
    // is undefined for negative char values.
    for (char& c : w) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (w.empty() || w == "x86" || w == "gnu")
        return AssemblyOutputStream::getDefaultAssemblyType();
    if (w == "x86_64") return AssemblyOutputStream::X86_64_GNU;
    if (w == "cl" || w == "microsoft" || w == "msvc" || w == "wine32") {
        return AssemblyOutputStream::X86_MS;
    }
    Exception::throwException("Unknown generate target");
}

// Quotes each word and escapes quotes and backslashes, so word boundaries survive in one string:
// the words a b and c"d become "a b" "c\"d". An empty word still adds a pair of quotes, so the
// separator test holds after it.
std::string MinitarCommands::joinCommandLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        line += '"';
        for (char c : word) {
            if (c == '"' || c == '\\') line += '\\';
            line += c;
        }
        line += '"';
    }
    return line;
}

TclObject MinitarCommands::object_command(const TclObject& words) {
    SystemIO::debug() << words.getString() << "\n";
    const int count = words.getElementCount();
    if (count < 2) Exception::throwException("Command not specified");
    const String name(words.getElement(0).getString());
    // The lookup uses the command's own first word, which must equal the full name built in
    // new_object.
    Minitar* object = doOnObject(name, FIND);
    if (object == nullptr) Exception::throwException("Object not found");
    const char* word = words.getElement(1).getString();
    auto arg = [&](int i) { return String(words.getElement(i).getString()); };
    switch (getCommandID(word)) {
        case FILES:
        case FILES_OPTIONAL:
        case LINK: {
            // The count includes the object's name and the subcommand, so 4 means two arguments.
            if (count != 4) syntax(word, " install_location path.");
            CommandID id = getCommandID(word);
            // A missing optional file is skipped without an error, though the argument count is
            // still enforced.
            if (id == FILES_OPTIONAL && !FileUtilities::fileExists(arg(3))) break;
            object->addRoot(arg(2), arg(3), id == LINK);
            break;
        }
        case ENV:
            if (count != 4) syntax(word, " key value.");
            object->addEnvironment(arg(2), arg(3));
            break;
        case IGNORE_DEPS:
            for (int i = 2; i < count; ++i) object->ignoreDependency(arg(i));
            break;
        case DEPS:
            if (count != 3) syntax(word, " library-or-executable.");
            object->addDependencies(arg(2));
            break;
        case RUN:
            if (count != 3) syntax(word, " location.");
            object->executable = arg(2);
            break;
        case CMDLINE: {
            std::vector<std::string> line;
            for (int i = 2; i < count; ++i) line.push_back(words.getElement(i).getString());
            object->commandLine = String(joinCommandLine(line).c_str());
            break;
        }
        case DEFAULT_BEHAVIOR:
            if (count != 3) syntax(word, " behavior.");
            object->defaultBehavior = arg(2);
            break;
        case CD:
            if (count != 3) syntax(word, " location.");
            object->workingDirectory = arg(2);
            break;
        case SET_GENERATE_TARGET:
            if (count != 3) syntax(word, " generate_target.");
            object->target = chooseGenerateTarget_ex(arg(2));
            break;
        case GENERATE: {
            if (count < 3 || arg(2).isEmpty()) syntax(word, " file. ?libmain_name");
            String library = count > 3 ? arg(3) : String();
            if (library.isEmpty()) library = String(kClientLibrary);
            generate(*object, arg(2), library);
            break;
        }
        case DELETE: {
            if (count != 2) Exception::throwException("Trailing arguments");
            // Destroys the Minitar: `object` dangles from here on and must not be used below.
            doOnObject(name, DELETE_OBJECT);
            TclObject rename;
            rename << "rename" << name << "";
            rename.eval();
            break;
        }
        case UNKNOWN:
            Exception::throwException(
                String((std::string("Unknown subcommand \"") + word + "\"").c_str()));
    }
    return TclObject();
}

// An output that does not exist yet passes the first test, because stat fails for it. The probe
// then reports an unusable directory before any linker is started.
void MinitarCommands::checkOutput(const String& output, bool probe) {
    const std::string path = output.isNull() ? std::string() : std::string(output.c_str());
    const std::string refused = "Cannot write the package " + path + ": ";
    struct stat status;
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        Exception::throwException(String((refused + "it is a directory").c_str()));
    if (!probe) return;
    // The linker writes beside the output and renames: the directory must
    // take a new file.
    size_t slash = path.rfind('/');
    // "vp.exe" gives ".", "/vp.exe" gives "/", and "out/vp.exe" gives "out". The root needs its
    // own case, since the substring before its slash is empty.
    const std::string directory = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : path.substr(0, slash);
    std::string probeFile = directory + "/.telva_package_probe.XXXXXX";
    int made = ::mkstemp(&probeFile[0]);
    if (made < 0) {
        // Saved at once, since building the message could change errno.
        const int error = errno;
        Exception::throwException(String((refused + "its directory " + directory +
                                          " takes no new file (" + std::strerror(error) + ")")
                                             .c_str()));
    }
    ::close(made);
    ::unlink(probeFile.c_str());
}

void MinitarCommands::generate(Minitar& object, const String& output, const String& clientLibrary) {
    checkOutput(output, true);
    String runnerFile = ShellUtilities::makeTemporaryFile(".exe");
    if (runnerFile.isEmpty()) Exception::throwException("Cannot make a temporary file");
    // Declared ahead of both passes so that it outlives them; the second pass names the runner
    // file as a root.
    TemporaryFileDeleter deleter(runnerFile);
    {
        // Both passes work on copies, so the script's object keeps its own default behavior and
        // roots and can be generated again.
        Minitar runner(object);
        runner.defaultBehavior = String("RUN_VP");
        doGenerate(runner, runnerFile, clientLibrary, false);
    }
    if (::chmod(runnerFile, 0755) != 0) Exception::throwSystemError();
    Minitar package(object);
    package.addRoot(String("$VPROOT/run.exe"), runnerFile, false);
    if (package.target != AssemblyOutputStream::X86_MS) {
        package.addRoot(String("$VPROOT/vp_analysis.exe"), runnerFile, false);
    }
    package.addRoot(String("$VPROOT/prepare_analysis_database.exe"), runnerFile, false);
    doGenerate(package, output, clientLibrary, true);
}

void MinitarCommands::doGenerate(Minitar& package, const String& output,
                                 const String& clientLibrary, bool withRoots) {
    const char* flag = "-m32";
    std::string symbol = MinitarStream::kGlobalSymbol;
    if (package.target == AssemblyOutputStream::X86_64_GNU) flag = "-m64";
    if (package.target == AssemblyOutputStream::X86_MS) {
        flag = "-wine32";
        symbol = "_" + symbol;
    }
    ShellCommand command;
    command << "telva_link_assembly_input" << flag << output << clientLibrary;
    LinkerProcess linker(command);
    // Declared after the linker on purpose: ignored signals are inherited through exec, so the
    // child starts with the earlier disposition. The writes to the pipe all happen while this is
    // in scope.
    PipeSignalIgnored ignorePipe;
    try {
        package.generate(&linker.input(), symbol.c_str(), withRoots);
        // Sends the buffered rest now, so that the inputFailed() test below covers the whole
        // output.
        linker.input().flush();
    } catch (Exception*) {
        // If the pipe failed, the exception is taken as a consequence of the linker stopping, and
        // "Compilation failed" replaces it below. Otherwise the cause lies in generating, and the
        // caller gets the original exception.
        if (!linker.inputFailed()) {
            // The package could not be written: the linker must not make an
            // executable of what it received so far.
            linker.abandon();
            throw;
        }
    }
    // A linker that stopped reading failed; its message is out already.
    if (linker.inputFailed()) {
        // Called to reap the child; the status does not matter, as the failure is already known.
        linker.finish();
        Exception::throwException("Compilation failed");
    }
    if (linker.finish() != 0) Exception::throwException("Compilation failed");
}

}  // namespace tcl
}  // namespace minitar
}  // namespace _jyx_telva_utl
