// The design namespace of a run inside the debugger (package V2intro,
// systemc/DebuggerTracing.h) over the SystemC fixture: its design as its
// run-time described it (facts/SC), written by the design tool with the
// program's types database, and its memory read through the stand-ins of
// the debugger's commands over the harness's dumps (gdb_read_mem...). The
// trace requests of the simulated program's scripts mark what they name,
// and the table of marks the program is given holds gdb's addresses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "support/Programs.h"
#include "support/TempDir.h"
#include "systemc/DebuggerTracing.h"

namespace {

const debuggee::Facts& facts() { return debuggee::Facts::systemc(); }

// The expression must be spelled as the facts recorded it, "gDataModule->count" for example,
// because it is the key of the lookup and is not evaluated here.
uint32_t objectAddress(const char* expression) {
    return facts().one("object", expression).number("address");
}
// Takes the hierarchical name of an object in the design, such as "top.initiator.counter", where
// objectAddress takes a C++ expression.
uint32_t designAddress(const char* name) { return facts().one("design", name).number("address"); }

// The fixture's design database and types database, made once.
struct Files {
    testsupport::TempDir directory;
    std::string design;
    std::string types;

    // Runs the two tools in the order their files need: the import makes the types database that
    // the design tool then takes through --types. A failing tool throws with its error text, so no
    // test goes on with a half-made pair of files.
    Files() {
        const std::string description =
            facts().directory + "/" + facts().one("designfile", "design.txt").name();
        // The space in both names puts the quoting to the test: the shell commands need quote()
        // around the paths, and the Tcl scripts need braces.
        design = directory.path("sc fixture.dgn");
        types = directory.path("sc fixture.tdb");
        const testsupport::ProgramRun imported =
            testsupport::runProgram(std::string(V2_TYPES_DB_TOOL) + " import " + V2_SC_FIXTURE +
                                    " " + testsupport::quote(types));
        if (imported.status != 0) throw std::runtime_error("import failed: " + imported.err);
        const testsupport::ProgramRun written = testsupport::runProgram(
            std::string(V2_DESIGN_TOOL) + " write " + testsupport::quote(description) + " " +
            testsupport::quote(design) + " --types " + testsupport::quote(types));
        if (written.status != 0) throw std::runtime_error("write failed: " + written.err);
        // files() keeps its object to the end of the process without deleting it, so the
        // directory's destructor does not run for it and the removal has to be asked for here.
        directory.removeAtExit();
    }
};

// Made at the first call and shared by the tests that follow in this process. If the constructor
// throws, the static stays uninitialized and the next call runs the tools again.
const Files& files() {
    static const Files* made = new Files;
    return *made;
}

// Each test gets an interpreter of its own, so commands and variables do not carry over between
// tests; only the two database files are shared.
class DebuggerTracingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        interp = debuggee::newInterpreter();
        debuggee::loadStandIns(interp, facts().directory);
        // The installation's filters of the source index, as the debugger
        // side loads them with the namespace.
        const char* source = std::getenv("V2_TEST_SOURCE_DIR");
        // Has to come before the path is put together, since appending a null pointer to a string
        // is undefined. The assertion leaves SetUp, and gtest then skips the test body but still
        // runs TearDown.
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(eval(std::string("source {") + source + "/v2home/tcl/v2/types.tcl}"), "");
        ASSERT_EQ(V2intro_Init(interp), TCL_OK) << Tcl_GetStringResult(interp);
    }
    void TearDown() override {
        // The answer is dropped on purpose: the test may have closed the design already, or SetUp
        // may have stopped before the command existed, and eval gives an error back as text
        // instead of failing the test.
        eval("::v2::intro::close");
        debuggee::deleteInterpreter(interp);
    }

    // The script's result, or "error: " and its message.
    std::string eval(const std::string& script) {
        // Errors come back as ordinary text, so one EXPECT_EQ can check a result or a refusal. The
        // result is copied into a string because the next script run in the interpreter replaces
        // it.
        int status = Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL);
        std::string result = Tcl_GetStringResult(interp);
        return status == TCL_OK ? result : "error: " + result;
    }
    void open() {
        // A failed assertion here returns from open() only; the calling test runs on without a
        // design, and its own checks then fail too.
        ASSERT_EQ(eval("::v2::intro::open {" + files().design + "} {" + files().types + "}"), "");
    }
    // Spells one mark as the table prints it, with decimal numbers: address 4096, size 4, code 26
    // and flags 1 give "{4096 4 26 1}". A table of a single mark is just this text, so tests
    // compare it whole.
    static std::string entry(uint32_t address, uint32_t size, uint32_t code, uint32_t flags) {
        return "{" + std::to_string(address) + " " + std::to_string(size) + " " +
               std::to_string(code) + " " + std::to_string(flags) + "}";
    }
    // The entries of the table, as texts.
    std::vector<std::string> entries(const std::string& table) {
        std::vector<std::string> list;
        Tcl_Obj* object = Tcl_NewStringObj(table.c_str(), -1);
        // The elements belong to this object, so the reference is held until their texts are
        // copied into the list.
        Tcl_IncrRefCount(object);
        int count = 0;
        Tcl_Obj** elements = nullptr;
        if (Tcl_ListObjGetElements(interp, object, &count, &elements) == TCL_OK) {
            // Splitting the list strips the outer braces of each element; they are put back so
            // that the items compare equal to entry(). Text that is not a Tcl list gives an empty
            // vector.
            for (int i = 0; i < count; ++i)
                list.push_back(std::string("{") + Tcl_GetString(elements[i]) + "}");
        }
        Tcl_DecrRefCount(object);
        return list;
    }
    static bool has(const std::vector<std::string>& list, const std::string& item) {
        for (const std::string& one : list)
            if (one == item) return true;
        return false;
    }

    Tcl_Interp* interp = nullptr;
};

