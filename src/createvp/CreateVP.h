// The virtual-prototype description language: the Tcl commands a
// description file is made of, the state they collect, and the generation of
// a package from that state.
//
// A description is a Tcl script run in a safe interpreter of the script
// reader that has the commands below, `source` and standard output, and
// nothing that reaches files or programs otherwise (runDescription). The commands collect into
// one process-wide state (singleton()); `generate`, normally the last line,
// packages what was collected (doGenerate, Generation.cc) unless generation
// is switched off (dontActuallyGenerate), as it is while a description
// document loads a file (vp/VirtualPrototype.h).
//
//   command (aliases)                   arguments                      collects
//   env                                 ACTION VARIABLE ?VALUE?        environment list, as given
//   copy (cp), xcopy                    SOURCE ?TARGET? ?-env VAR?,    {SOURCE TARGET VAR}
//                                       or -env VAR SOURCE ?TARGET?
//   mkdir (md)                          TARGET ?-env VAR?, or          {TARGET VAR}
//                                       -env VAR TARGET
//   cd (cwd)                            TARGET                         working directory
//   libpath (libdir)                    ?DIRECTORY?                    library path, ":"-joined
//   params (params_file, parameters,    FILE                           parameters file (once)
//     parameters_file)
//   default_behavior                    RUN_VP | INSTALL_VP_FILES |    default behaviour (once)
//                                       DO_EVERYTHING | FORCE_INSTALL
//   cmdline                             WORD...                        command line, words joined
//                                                                      by blanks, accumulating
//   executable (run, exec, exec_file,   PATH                           executable (once); not top
//     executable_file)
//   project, top                        NAME                           name; the top is packaged
//   use_top, use_executable             none                           which one is packaged
//   for_windows                         ?FLAG?                         for Windows (Tcl boolean)
//   generate                            PATH                           result path (~ expanded);
//                                                                      packages
//
// ACTION is exactly "set", "default", "unset" (no VALUE), "prepend" or
// "append". A wrong call raises the command's usage text (the Usage
// constants); "Parameters file already specified.", "Default behavior already
// specified.", "Executable file already specified." for a second one. What a
// command changed before its error stays (project and top keep an empty
// name; generate keeps the result path when packaging fails).
//
// Lists are Tcl lists of lists; strings are null until set. The state lives
// for the whole process and is reset by clear(); it is meant for one
// description at a time. A description read aside (startDescription)
// collects into a state of its own, which singleton() answers while one of
// its calls runs.
//
// Threads. Everything here runs on the main thread, but for the part of
// startDescription that waits for the script reader: a thread of its own
// per description, which touches no interpreter (TclObject's
// noInterpreterOnThisThread) and hands each call of a command to the main
// thread as plain words (an event queued with Tcl_ThreadQueueEvent), then
// waits for the answer. The main thread runs the call when its event loop
// comes to the event, so the window never waits for the description; a
// description's time includes the time its calls waited for that.
//
// PROBLEM: a call waits for the main thread's event loop; a main thread that
// blocks without serving events (a modal wait outside Tcl) holds the
// descriptions being read aside until their 60 s bound ends them.
#ifndef CREATEVP_CREATEVP_H
#define CREATEVP_CREATEVP_H

#include <tcl.h>

#include <functional>
#include <memory>
#include <string>

#include "tcl/TclObject.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace createvp {

// A text made of words joined by a separator, grown in place: a word costs
// its own length, not the text's (a description may add thousands). Null
// until the first add.
class JoinedText {
  public:
    explicit JoinedText(char separator) : separator(separator) {}
    // Appends `word` as StringBuffer::chainSeparatedElement does: nothing
    // for an empty word, no separator next to an empty side, none doubled.
    void add(const char* word);
    void clear();
    // The text; null before the first add.
    _jyx_telva_utl::String toString() const;

  private:
    char separator;
    std::string text;
    bool added = false;
};

class CreateVP {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;

    // The usage texts, one per command (its aliases raise the same).
    struct Usage {
        static const char env[];
        static const char copy[];
        static const char xcopy[];
        static const char mkdir[];
        static const char cd[];
        static const char libpath[];
        static const char params[];
        static const char default_behavior[];
        static const char cmdline[];
        static const char executable[];
        static const char project[];
        static const char top[];
        static const char use_top[];
        static const char use_executable[];
        static const char for_windows[];
        static const char generate[];
    };

