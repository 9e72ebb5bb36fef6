// The packer as Tcl sees it: `::utl::minitar::new` makes a packer object (a
// Minitar, MinitarStream.h) and returns its name, which is itself a Tcl
// command whose subcommands collect what a package carries and finally
// generate the executable through the package linker.
//
//   ::utl::minitar::new                -> ::utl::minitar::minitar_object_N
//   OBJECT files LOCATION PATH         a root (PATH followed through links)
//   OBJECT files_optional LOCATION PATH   the same when PATH exists
//   OBJECT link LOCATION PATH          a root kept as a link when it is one
//   OBJECT env KEY VALUE               an environment setting ("=KEY": only
//                                      when KEY is not set where it runs)
//   OBJECT ignore_deps NAME...         library base names never packed
//   OBJECT deps FILE                   FILE's shared libraries are packed
//   OBJECT run LOCATION                the program the package runs
//   OBJECT cmdline WORD...             its arguments
//   OBJECT default_behavior WORD       RUN_VP, INSTALL_VP_FILES,
//                                      DO_EVERYTHING or FORCE_INSTALL
//   OBJECT cd LOCATION                 its working directory
//   OBJECT set_generate_target WORD    "" x86 gnu | x86_64 | cl microsoft
//                                      msvc wine32 (letter case ignored)
//   OBJECT generate FILE ?CLIENTLIB?   writes the executable FILE
//   OBJECT delete                      destroys the object and its command
//
// Errors (the call's Tcl error): "Command not specified", "Object not
// found", "Syntax: WORD" and the subcommand's arguments, "Trailing
// arguments", "Unknown generate target", "Unknown subcommand \"WORD\"",
// "Compilation failed" (the linker failed or stopped reading; its own
// message went to standard output), "Cannot write the package FILE: it is
// a directory" and "Cannot write the package FILE: its directory DIR takes
// no new file (REASON)" (before anything is written), and those of writing
// the package.
//
// The command line of `cmdline` is its words, each between double quotes
// with every `"` and `\` in it preceded by a `\`, one blank between words;
// the client library splits it by the same rule, so every word arrives as
// it was given.
//
// `generate` writes the runner first (a copy of the object without files,
// default behaviour RUN_VP) into a temporary executable, then the package:
// a copy of the object with the runner added as $VPROOT/run.exe,
// $VPROOT/vp_analysis.exe (not for the wine target) and
// $VPROOT/prepare_analysis_database.exe. The object itself is not changed;
// the temporary runner is removed whatever happens. The package linker is
// "telva_link_assembly_input FLAG OUTPUT CLIENTLIB", found through PATH and
// started without a shell (the words are its arguments as they are); it
// reads the package source on its standard input, and its output and
// errors go to this program's standard output. When writing the package fails for another reason
// than the linker stopping, the linker is told to stop (SIGTERM) and its partial output is removed
// by it.
//
// Objects live in a process-wide map until their `delete`; names are never
// reused within a process. Main thread only; every subcommand runs Tcl (the
// debug stream, `rename`) and may re-enter.
#ifndef CREATEVP_MINITAR_MINITARCOMMANDS_H
#define CREATEVP_MINITAR_MINITARCOMMANDS_H

#include <string>
#include <vector>

#include "createvp/minitar/MinitarStream.h"
#include "tcl/TclObject.h"
#include "utl/AssemblyOutputStream.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
namespace minitar {
namespace tcl {

class MinitarCommands {
  public:
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    // The subcommands, in the order of the table of the file comment.
    enum CommandID : int {
        FILES = 0,
        FILES_OPTIONAL,
        LINK,
        ENV,
        IGNORE_DEPS,
        DEPS,
        RUN,
        CMDLINE,
        DEFAULT_BEHAVIOR,
        CD,
        SET_GENERATE_TARGET,
        GENERATE,
        DELETE,
        UNKNOWN,
    };
    enum ObjectAction : int { FIND = 0, CREATE = 1, DELETE_OBJECT = 2 };

    // The client library the linker is given when `generate` names none.
    static const char kClientLibrary[];
    // The prefix of object names.
    static const char kObjectPrefix[];

    // Registers ::utl::minitar::new in the current interpreter.
    static void init();
    // ::utl::minitar::new: ignores its arguments, makes the next object
    // (::utl::minitar::minitar_object_N, the first of a process N = 0),
    // registers its command and returns its name.
    static TclObject new_object(const TclObject& arguments);
    // An object's command; `words` are the object's name and the call's
    // arguments. The empty result on success.
    static TclObject object_command(const TclObject& words);

    // FIND: the object of `name` or null; CREATE: a new object under `name`
    // (replacing none: an existing one is returned); DELETE_OBJECT: destroys
    // it and answers null (nothing when absent).
    static Minitar* doOnObject(const String& name, ObjectAction action);
    // The subcommand of a word (UNKNOWN for none).
    static CommandID getCommandID(const char* word);
    // The target of a word (see the file comment); throws "Unknown generate
    // target".
    static AssemblyOutputStream::AssemblyType chooseGenerateTarget_ex(const char* word);
    // Writes `package` (with or without roots) through the package linker
    // into `output`; throws "Compilation failed" when the linker fails.
    static void doGenerate(Minitar& package, const String& output, const String& clientLibrary,
                           bool withRoots);
    // The `generate` subcommand on an object: first checkOutput, with the
    // output's directory made.
    static void generate(Minitar& object, const String& output, const String& clientLibrary);
    // Throws "Cannot write the package OUTPUT: REASON" unless a package can
    // be written there: OUTPUT is no directory and, with `probe`, its
    // directory takes a new file (one is made and removed again; a missing
    // directory is no problem without `probe`).
    static void checkOutput(const String& output, bool probe);
    // The command line of `cmdline` (file comment) from its words.
    static std::string joinCommandLine(const std::vector<std::string>& words);
    // Number of objects in the map (for tests).
    static size_t getObjectCount();
};

}  // namespace tcl
}  // namespace minitar
}  // namespace _jyx_telva_utl

#endif  // CREATEVP_MINITAR_MINITARCOMMANDS_H