// The outer braces make the whole path one Tcl word, so a request can append it directly after the
// command name.
const char kCount[] = "{{a Design} {a data} {c count}}";
const char kTable[] = "{{a Design} {a data} {c table}}";

TEST_F(DebuggerTracingTest, EveryRequestNeedsAnOpenDesign) {
    for (const char* request :
         {"::v2::intro::trace {{a Design} {a data}} {}", "::v2::intro::untrace {{a Design}}",
          "::v2::intro::trace_bindings {{a Design}}", "::v2::intro::untrace_bindings {{a Design}}",
          "::v2::intro::untrace_all", "::v2::intro::untrace_all_bindings", "::v2::intro::layout"}) {
        EXPECT_EQ(eval(request), "error: No design is open for tracing") << request;
    }
    EXPECT_EQ(eval("::v2::intro::marks"), "");
    EXPECT_EQ(eval("::v2::intro::is_open"), "0");
    // No design is open here either, yet the answer is about the arguments: their number is
    // checked before the open design is.
    EXPECT_EQ(eval("::v2::intro::trace x"),
              "error: wrong # args: should be \"::v2::intro::trace descriptor range\"");
}

TEST_F(DebuggerTracingTest, AFileThatCannotBeReadLeavesTheOpenDesign) {
    open();
    ASSERT_EQ(eval(std::string("::v2::intro::trace ") + kCount + " {}"),
              entry(objectAddress("gDataModule->count"), 4, 26, 1));
    const std::string missing = files().directory.path("no such.dgn");
    std::string answer = eval("::v2::intro::open {" + missing + "} {" + files().types + "}");
    EXPECT_EQ(answer.rfind("error: ", 0), 0u) << answer;
    EXPECT_NE(answer.find("no such.dgn"), std::string::npos) << answer;
    // A types database that is not one.
    answer = eval("::v2::intro::open {" + files().design + "} {" + files().design + "}");
    EXPECT_EQ(answer.rfind("error: ", 0), 0u) << answer;
    EXPECT_EQ(eval("::v2::intro::is_open"), "1");
    EXPECT_EQ(eval("::v2::intro::marks"), entry(objectAddress("gDataModule->count"), 4, 26, 1));
}

