/*
 * Carries start-up from the main function through the Tcl level of the loader chain. A main
 * wrapper binds the command line and enters Tcl, which calls back the application-initialisation
 * procedure; that runs doLoad and, through the base class, the overridden preLoad. The package
 * helpers work on the current interpreter and throw with its result as the detail. runLevel turns
 * such an exception into a Tcl error, which Local_Tcl_AppInit prints before ending the process.
 */
#include "loader/Loader.h"

#include <cstdlib>
#include <cstring>

#include "shell/Shell.h"
#include "tcl/TclObject.h"
#include "utl/Env.h"
#include "utl/Exception.h"
#include "utl/OutputStream.h"
#include "utl/ProductVersion.h"
#include "utl/ShellUtilities.h"
#include "utl/StringBuffer.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_tcl {
namespace loader {

using _jyx_telva_shell::Shell;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
using utl::TclObject;

LocalVariable<bool> Loader::ignoreArgv(false);
LocalVariable<bool> Loader::ignoreDefaultScript(false);

namespace {

// Throws "<what> <name>\n<interpreter result>".
[[noreturn]] void throwPackageError(const char* what, const char* name, Tcl_Interp* interp) {
    StringBuffer message(80, true);
    message << what << name << "\n" << (interp != nullptr ? Tcl_GetStringResult(interp) : "");
    Exception::throwException(message);
}

// The base doLoad makes the interpreter current before preLoad runs, so the package helpers work
// from then until the interpreter is forgotten.
Tcl_Interp* currentInterpreter() {
    Tcl_Interp* interp = TclObject::getInterpreter();
    if (interp == nullptr) Exception::throwException("No Tcl interpreter to load packages into");
    return interp;
}

}  // namespace

// ---- Main-function wrappers ---------------------------------------------------------

Loader::MainArguments::MainArguments(int argc, char** argv)
    : argv0(Shell::argv0, argc > 0 ? argv[0] : nullptr),
      argv(Shell::argv, argv),
      argc(Shell::argc, argc),
      programOnly{argc > 0 ? argv[0] : nullptr, nullptr} {
    // Here argv and argc are the parameters, hiding the members of the same names. With three
    // words and ignoreArgv set, Tcl gets a count of 1, while Shell::argc stays 3 and ::libc_argv
    // still receives all three.
    if (ignoreArgv.get()) {
        count = argc > 0 ? 1 : 0;
        vector = programOnly;
    } else {
        count = argc;
        vector = argv;
    }
    // Tcl's init.tcl adds the directories in TCLLIBPATH to auto_path, so it must be gone before an
    // interpreter initialises.
    _jyx_telva_utl::Env::unsetenv("TCLLIBPATH");
    // Before the first interpreter: Tcl's subsystems start here.
    Tcl_FindExecutable(argc > 0 ? argv[0] : nullptr);
}

int Loader::call_Tcl_Main(int argc, char** argv, int (*appInit)(Tcl_Interp*)) {
    // Must outlive Tcl_Main: the vector passed on may point into this object.
    MainArguments arguments(argc, argv);
    Tcl_Main(arguments.count, arguments.vector, appInit);
    return 0;
}

int Loader::runLevel(Tcl_Interp* interp, Loader& level) {
    try {
        return level.doLoad(interp);
    } catch (Exception* e) {
        return TclObject::returnExceptionAsTclError(e);
    }
}

int Loader::Local_Tcl_AppInit(Tcl_Interp* interp, Loader& level) {
    int code = runLevel(interp, level);
    if (code == TCL_OK) return TCL_OK;
    // Tk's main function would print the message and then either wait in an
    // empty event loop or exit with status 0.
    // Without the stubs table (they failed to set up) nothing of Tcl can be
    // called.
    bool tcl = tclStubsPtr != nullptr;
    _jyx_telva_utl::OutputStream& err = _jyx_telva_utl::SystemIO::err();
    const char* message = tcl && interp != nullptr ? Tcl_GetStringResult(interp) : "";
    err << "application-specific initialization failed: " << message;
    size_t length = strlen(message);
    // An empty message still gets its line end; testing the length first keeps length - 1 from
    // wrapping around.
    if (length == 0 || message[length - 1] != '\n') err << "\n";
    err.flush();
    _jyx_telva_utl::OutputStream::flushall();
    if (tcl) Tcl_Exit(1);  // flushes Tcl's channels and runs the exit handlers
    exit(1);
}

// ---- The Tcl level ---------------------------------------------------------------------

int Loader::doLoad(Tcl_Interp* interp) {
    // The parentheses bypass the stubs macro, whose table is not filled until Tcl_InitStubs
    // succeeds.
    if (interp == nullptr) interp = (Tcl_CreateInterp)();
    if (Tcl_InitStubs(interp, "8.6", 0) == nullptr) {
        throwPackageError("Error initializing Tcl stubs for ", "Tcl", interp);
    }
    return Initializer::doLoad(interp);
}

void Loader::preLoad() {
    Initializer::preLoad();
    String library = packageDirectory("tcl8.4");
    String initScript = _jyx_telva_utl::ShellUtilities::chainPath(library, "init.tcl");
    if (Shell::doesFileExist(initScript)) {
        TclObject::setenv("TCL_LIBRARY", library);
        TclObject(library).setValueToVariable("tcl_library");
    }
    if (!ignoreDefaultScript.get()) {
        StringBuffer rcFile(80, true);
        rcFile.chainPathElement(getenv("TELVA_GENERIC_DIR"))
            .chainPathElement("tcl")
            .chainPathElement("run.tcl");
        TclObject(rcFile.makeString()).setValueToVariable("tcl_rcFileName");
    }
    // Starting from an empty list defines ::libc_argv even when Shell::argv is null.
    TclObject commandLine;
    commandLine.makeEmptyList();
    char** words = Shell::argv.get();
    for (int i = 0; words != nullptr && i < Shell::argc.get(); ++i) commandLine << words[i];
    commandLine.setValueToVariable("::libc_argv");
    // A new interpreter already provides the package Tcl, so loadTclPackage would find it present
    // and skip Tcl_Init. The library variables come first because Tcl_Init finds init.tcl through
    // them.
    loadBasicTclPackage("Tcl", Tcl_Init);
}

// postLoad calls this before sourcing the script library, whose scripts can therefore read both
// variables.
void Loader::initialize_version_info() {
    TclObject::setenv("THIS_PRODUCT_BUILD_INFO",
                      "Built January 15, 2013. Telva analysis and debugging front end, "
                      "version " V2_PRODUCT_VERSION ".");
    TclObject::setenv("THIS_PRODUCT_COPYRIGHT",
                      "Copyright (c) 2005-2013 Telva. All rights reserved.");
}

// ---- Packages ------------------------------------------------------------------------------

void Loader::loadTclPackage(const char* name, int (*init)(Tcl_Interp*)) {
    Tcl_Interp* interp = currentInterpreter();
    if (Tcl_PkgPresent(interp, name, nullptr, 0) != nullptr) return;
    // The failed presence test left its own error message as the result; clear it before init
    // runs.
    Tcl_ResetResult(interp);
    loadBasicTclPackage(name, init);
}

void Loader::loadBasicTclPackage(const char* name, int (*init)(Tcl_Interp*)) {
    Tcl_Interp* interp = currentInterpreter();
    if (init(interp) != TCL_OK) throwPackageError("Error initializing Tcl package ", name, interp);
    // Confirms that init really provided the package, in whatever version.
    requireTclPackage(name);
}

void Loader::requireTclPackage(const char* name) { requireTclPackage(name, nullptr); }

void Loader::requireTclPackage(const char* name, const char* version) {
    Tcl_Interp* interp = currentInterpreter();
    // The final 0 asks for a compatible version, not an exact one: "3.4" accepts 3.5 but refuses
    // 4.0.
    if (Tcl_PkgRequire(interp, name, version, 0) == nullptr) {
        throwPackageError("Error requiring Tcl package ", name, interp);
    }
}

// With V2_TOOLS_DIRECTORY as /opt/tools, "tcl8.4" gives /opt/tools/lib/tcl8.4; whether it exists
// is left to the caller.
String Loader::packageDirectory(const char* name) {
    StringBuffer directory(80, true);
    directory.chainPathElement(getenv("V2_TOOLS_DIRECTORY")).chainPathElement("lib");
    directory.chainPathElement(name);
    return directory;
}

}  // namespace loader
}  // namespace _jyx_telva_tcl
