// Child interpreters: creation safe and full, attaching, evaluation of
// scripts and word lists, exposing hidden commands, and deletion.
#include "object/Finalizer.h"
#include "object/Object.h"
#include "support/TclTestSupport.h"
#include "tcl/Interpreter.h"
#include "utl/Exception.h"

namespace tcl_test {
namespace {

using _jyx_telva_object::Finalizer;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::Interpreter;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

// Creates child interpreters under the test interpreter, runs commands in them and checks what
// comes back, both as the returned object and as the result left in the parent. In these tests
// eval reports a failure as a null object with the message in the parent's result, while eval_ex
// throws that message with a newline added. Children are held by ObjRef locals, which are gone
// before TearDown runs the finalizers.
class InterpreterTest : public TclTest {
  protected:
    void TearDown() override {
        // Must precede the base TearDown: finalizing an object made with CREATE deletes its child,
        // which needs the parent still in place. A failed ASSERT returns at once, so the base
        // TearDown is then skipped.
        ASSERT_TRUE(Finalizer::run());
        TclTest::TearDown();
    }
    bool childExists(const char* path) {
        TclObject command;
        command << "interp"
                << "exists" << path;
        return command.eval().getBoolean(false);
    }
    static TclObject words(std::initializer_list<const char*> list) {
        TclObject command;
        // Each string becomes one list element, so spaces and brackets inside it are not parsed as
        // Tcl.
        for (const char* w : list) command << w;
        return command;
    }
};

TEST_F(InterpreterTest, UnnamedSafeAndFullChildren) {
    ObjRef<Interpreter> safe(new Interpreter(Interpreter::SAFE));
    ObjRef<Interpreter> full(new Interpreter(Interpreter::FULL));
    EXPECT_FALSE(safe->getInterpreterPath().isEmpty());
    EXPECT_NE(safe->getInterpreterPath(), full->getInterpreterPath());
    // Tcl_IsSafe answers 0 for a null interpreter, so without these two checks a missing full
    // child would pass as "not safe".
    ASSERT_NE(safe->getTclInterp(), nullptr);
    ASSERT_NE(full->getTclInterp(), nullptr);
    EXPECT_TRUE(Tcl_IsSafe(safe->getTclInterp()));
    EXPECT_FALSE(Tcl_IsSafe(full->getTclInterp()));
    // A full child has Tcl's library: its procedures can be loaded.
    EXPECT_EQ(text(full->eval(String("info exists ::tcl_library"))), "1");
}

TEST_F(InterpreterTest, NamedChildrenAndPathsThatLookLikeOptions) {
    // Tcl's interp create takes a leading dash for a switch unless "--" comes first, so this name
    // checks that the path is passed as a path.
    ObjRef<Interpreter> dash(new Interpreter(Interpreter::CREATE, Interpreter::FULL, "-child"));
    EXPECT_EQ(dash->getInterpreterPath(), "-child");
    ASSERT_NE(dash->getTclInterp(), nullptr);
    EXPECT_TRUE(childExists("-child"));
    // The static form returns the path instead of an object, so the child is looked up through its
    // parent.
    EXPECT_EQ(Interpreter::createInterpreter(String("-safeone"), Interpreter::SAFE), "-safeone");
    EXPECT_TRUE(Tcl_IsSafe(Tcl_GetSlave(interp, "-safeone")));
    try {
        new Interpreter(Interpreter::CREATE, Interpreter::FULL, "-child");
        FAIL() << "no exception";
    } catch (Exception* e) {
        EXPECT_EQ(e->toString(), "interpreter named \"-child\" already exists, cannot create\n");
    }
}

TEST_F(InterpreterTest, ScriptsRunThroughInterpEval) {
    ObjRef<Interpreter> child(new Interpreter(Interpreter::CREATE, Interpreter::FULL, "c"));
    // A String is parsed as a script inside the child: the brackets are substituted there, and v
    // is still set for the next call.
    EXPECT_EQ(text(child->eval(String("set v [expr {6*7}]"))), "42");
    EXPECT_EQ(text(child->eval_ex(String("set v"))), "42");
    EXPECT_TRUE(child->eval(String("error nope")).isNull());
    try {
        child->eval_ex(String("error {in child}"));
        FAIL() << "no exception";
    } catch (Exception* e) {
        EXPECT_EQ(e->toString(), "in child\n");
    }
}

TEST_F(InterpreterTest, WordListsRunInTheChildAndItsResultReachesTheParent) {
    ObjRef<Interpreter> child(new Interpreter(Interpreter::CREATE, Interpreter::SAFE, "s"));
    run("set where parent");
    // A word list is one command whose words are already final, so the bracketed text arrives
    // unchanged. The parent's variable of the same name keeps its own value.
    EXPECT_EQ(text(child->eval(words({"set", "where", "child [not substituted]"}))),
              "child [not substituted]");
    EXPECT_EQ(run("set where"), "parent");
    EXPECT_EQ(TclObject::getInterpreter(), interp) << "the binding ends with the call";

    // Hidden by the safe base until exposed.
    EXPECT_TRUE(child->eval(words({"pwd"})).isNull());
    EXPECT_EQ(result(), "invalid command name \"pwd\"");
    // A null second name exposes the command under its own name; with "where" below, only the new
    // name works and pwd stays unknown.
    child->expose("pwd", nullptr);
    std::string cwd = text(child->eval_ex(words({"pwd"})));
    EXPECT_EQ(cwd, run("pwd"));

    ObjRef<Interpreter> other(new Interpreter(Interpreter::SAFE));
    other->expose("pwd", "where");
    EXPECT_EQ(text(other->eval_ex(words({"where"}))), cwd);
    EXPECT_EQ(result(), cwd);
    EXPECT_TRUE(other->eval(words({"pwd"})).isNull());
}

TEST_F(InterpreterTest, MissingChildren) {
    // Attaching to a path that does not exist does not throw; the failure shows only when the
    // object is used.
    ObjRef<Interpreter> none(new Interpreter(Interpreter::ATTACH, Interpreter::FULL, "ghost"));
    EXPECT_EQ(none->getTclInterp(), nullptr);
    EXPECT_TRUE(none->eval(words({"set", "a", "1"})).isNull());
    EXPECT_EQ(result(), "Interpreter ghost not found");
    try {
        none->eval_ex(words({"set", "a", "1"}));
        FAIL() << "no exception";
    } catch (Exception* e) {
        EXPECT_EQ(e->toString(), "Interpreter ghost not found\n");
    }
    none->expose("pwd", nullptr);  // nothing
}

// A child deleted behind the object's back is seen as missing; finalizing
// the object then neither touches nor deletes anything.
TEST_F(InterpreterTest, ChildDeletedByAScript) {
    ObjRef<Interpreter> child(new Interpreter(Interpreter::CREATE, Interpreter::FULL, "gone"));
    run("interp delete gone");
    EXPECT_EQ(child->getTclInterp(), nullptr);
    EXPECT_TRUE(child->eval(words({"set", "a", "1"})).isNull());
    EXPECT_EQ(result(), "Interpreter gone not found");
    child = nullptr;
    EXPECT_TRUE(Finalizer::run());
}

TEST_F(InterpreterTest, FinalizingDeletesOnlyACreatedChild) {
    ObjRef<Interpreter> created(new Interpreter(Interpreter::CREATE, Interpreter::FULL, "mine"));
    // Made by a script, so the object below only attaches to it and finalizing must leave it
    // alone.
    run("interp create theirs");
    ObjRef<Interpreter> attached(new Interpreter(Interpreter::ATTACH, Interpreter::FULL, "theirs"));
    ASSERT_NE(attached->getTclInterp(), nullptr);
    EXPECT_EQ(text(attached->eval(words({"set", "x", "1"}))), "1");
    created = nullptr;
    attached = nullptr;
    ASSERT_TRUE(Finalizer::run());
    EXPECT_FALSE(childExists("mine"));
    EXPECT_TRUE(childExists("theirs"));
}

}  // namespace
}  // namespace tcl_test