TEST_F(DebuggerTracingTest, TheLayoutIsTheOpenTypesDatabases) {
    // The evaluator's layout values as the fixture's build gives them: the
    // SystemC classes it holds have their sizes, those it lacks read 0.
    open();
    const std::string layout = eval("::v2::intro::layout");
    // dict create refuses an odd number of words, so this proves that the layout is made of name
    // and value pairs before dict get relies on it.
    const std::string pairs = eval("dict create " + layout);
    ASSERT_EQ(pairs.rfind("error: ", 0), std::string::npos) << layout;
    EXPECT_EQ(eval("expr {[dict get {" + layout + "} sc_bv_helper::size] > 0}"), "1") << layout;
    EXPECT_EQ(eval("expr {[dict get {" + layout + "} sc_signed_helper::size] > 0}"), "1") << layout;
    EXPECT_EQ(eval("dict get {" + layout + "} sc_cor_qt_helper::m_sp_shift"), "0") << layout;
}

TEST_F(DebuggerTracingTest, TracingMarksTheObjectAtGdbsAddress) {
    open();
    const std::string count = entry(objectAddress("gDataModule->count"), 4, 26, 1);
    EXPECT_EQ(eval(std::string("::v2::intro::trace ") + kCount + " {}"), count);
    // Tracing it again changes nothing.
    EXPECT_EQ(eval(std::string("::v2::intro::trace ") + kCount + " {}"), count);
    {
        SCOPED_TRACE("an array with a range: the elements of the range");
        // In DataModule the array follows count, countPointer and label, each 4 bytes in the
        // 32-bit program, so it starts 12 bytes after count.
        const uint32_t table = objectAddress("gDataModule->count") + 12;
        std::vector<std::string> marks =
            entries(eval(std::string("::v2::intro::trace ") + kTable + " 1-2"));
        EXPECT_TRUE(has(marks, count));
        // The range 1-2 takes in both ends: the elements at offsets 4 and 8 are marked, while
        // their neighbours at 0 and 12 are not.
        EXPECT_TRUE(has(marks, entry(table + 4, 4, 26, 1)));
        EXPECT_TRUE(has(marks, entry(table + 8, 4, 26, 1)));
        EXPECT_FALSE(has(marks, entry(table, 4, 26, 1)));
        EXPECT_FALSE(has(marks, entry(table + 12, 4, 26, 1)));
    }
    {
        SCOPED_TRACE("the design opened again (a restart): the same marks, the range kept");
        const std::string before = eval("::v2::intro::marks");
        open();
        EXPECT_EQ(eval("::v2::intro::marks"), before);
    }
    {
        SCOPED_TRACE("untrace removes the marks of its walk only");
        std::vector<std::string> marks =
            entries(eval(std::string("::v2::intro::untrace ") + kTable));
        // untrace takes no range; naming the array removes both of its marked elements and leaves
        // count, which was traced by a request of its own.
        EXPECT_EQ(marks, std::vector<std::string>{count});
        EXPECT_EQ(eval(std::string("::v2::intro::untrace ") + kCount), "");
    }
}

// A signal is marked by its current value, inside the signal, with the
// value's size and code and the flag that says it is a signal's value (the
// run-time finds a signal of an element type it has no reader of by it);
// a plain variable has no such flag.
TEST_F(DebuggerTracingTest, ASignalIsMarkedByItsValueAsASignalsValue) {
    open();
    const uint32_t signal = designAddress("top.initiator.counter");
    const std::vector<std::string> marks =
        entries(eval("::v2::intro::trace {{a Design} {a top} {a initiator} {a counter}} {}"));
    ASSERT_EQ(marks.size(), 1u) << eval("::v2::intro::marks");
    unsigned long address = 0, size = 0, code = 0, flags = 0;
    ASSERT_EQ(std::sscanf(marks[0].c_str(), "{%lu %lu %lu %lu}", &address, &size, &code, &flags), 4)
        << marks[0];
    // Where the value lies inside the signal depends on the library's class layout, so the test
    // only bounds it: past the start of the object and less than 256 bytes from it.
    EXPECT_GT(address, signal);
    EXPECT_LT(address, signal + 256u);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(code, 26u);
    // The 1 that a plain variable carries plus 4 for a signal's value.
    EXPECT_EQ(flags, 5u);
    EXPECT_EQ(
        eval(std::string("::v2::intro::untrace {{a Design} {a top} {a initiator} {a counter}}")),
        "");
    // The whole table is compared, so this also shows that the signal's mark is gone and that flag
    // 4 does not stick to the next trace.
    EXPECT_EQ(eval(std::string("::v2::intro::trace ") + kCount + " {}"),
              entry(objectAddress("gDataModule->count"), 4, 26, 1));
}

