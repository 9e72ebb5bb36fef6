// Evaluation, results, variables, the environment hooks and commands
// registered from C++.
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "object/Finalizer.h"
#include "support/TclTestSupport.h"
#include "utl/Env.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"

namespace tcl_test {
namespace {

using _jyx_telva_tcl::utl::currentInterp;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::Local;

// Tests run scripts through the inherited helpers and count command records with recorded();
// TclReportTest below builds on the same fixture.
class TclEvalTest : public TclTest {
  protected:
    // The number of records of created commands for `which`.
    static size_t recorded(Tcl_Interp* which) {
        // The records of all interpreters are held together, so entries are filtered by
        // interpreter; each match adds a bool that counts as 1.
        size_t n = 0;
        for (const auto& entry : TclObject::getCreatedCommands()) n += entry.second == which;
        return n;
    }
};

// Each << appends one list element, so a word with spaces or brackets stays a single word: {"set",
// "x", "a b"} becomes the command set x {a b}.
TclObject words(std::initializer_list<const char*> list) {
    TclObject command;
    for (const char* w : list) command << w;
    return command;
}

TEST_F(TclEvalTest, WordListsRunWithoutSubstitution) {
    EXPECT_EQ(text(words({"set", "x", "a b"}).eval()), "a b");
    EXPECT_EQ(run("set x"), "a b");
    // The brackets and the dollar sign are stored literally, because the words of a list are
    // passed on as they are.
    EXPECT_EQ(text(words({"set", "y", "[expr 1+1] $x"}).eval()), "[expr 1+1] $x");
    // Substitution does happen when the command run is itself eval, which parses its argument as a
    // script: 1+1 is computed and z becomes 2.
    EXPECT_EQ(text(words({"eval", "set z [expr {1+1}]"}).eval()), "2");
    EXPECT_EQ(run("set z"), "2");
}

TEST_F(TclEvalTest, FailuresGiveNullAndLeaveTheMessage) {
    EXPECT_TRUE(words({"error", "boom"}).eval().isNull());
    EXPECT_EQ(result(), "boom");
    // An unbalanced brace cannot be split into words, so nothing is run and the message left
    // behind is the one of the list parser.
    EXPECT_TRUE(TclObject("{a").eval().isNull());
    EXPECT_EQ(result(), "unmatched open brace in list");
    EXPECT_TRUE(TclObject().eval().isNull());
    try {
        // eval_ex throws where eval gives null. The exception's text is the Tcl result with a
        // newline added at its end.
        words({"error", "two\nlines"}).eval_ex();
        FAIL() << "no exception";
    } catch (Exception* e) {
        EXPECT_EQ(e->toString(), "two\nlines\n");
    }
    EXPECT_EQ(text(words({"list", "ok"}).eval_ex()), "ok");
}

TEST_F(TclEvalTest, EvalStringGivesTheResultEitherWay) {
    // Success and failure both come back as the result text, so a caller cannot tell them apart by
    // this value alone; only a null script gives null.
    EXPECT_EQ(text(TclObject::evalString("set q [expr {3*4}]")), "12");
    EXPECT_EQ(text(TclObject::evalString("error failed")), "failed");
    EXPECT_TRUE(TclObject::evalString(nullptr).isNull());
    // Global level even when called from inside a procedure.
    TclObject::createCommand("globalEval", [](const TclObject&) {
        return TclObject::evalString("set level [info level]");
    });
    // Inside p a script run at the procedure's own level would see level 1; the expected 0 shows
    // that evalString leaves the procedure's frame.
    EXPECT_EQ(run("proc p {} { globalEval }; p"), "0");
}

TEST_F(TclEvalTest, Results) {
    EXPECT_EQ(TclObject::normalReturn(TclObject("fine")), TCL_OK);
    EXPECT_EQ(result(), "fine");
    EXPECT_EQ(text(TclObject::getLastResult()), "fine");
    // A null value as the error leaves an empty result, replacing "fine", and the code is still
    // TCL_ERROR.
    EXPECT_EQ(TclObject::returnTclError(TclObject()), TCL_ERROR);
    EXPECT_EQ(result(), "");
    TclObject::setLastResult(TclObject("x"));
    EXPECT_EQ(TclObject::returnVoidOK(), TCL_OK);
    EXPECT_EQ(result(), "");
    try {
        Exception::throwException("first");
    } catch (Exception* e) {
        // Turns a caught exception into the pair Tcl expects: the text as the result and TCL_ERROR
        // as the code.
        EXPECT_EQ(TclObject::returnExceptionAsTclError(e), TCL_ERROR);
    }
    EXPECT_EQ(result(), "first\n");
    try {
        // Builds its exception from the current result. That is already "first\n", and toString
        // adds another newline, which makes the two expected below.
        TclObject::throwTclError();
        FAIL() << "no exception";
    } catch (Exception* e) {
        EXPECT_EQ(e->toString(), "first\n\n");
    }
    _jyx_telva_tcl::setTclResultVolatile(interp, "volatile");
    EXPECT_EQ(result(), "volatile");
    _jyx_telva_tcl::setTclResultStatic(interp, "static");
    EXPECT_EQ(result(), "static");
}

TEST_F(TclEvalTest, WithoutAnInterpreterEverythingIsANoOp) {
    // The binding is undone when the scope ends, so the fixture's interpreter is current again
    // before TearDown.
    Local<Tcl_Interp*> none(currentInterp, nullptr);
    EXPECT_EQ(TclObject::getInterpreter(), nullptr);
    EXPECT_TRUE(words({"set", "a", "1"}).eval().isNull());
    EXPECT_TRUE(TclObject::getLastResult().isNull());
    EXPECT_EQ(TclObject::normalReturn(TclObject("x")), TCL_OK);
    // The return codes do not depend on an interpreter: callers still get TCL_OK or TCL_ERROR
    // although no result can be stored.
    EXPECT_EQ(TclObject::returnTclError(TclObject("x")), TCL_ERROR);
    TclObject("v").setValueToVariable("a");
    // Starts with a text so that the null found afterwards proves that the failed read overwrote
    // it.
    TclObject value("kept");
    value.getValueFromVariable("a");
    EXPECT_TRUE(value.isNull());
    EXPECT_EQ(TclObject::createCommand("c", [](const TclObject&) { return TclObject(); }), nullptr);
    try {
        TclObject::throwTclError();
    } catch (Exception* e) {
        EXPECT_EQ(e->toString(), "\n");
    }
}

TEST_F(TclEvalTest, GlobalVariablesAndArrayElements) {
    TclObject("v1").setValueToVariable("g");
    EXPECT_EQ(run("set g"), "v1");
    TclObject("e1").setValueToArrayElement("arr", "k");
    EXPECT_EQ(run("set arr(k)"), "e1");
    TclObject value;
    EXPECT_EQ(text(value.getValueFromVariable("g")), "v1");
    EXPECT_EQ(text(value.getValueFromArrayElement("arr", "k")), "e1");
    EXPECT_TRUE(value.getValueFromVariable("missing").isNull());
    // Storing the null value unsets the variable, and below the array element; it does not store
    // an empty string.
    TclObject().setValueToVariable("g");
    EXPECT_EQ(run("info exists g"), "0");
    TclObject().setValueToArrayElement("arr", "k");
    EXPECT_EQ(run("info exists arr(k)"), "0");
    run("set arr(a) 1; set arr(b) 2");
    // Removes the whole array, not just one element: a and b were both set just before.
    TclObject::unsetArray("arr");
    EXPECT_EQ(run("info exists arr"), "0");
    TclObject("x").setValueToVariable(nullptr);  // nothing

    // Global even when a procedure with a local of the same name is running.
    TclObject::createCommand("readGlobal", [](const TclObject&) {
        // Reads before it writes, so the returned value is the global one from before the change.
        TclObject v;
        v.getValueFromVariable("shadow");
        TclObject("set by C++").setValueToVariable("shadow");
        return v;
    });
    run("set shadow global");
    // The list holds what the command read, then the procedure's local. It is still "local", so
    // neither the read nor the write touched the procedure's frame.
    EXPECT_EQ(run("proc q {} { set shadow local; list [readGlobal] $shadow }; q"), "global local");
    EXPECT_EQ(run("set shadow"), "set by C++");
}

TEST_F(TclEvalTest, EnvironmentChangesGoThroughTclsEnvArray) {
    const char* name = "V2_TCL_TEST_VARIABLE";
    ::unsetenv(name);
    _jyx_telva_utl::Env::setenv(name, "one two");
    EXPECT_STREQ(getenv(name), "one two");
    EXPECT_EQ(run("set ::env(V2_TCL_TEST_VARIABLE)"), "one two");

    // The variable exists with the value 0 before the removal, so any temporary change to it would
    // show if it were left behind.
    run("namespace eval ::Utilities { variable dontDisplayErrors 0 }");
    _jyx_telva_utl::Env::unsetenv(name);
    // The removal has to reach both views, the process environment and Tcl's env array.
    EXPECT_EQ(getenv(name), nullptr);
    EXPECT_EQ(run("info exists ::env(V2_TCL_TEST_VARIABLE)"), "0");
    EXPECT_EQ(run("set ::Utilities::dontDisplayErrors"), "0") << "the binding must be undone";

    TclObject::unsetenv(name);  // not set: no error
    // The opposite case: with no such variable beforehand, the call must not leave a new one
    // behind.
    run("unset ::Utilities::dontDisplayErrors");
    TclObject::unsetenv(name);
    EXPECT_EQ(run("info exists ::Utilities::dontDisplayErrors"), "0");

    // A null value sets the variable to an empty text; it does not remove it.
    TclObject::setenv(name, nullptr);
    EXPECT_STREQ(getenv(name), "");
    ::unsetenv(name);
}

// The hooks stay installed after the interpreter is gone; changes of the
// process environment must not be lost then.
TEST_F(TclEvalTest, EnvironmentHooksWorkWithoutAnInterpreter) {
    const char* name = "V2_TCL_TEST_NO_INTERP";
    // With no interpreter there is no env array to go through, so the hooks have to change the
    // process environment themselves.
    Local<Tcl_Interp*> none(currentInterp, nullptr);
    _jyx_telva_utl::Env::setenv(name, "still set");
    EXPECT_STREQ(getenv(name), "still set");
    _jyx_telva_utl::Env::unsetenv(name);
    EXPECT_EQ(getenv(name), nullptr);
}

TEST_F(TclEvalTest, InitInterpreterKeepsOneDefaultBinding) {
    Tcl_Interp* other = newInterpreter();
    // Replaces the default binding; the calls below check that repeating it is harmless and that
    // the first interpreter can be put back.
    TclObject::initInterpreter(other);
    EXPECT_EQ(TclObject::getInterpreter(), other);
    TclObject::initInterpreter(other);  // already held: nothing
    TclObject::initInterpreter(interp);
    EXPECT_EQ(TclObject::getInterpreter(), interp);
    {
        // A scoped binding now lies over the default one, so the next call has to deal with both.
        Local<Tcl_Interp*> bound(currentInterp, other);
        // The new default binding is made the innermost one.
        TclObject::initInterpreter(nullptr);
        EXPECT_EQ(TclObject::getInterpreter(), nullptr);
    }
    // When the scoped binding ends, the new default (none) stays in force; the interpreter that
    // was the default before must not reappear.
    EXPECT_EQ(TclObject::getInterpreter(), nullptr);
    // The fixture's interpreter is made current again before the other one is deleted.
    TclObject::initInterpreter(interp);
    Tcl_DeleteInterp(other);
}

TEST_F(TclEvalTest, CommandsReceiveTheirWordsAsAList) {
    std::vector<std::string> seen;
    Tcl_Interp* during = nullptr;
    bool preventing = false;
    // The function captures the test's locals by reference, which is fine as long as the command
    // is called only while this test runs.
    TclObject::createCommand("record", [&](const TclObject& args) {
        seen.push_back(text(args) + "|" + std::to_string(args.getElementCount()));
        // Interpreter and finalization hold are sampled during the call, because the hold is
        // expected to be gone once the command has returned, as checked below.
        during = TclObject::getInterpreter();
        preventing = _jyx_telva_object::Finalizer::getPreventFinalization().get();
        return TclObject();
    });
    EXPECT_EQ(run("record"), "");
    EXPECT_EQ(run("record a {b c}"), "");
    // The command's own name is not among the arguments: no words give an empty list (count 0),
    // while a {b c} counts as 2 elements.
    EXPECT_EQ(seen, (std::vector<std::string>{"|0", "a {b c}|2"}));
    EXPECT_EQ(during, interp);
    EXPECT_TRUE(preventing);
    EXPECT_FALSE(_jyx_telva_object::Finalizer::getPreventFinalization().get());

    // The extra value is placed in front as one element of its own, hence the braces round "extra
    // value" in the result.
    TclObject::createCommand(
        "withExtra", [](const TclObject& args) { return args; }, TclObject("extra value"));
    EXPECT_EQ(run("withExtra 1 2"), "{extra value} 1 2");
    // A null extra value is not the same as none: it still takes the first place, as an empty
    // element, and shifts the real arguments by one.
    TclObject::createCommand(
        "withNull", [](const TclObject& args) { return args; }, TclObject());
    EXPECT_EQ(run("withNull 1"), "{} 1");
    TclObject::createCommand("answer", [](const TclObject& args) {
        return TclObject(args.getElement(0).getInteger_ex() * 2);
    });
    EXPECT_EQ(run("answer 21"), "42");
}

TEST_F(TclEvalTest, ExceptionsBecomeTheTclError) {
    TclObject::createCommand("fails", [](const TclObject&) -> TclObject {
        Exception::throwException("first line\nsecond line");
    });
    // Called through Tcl_EvalEx so that the completion code can be checked along with the result.
    EXPECT_EQ(Tcl_EvalEx(interp, "fails", -1, 0), TCL_ERROR);
    EXPECT_EQ(result(), "first line\nsecond line\n");
    EXPECT_EQ(run("catch fails message; set message"), "first line\nsecond line\n");

    TclObject::createCommand("parses", [](const TclObject& args) {
        return TclObject(args.getElement(0).getInteger_ex());
    });
    // The exception here comes from getInteger_ex inside the command; it takes the same way to the
    // Tcl error as one thrown on purpose.
    EXPECT_EQ(Tcl_EvalEx(interp, "parses nope", -1, 0), TCL_ERROR);
    EXPECT_EQ(result(), "expected integer but got \"nope\"\n");

    // Other C++ exceptions cannot unwind through Tcl: they become errors too.
    TclObject::createCommand("throwsStd", [](const TclObject&) -> TclObject {
        throw std::runtime_error("standard failure");
    });
    EXPECT_EQ(Tcl_EvalEx(interp, "throwsStd", -1, 0), TCL_ERROR);
    // The text of a standard exception is used as it is, without the newline that the texts of
    // Exception end in.
    EXPECT_EQ(result(), "standard failure");
}

TEST_F(TclEvalTest, CommandRecordsFollowTheCommands) {
    Tcl_Command token =
        TclObject::createCommand("temp", [](const TclObject&) { return TclObject("t"); });
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(recorded(interp), 1u);
    // Deleting by token has to remove both the record and the Tcl command, so both are checked.
    TclObject::deleteCommand(token);
    EXPECT_EQ(recorded(interp), 0u);
    EXPECT_EQ(run("info commands temp"), "");
    TclObject::deleteCommand(nullptr);

    TclObject::createCommand("renamed", [](const TclObject&) { return TclObject(); });
    // Renaming to an empty name makes Tcl delete the command without going through deleteCommand;
    // the record must go all the same.
    run("rename renamed {}");
    EXPECT_EQ(recorded(interp), 0u);

    TclObject::createCommand("a1", [](const TclObject&) { return TclObject(); });
    TclObject::createCommand("a2", [](const TclObject&) { return TclObject(); });
    EXPECT_EQ(recorded(interp), 2u);
    TclObject::deleteAllCommands(interp);
    EXPECT_EQ(recorded(interp), 0u);
    // After C++ and Tcl have each removed their escapes, the pattern is a[12], which matches a1
    // and a2.
    EXPECT_EQ(run("info commands a\\[12\\]"), "");

    TclObject::createCommand("same", [](const TclObject&) { return TclObject(1); });
    TclObject::createCommand("same", [](const TclObject&) { return TclObject(2); });
    EXPECT_EQ(recorded(interp), 1u) << "the replaced command's record is dropped";
    EXPECT_EQ(run("same"), "2");

    // A null name registers nothing and gives a null token.
    EXPECT_EQ(TclObject::createCommand(nullptr, [](const TclObject&) { return TclObject(); }),
              nullptr);

    // The plain form is not recorded; deleteCommand finds it in the current
    // interpreter.
    Tcl_Command plain = TclObject::createCommand(
        "plain",
        [](ClientData, Tcl_Interp* i, int, Tcl_Obj* const*) {
            Tcl_SetObjResult(i, Tcl_NewStringObj("raw", -1));
            return TCL_OK;
        },
        nullptr, nullptr);
    EXPECT_EQ(run("plain"), "raw");
    // The one record left is that of "same"; "plain" has added none.
    EXPECT_EQ(recorded(interp), 1u);
    TclObject::deleteCommand(plain);
    EXPECT_EQ(run("info commands plain"), "");
}

TEST_F(TclEvalTest, DeletingTheInterpreterDropsItsRecords) {
    Tcl_Interp* other = newInterpreter();
    {
        // createCommand registers in the current interpreter, so the other one is bound for just
        // these two calls.
        Local<Tcl_Interp*> bind(currentInterp, other);
        TclObject::createCommand("x", [](const TclObject&) { return TclObject(); });
        TclObject::createCommand("y", [](const TclObject&) { return TclObject(); });
    }
    EXPECT_EQ(recorded(other), 2u);
    // Nothing deletes x and y by hand; the deletion of their interpreter alone must clear the
    // records, or they would keep a dangling interpreter pointer.
    Tcl_DeleteInterp(other);
    EXPECT_EQ(recorded(other), 0u);
}

TEST_F(TclEvalTest, Aliases) {
    Tcl_Interp* child = Tcl_CreateSlave(interp, "kid", 0);
    // The given words go between the target command and the caller's arguments: add 2 in the child
    // runs expr 40 + 2 in the parent, which is 42.
    TclObject::createAlias(child, "add", "expr", words({"40", "+"}));
    ASSERT_EQ(Tcl_EvalEx(child, "add 2", -1, 0), TCL_OK);
    EXPECT_STREQ(Tcl_GetStringResult(child), "42");
    TclObject::createAlias(interp, "self", "expr", TclObject());
    EXPECT_EQ(run("info commands self"), "") << "no alias into the current interpreter itself";
    TclObject::createAlias(child, nullptr, "expr", TclObject());
}

TEST_F(TclEvalTest, DoOneEventRunsAPendingEvent) {
    // The timer is due at once but only runs from the event loop, so the variable is not set until
    // doOneEvent.
    run("after 0 {set ::done yes}");
    TclObject::doOneEvent();
    EXPECT_EQ(run("set ::done"), "yes");
}

// A command may delete itself while it runs (one-shot callbacks do): its
// function and captures must survive until it returns.
TEST_F(TclEvalTest, ACommandThatDeletesItselfFinishesItsCall) {
    // The token is known only after createCommand returns, so the function cannot capture it by
    // value; being static, it can be used without a capture.
    static Tcl_Command token;
    // Long enough to exceed the usual in-place buffer of std::string, so a captured copy destroyed
    // too early would mean reading freed memory.
    std::string captured(100, 'x');
    token = TclObject::createCommand("oneShot", [captured](const TclObject&) {
        // Deletes first and uses the captured text afterwards; this order is the point of the
        // test.
        TclObject::deleteCommand(token);
        return TclObject(captured.c_str());
    });
    EXPECT_EQ(run("oneShot"), std::string(100, 'x'));
    EXPECT_EQ(run("info commands oneShot"), "");
    EXPECT_EQ(recorded(interp), 0u);

    // The same through Tcl's own deletion, which reaches the record without deleteCommand.
    TclObject::createCommand("renamesItself", [captured](const TclObject&) {
        TclObject::evalString("rename renamesItself {}");
        return TclObject(captured.c_str());
    });
    EXPECT_EQ(run("renamesItself"), std::string(100, 'x'));
    EXPECT_EQ(recorded(interp), 0u);
}

// The reports of failed evaluations and of values that cannot be lists go
// to standard output under a switch read once per process, so each case
// runs in a fresh process, with standard output sent to standard error for
// the check.
class TclReportTest : public TclEvalTest {
  protected:
    void SetUp() override {
        // In this style the child process starts the test program anew and runs up to the
        // statement, so a switch read once per process is read afresh.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        TclEvalTest::SetUp();
    }
    // Fails a command, evaluates a text that is no list and appends to one,
    // then writes "END" and exits.
    void failThings(const char* reportSwitch, bool quiet) {
        // Flushed before the redirection, so that text already waiting in the buffer does not end
        // up in the output being compared.
        fflush(stdout);
        // EXPECT_EXIT looks only at standard error, so standard output is pointed there.
        dup2(2, 1);
        if (reportSwitch != nullptr) {
            setenv("UTL_TCL_TCLOBJECT_REPORT_ERRORS", reportSwitch, 1);
        } else {
            unsetenv("UTL_TCL_TCLOBJECT_REPORT_ERRORS");
        }
        // Set in the interpreter, not in the environment: it silences the reports even while the
        // switch is on.
        if (quiet) run("namespace eval ::Utilities { variable dontDisplayErrors 1 }");
        words({"error", "boom"}).eval();
        TclObject("{unbalanced").eval();
        TclObject value("{x");
        value << "y";
        // Standard error is unbuffered and standard output is not, so END comes last only if the
        // reports have been flushed by now.
        fprintf(stderr, "END");
        fflush(nullptr);
        // Leaves without running exit handlers or static destructors, whose output would break the
        // exact comparison; buffers are therefore flushed just before.
        _exit(0);
    }
};

TEST_F(TclReportTest, ReportsWhenSwitchedOn) {
    // The whole output is compared. It holds two reports, for the failed command and for the
    // append to {x; evaluating {unbalanced is expected to print nothing of its own.
    EXPECT_EXIT(failThings("1", false), ::testing::ExitedWithCode(0),
                ::testing::Eq("\n\nWhile evaluating error boom\ntclEval ERROR:\nboom\n"
                              "\n\nCould not make list from Tcl object {x\nERROR:\n"
                              "unmatched open brace in list\nEND"));
}

TEST_F(TclReportTest, SilentWhenErrorsAreNotToBeDisplayed) {
    EXPECT_EXIT(failThings("1", true), ::testing::ExitedWithCode(0), ::testing::Eq("END"));
}

TEST_F(TclReportTest, SilentUnlessTheSwitchIsExactlyOne) {
    // A value other than "1" and a missing variable both count as off, so only END is written.
    EXPECT_EXIT(failThings("2", false), ::testing::ExitedWithCode(0), ::testing::Eq("END"));
    EXPECT_EXIT(failThings(nullptr, false), ::testing::ExitedWithCode(0), ::testing::Eq("END"));
}

}  // namespace
}  // namespace tcl_test