    // The collected state; made on first use (thread-safe), never destroyed.
    static CreateVP* singleton();
    // Every list empty, every string null, both flags false.
    void clear();
    // Defines ::utl::minitar::new and the commands of the table in the
    // current interpreter.
    static void createCommands();
    // clear(), then `path` sourced in the script reader (sandbox/Sandbox.h:
    // a process of bounded memory and time, a safe interpreter with the
    // commands, `source` of files it checks, and the standard output), each
    // call of a command run here in a safe child interpreter of the current
    // one that holds them; the child is deleted afterwards. Throws what the
    // description raised (the Tcl error's text), or the bound it passed
    // ("Cannot run the description PATH: its evaluation took longer than
    // 10 s").
    static void runDescription(const String& path);

    // What startDescription hands back on the main thread: the error (the
    // text runDescription would throw; "" when the description ran to its
    // end) and the state it collected (null on error).
    using Finished = std::function<void(const std::string& error, std::unique_ptr<CreateVP> state)>;
    // The same run as runDescription's, started aside: the reader is waited
    // for on a thread of its own (see Threads above; four run at once, the
    // others wait their turn in order) and `finished` is
    // called on this (the main) thread from its event loop when the run
    // ends, once. The commands' calls run here, each in the description's
    // own child interpreter and state and with dontActuallyGenerate as it
    // was at the start, while the event loop serves events;
    // what the description prints reaches standard output as it comes.
    // Never waits. Not after endDescriptions.
    static void startDescription(const String& path, Finished finished);
    // How many descriptions started aside have not finished.
    static int getDescriptionsAside();
    // Ends the descriptions read aside (their readers killed, their threads
    // joined; `finished` is not called): at exit. Main thread.
    static void endDescriptions();

    // While true (a scope binds it), `generate` only records its path.
    static _jyx_telva_utl::LocalVariable<bool> dontActuallyGenerate;

    // The executable the state packages: the recorded one (use-top false),
    // else the executable of the top of the project (for Windows its VP
    // executable), expanded by the project; null when any link is missing.
    // The project is asked in the main interpreter.
    String getExecutable() const;
    // Packages the state (Generation.cc).
    void doGenerate();
    // Adds the simulation executable to the packer `packer` (Generation.cc).
    void generateExecutableCommands(const String& packer);

    // ---- The collected state ------------------------------------------------

    TclObject copyFiles;    // {source target variable}
    TclObject directories;  // {source target variable}
    TclObject mkdirs;       // {target variable}
    TclObject environment;  // {action variable ?value?}
    String workingDirectory;
    JoinedText libraryPath{':'};
    String parametersFile;
    String defaultBehavior;
    String executable;
    JoinedText commandLine{' '};
    String projectName;
    String topName;
    bool useTop;
    bool forWindows;
    String resultPath;

    // ---- What the last generation found ------------------------------------
    // Why the last package written carries no simulation although its
    // description packages a project's top ("the top "top" names no design
    // of the project counter, whose designs are {$PRJDIR/designs/top.cpp}"):
    // the generation goes on without one; null when it carries one, or
    // packages no top. clear() resets it.
    String withoutSimulation;

  private:
    CreateVP();
};

namespace impl {
// Evaluates the command list in the current interpreter; a failure throws
// the error's text as the lines of an Exception (empty lines dropped), so
// that errors passed through several Tcl levels stay clean.
_jyx_telva_tcl::utl::TclObject evalLines_ex(const _jyx_telva_tcl::utl::TclObject& command);
// Throws the text's non-empty lines as one Exception ("Tcl error" for none).
[[noreturn]] void throwLines(const char* text);

// Binds the current interpreter to the main one (the top of the chain of
// parents) for a scope: the workspace, the projects, the script library's
// procedures and the process environment (its ::env) are that
// interpreter's, not a description's child's.
class MainInterpreter {
  public:
    MainInterpreter();

  private:
    _jyx_telva_utl::Local<Tcl_Interp*> binding;
};
}  // namespace impl

}  // namespace createvp
}  // namespace _jyx_telva_v2

#endif  // CREATEVP_CREATEVP_H
