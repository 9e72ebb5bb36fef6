// Test entry of the start-up: runs the loader chain the way the program's
// entry does (call_Tk_Main with the application-initialisation procedure of
// the most derived level), with one more level on top that adds test-only
// commands.
//
//   v2_startup_entry [options] [script [argument ...]]
//
// Options (taken off the command line before it is handed on):
//   -tcl                    Tcl only: call_Tcl_Main with the Tcl level
//   -app NAME               the application name handed to the library
//   -slave                  slave mode
//   -wait-forever           keep running in `run` when Tk is absent
//   -pure-tcl               V2_IS_PURE_TCL=1
//   -ignore-argv            hand Tk / Tcl only the program name
//   -ignore-default-script  name no Tcl start-up file
//
// The test level reads the environment:
//   V2_STARTUP_TEST_REQUIRE   a package its preLoad requires
//   V2_STARTUP_TEST_FAIL      "postload": its postLoad throws
//   V2_STARTUP_TEST_SCRIPT    a script its postLoad evaluates last (before
//                             `run`, so it can arm timers for a waiting run)
//
// Test commands:
//   test::collector           {delay scheduled running halted} of the
//                             finalization timer
//   test::garbage ?n?         makes n objects nobody holds (queued for
//                             finalization); default 1
//   test::finalized           how many of them have been finalized
//   test::held script         evaluates the script at global level with
//                             finalization held off (as every command of
//                             the program does)
//   test::finalizationHeld    1 while a hold is open, else 0
//   test::shellArgv           Shell::argv as a list (Shell::argc words)
#include <cstdlib>
#include <cstring>
#include <vector>

#include "loader/Loader.h"
#include "loader/UiLoader.h"
#include "object/Finalizer.h"
#include "object/Object.h"
#include "shell/Shell.h"
#include "tcl/QueueCollector.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"

namespace {

using _jyx_telva_tcl::utl::Initializer;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_tcl::utl::impl::QueueCollector;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::Local;
using _jyx_telva_utl::String;

int finalizedProbes = 0;

// An object nobody holds: the next finalization pass destroys it.
class Probe : public _jyx_telva_object::DefaultObject {
  public:
    ~Probe() override { ++finalizedProbes; }
};

void createTestCommands() {
    TclObject::createCommand("test::collector", [](const TclObject&) {
        QueueCollector* collector = QueueCollector::singleton();
        TclObject state;
        state.makeEmptyList();
        state << collector->getDelay() << collector->isScheduled() << collector->isRunning()
              << collector->isHalted();
        return state;
    });
    TclObject::createCommand("test::garbage", [](const TclObject& arguments) {
        int count = arguments.getElementCount() > 0 ? arguments.getElement(0).getInteger_ex() : 1;
        for (int i = 0; i < count; ++i) new Probe();
        return TclObject();
    });
    TclObject::createCommand("test::finalized",
                             [](const TclObject&) { return TclObject(finalizedProbes); });
    TclObject::createCommand("test::held", [](const TclObject& arguments) {
        if (arguments.getElementCount() != 1) Exception::throwException("usage: test::held script");
        TclObject command;
        command << "uplevel"
                << "#0" << arguments.getElement(0);
        return command.eval_ex();
    });
    // Registered raw: the wrapper of createCommand would itself hold
    // finalization off while it answers.
    TclObject::createCommand(
        "test::finalizationHeld",
        [](ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
            bool held = _jyx_telva_object::Finalizer::getPreventFinalization().get();
            Tcl_SetObjResult(interp, Tcl_NewBooleanObj(held));
            return TCL_OK;
        },
        nullptr, nullptr);
    TclObject::createCommand("test::shellArgv", [](const TclObject&) {
        TclObject words;
        words.makeEmptyList();
        char** argv = _jyx_telva_shell::Shell::argv.get();
        for (int i = 0; argv != nullptr && i < _jyx_telva_shell::Shell::argc.get(); ++i) {
            words << argv[i];
        }
        return words;
    });
}

// The test level on top of `Base`.
template <class Base>
class TestLevel : public Base {
  public:
    void preLoad() override {
        Base::preLoad();
        const char* package = getenv("V2_STARTUP_TEST_REQUIRE");
        if (package != nullptr && *package != '\0') Base::requireTclPackage(package);
    }

    void postLoad() override {
        Base::postLoad();
        createTestCommands();
        const char* fail = getenv("V2_STARTUP_TEST_FAIL");
        if (fail != nullptr && strcmp(fail, "postload") == 0) {
            Exception::throwException("The test level failed in postLoad as asked.");
        }
        const char* script = getenv("V2_STARTUP_TEST_SCRIPT");
        if (script != nullptr && *script != '\0') {
            TclObject command;
            command << "eval" << script;
            command.eval_ex();
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    bool tclOnly = false, slave = false, waitForever = false, pureTcl = false;
    bool ignoreArgv = false, ignoreDefaultScript = false;
    String application;
    std::vector<char*> passed{argv[0]};
    int i = 1;
    for (; i < argc; ++i) {
        const char* option = argv[i];
        if (strcmp(option, "-tcl") == 0) {
            tclOnly = true;
        } else if (strcmp(option, "-app") == 0 && i + 1 < argc) {
            application = argv[++i];
        } else if (strcmp(option, "-slave") == 0) {
            slave = true;
        } else if (strcmp(option, "-wait-forever") == 0) {
            waitForever = true;
        } else if (strcmp(option, "-pure-tcl") == 0) {
            pureTcl = true;
        } else if (strcmp(option, "-ignore-argv") == 0) {
            ignoreArgv = true;
        } else if (strcmp(option, "-ignore-default-script") == 0) {
            ignoreDefaultScript = true;
        } else {
            break;
        }
    }
    for (; i < argc; ++i) passed.push_back(argv[i]);
    int count = int(passed.size());
    passed.push_back(nullptr);

    using TclLevel = _jyx_telva_tcl::loader::Loader;
    using UiLevel = _jyx_telva_tcl::ui::loader::Loader;
    Local<String> name(Initializer::currentApplicationName, application);
    Local<bool> slaveMode(Initializer::createSlaveIpc, slave);
    Local<bool> wait(Initializer::waitForever, waitForever);
    Local<bool> pure(Initializer::isPureTcl, pureTcl);
    Local<bool> noArgv(TclLevel::ignoreArgv, ignoreArgv);
    Local<bool> noScript(TclLevel::ignoreDefaultScript, ignoreDefaultScript);
    if (tclOnly) {
        return TclLevel::call_Tcl_Main(count, passed.data(),
                                       TclLevel::Local_Tcl_AppInit<TestLevel<TclLevel>>);
    }
    return UiLevel::call_Tk_Main(count, passed.data(),
                                 UiLevel::Local_Tcl_AppInit<TestLevel<UiLevel>>);
}