TEST_F(DebuggerTracingTest, AnUnknownDescriptorIsRefusedAndMarksNothing) {
    open();
    const std::string count = entry(objectAddress("gDataModule->count"), 4, 26, 1);
    // One mark is set first, so that the loop can tell a refusal that leaves the table alone from
    // one that empties it.
    ASSERT_EQ(eval(std::string("::v2::intro::trace ") + kCount + " {}"), count);
    // clang-format off
    const struct { const char* request; const char* message; } cases[] = {
        {"::v2::intro::trace {{a Design} {a data} {c nothing}} {}",
         "error: Unknown descriptor: {a Design} {a data} {c nothing}"},
        {"::v2::intro::untrace {{a Design} {a nowhere}}",
         "error: Unknown descriptor: {a Design} {a nowhere}"},
        {"::v2::intro::trace_bindings {{a Design} {a top} {a nothing}}",
         "error: Unknown descriptor: {a Design} {a top} {a nothing}"},
        {"::v2::intro::untrace_bindings {}", "error: Unknown descriptor: "},
        {"::v2::intro::trace {{a Design} \"unbalanced} {}", "error: Unknown descriptor: {a Design} \"unbalanced"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The last request reaches the command intact, because a quote inside braces is plain text
        // to Tcl; only reading the descriptor as a list fails, and the message repeats it as
        // given.
        EXPECT_EQ(eval(c.request), c.message) << c.request;
        EXPECT_EQ(eval("::v2::intro::marks"), count) << c.request;
    }
}

TEST_F(DebuggerTracingTest, BoundMethodsAndTheUntraceAlls) {
    open();
    const std::string count = entry(objectAddress("gDataModule->count"), 4, 26, 1);
    ASSERT_EQ(eval(std::string("::v2::intro::trace ") + kCount + " {}"), count);
    // The initiator's socket: its bound methods traced.
    const uint32_t socket = designAddress("top.initiator.socket");
    std::vector<std::string> marks =
        entries(eval("::v2::intro::trace_bindings {{a Design} {a top} {a initiator} {a socket}}"));
    // Size and code are left open: a mark counts if it starts with the socket's address and its
    // flags are exactly 2. The space after the address keeps a longer number with the same leading
    // digits from matching.
    bool socketMarked = false;
    for (const std::string& mark : marks)
        if (mark.rfind("{" + std::to_string(socket) + " ", 0) == 0 &&
            mark.substr(mark.size() - 3) == " 2}")
            socketMarked = true;
    EXPECT_TRUE(socketMarked) << eval("::v2::intro::marks");
    EXPECT_TRUE(has(marks, count));
    {
        SCOPED_TRACE("untrace_all leaves the bound-method marks");
        marks = entries(eval("::v2::intro::untrace_all"));
        EXPECT_FALSE(has(marks, count));
        // Without this check an empty table would pass the loop below without testing anything.
        ASSERT_FALSE(marks.empty());
        for (const std::string& mark : marks)
            EXPECT_EQ(mark.substr(mark.size() - 3), " 2}") << mark;
    }
    EXPECT_EQ(eval("::v2::intro::untrace_all_bindings"), "");
    {
        SCOPED_TRACE("untrace_bindings undoes trace_bindings");
        eval("::v2::intro::trace_bindings {{a Design} {a top} {a initiator} {a socket}}");
        EXPECT_EQ(
            eval("::v2::intro::untrace_bindings {{a Design} {a top} {a initiator} {a socket}}"),
            "");
    }
    {
        SCOPED_TRACE("closing drops the marks");
        // Equality with the single entry also confirms that no bound-method mark is left over from
        // the block above.
        ASSERT_EQ(eval(std::string("::v2::intro::trace ") + kCount + " {}"), count);
        EXPECT_EQ(eval("::v2::intro::close"), "");
        // Opening after a close starts with an empty table, whereas opening over a design that is
        // still open keeps its marks.
        open();
        EXPECT_EQ(eval("::v2::intro::marks"), "");
    }
}

}  // namespace
