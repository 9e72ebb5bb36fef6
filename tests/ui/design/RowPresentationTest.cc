// The design row's presentation: icons by kind with the process states and
// marks, tooltips, names and labels (global names, array bounds, indexes),
// and the columns with the class that declares each member.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/tcl/StandardInterfaces.h"
#include "simulation/MasterTraceManager.h"
#include "systemc/PortHandle.h"
#include "systemc/ProcessHandle.h"
#include "systemc/code/AttributeHandle.h"
#include "systemc/code/CodeHandles.h"
#include "ui/design/Folders.h"
#include "ui/design/RowPresentationTestSupport.h"
#include "view_options/ViewOptionsManager.h"

namespace design_row_test {
namespace {

// A design with one element of each kind the rows tell apart.
const char kKindsDesign[] =
    "design D separator .\n"
    "module top top type 3Top addr 0x1000\n"
    "port top.p1 p1 parent top sub 1\n"
    "port top.p2 p2 parent top sub 2\n"
    "port top.p3 p3 parent top sub 3\n"
    "port top.p4 p4 parent top sub 4\n"
    "port top.p5 p5 parent top sub 5\n"
    "port top.p6 p6 parent top sub 6\n"
    "port top.p8 p8 parent top sub 8\n"
    "export top.ex ex parent top\n"
    "isocket top.is is parent top\n"
    "tsocket top.ts ts parent top\n"
    "module top.bus bus parent top hchannel hc\n"
    "hchannel hc bus iface 0x3000 module top.bus\n"
    "module top.clkmod clkmod parent top hchannel hk\n"
    "hchannel hk clkmod sub 1 iface 0x3100 module top.clkmod\n"
    "prim top.sig sig parent top sub 1\n"
    "prim top.rs rs parent top sub 2\n"
    "prim top.rv rv parent top sub 3\n"
    "prim top.buf buf parent top sub 4\n"
    "prim top.clk clk parent top sub 9\n"
    "prim top.pc pc parent top sub 7\n"
    "prim top.tf tf parent top sub 11 size 4\n"
    "channel top.ch ch parent top iface 0x4000\n"
    "event top.ev ev parent top\n"
    "attribute top.at at parent top dtype i data 0x2000\n"
    "unknown top.u u parent top\n"
    "process top.m m parent top ptype 0\n"
    "process top.t t parent top ptype 3\n"
    "process top.c c parent top ptype 2\n"
    "module top.fm fm parent top function _Z6fm_fnv\n"
    "module top.plain plain parent top\n"
    "port top.q1 q1 parent top sub 1 field m_q1 4Base\n"
    "port top.deep deep parent top sub 1 field inner^x^leaf -\n"
    "port top.nowhere nowhere parent top sub 1\n"
    "port top.bound bound parent top sub 1 bind top.sig\n"
    "register top.r r parent top type 11mb_registerIjE addr 0x6000\n";

// The classes of the design: Top declares p2, an array and a member of
// class Inner, and derives from Base, which declares p3; Inner derives from
// InnerB, which declares x and leaf. Each class has a declaring file.
class RowPresentationTest : public DesignRowTest {
  protected:
    // The types are registered before a test calls simulation(), so the design's addresses, type
    // names and field names resolve against them. The base SetUp comes first because the rest
    // works through its types builder. References between types go by name, so a name may be used
    // before the line that defines it.
    void SetUp() override {
        DesignRowTest::SetUp();
        // Both bounds are inclusive, so 0 to 255 is 256 elements; the row of arr shows them as
        // "arr[0:255]".
        types->array("A256_i", "i", 0, 255);
        types->builtin(Type::kInt, "j", 4, true);
        types->pointer("Pj", "j");
        // The four 4-byte members end at 16, the size that Base gives its member r.
        types->compound(Type::kClass, "11mb_registerIjE", "mb_register<unsigned int>", 16)
            .field("m_from", "i", 0)
            .field("m_word", "Pj", 4)
            .field("m_mask", "j", 8)
            .field("m_wordOffset", "i", 12)
            .done();
        // Base holds p3 and r, so the rows of top.p3 and top.r have to report Base's file although
        // the module is a Top.
        types->compound(Type::kClass, "4Base", "Base", 20)
            .field("p3", "i", 0)
            .field("r", "11mb_registerIjE", 4, 16)
            .done();
        types->compound(Type::kClass, "6InnerB", "InnerB", 8)
            .field("x", "i", 0)
            .field("leaf", "i", 4)
            .done();
        // Inner has no fields of its own: x and leaf are reachable only through InnerB. A path
        // that goes through Inner therefore has to end at InnerB's declaration.
        types->compound(Type::kClass, "5Inner", "Inner", 8).base("6InnerB").done();
        // The parameter names P3Top, which the next line defines, and P3Top in turn names 3Top,
        // defined after it.
        types->functionType("FvP3TopE", "v", {"P3Top"});
        types->pointer("P3Top", "3Top");
        // arr takes 256 * 4 = 1024 bytes from offset 8 and ends at 1032, where inner starts; its 8
        // bytes give the class size 1040. Changing an array bound or Inner means changing these
        // numbers together. The last argument of the method is the symbol of the function that
        // implements it, defined further down.
        types->compound(Type::kClass, "3Top", "Top", 1040)
            .base("4Base")
            .field("p2", "i", 4)
            .field("arr", "A256_i", 8, 1024)
            .field("inner", "5Inner", 1032, 8)
            .method("run", "FvP3TopE", 0x125, "_ZN3Top3runEv")
            .done();
        // These files and lines are what the File and Line columns are compared with. Each class
        // has its own pair, so a row that picked the wrong class in the hierarchy shows a
        // different file.
        types->typeName("Top", "3Top", "/src/top.h", 12);
        types->typeName("Base", "4Base", "/src/base.h", 5);
        types->typeName("Inner", "5Inner", "/src/inner.h", 7);
        types->typeName("InnerB", "6InnerB", "/src/innerb.h", 9);
        // The module top.fm names this function instead of a class, and its row takes type, file
        // and line from here.
        types->function("_Z6fm_fnv", "fm_fn()", "v", "/src/fm.cc", 30, 0x100, 0x140);
        types->function("_ZN3Top3runEv", "Top::run()", "v", "/src/top.cc", 44, 0x200, 0x240);
    }

    // The child of `parent` whose simple visible name is `name`.
    static const Handle* child(const Handle* parent, const char* name) {
        // Returning true asks for the next child and false ends the walk, so the first match is
        // kept when several children share a name.
        struct Find : _jyx_telva_utl::Collector<const Handle*> {
            const char* name;
            const Handle* found = nullptr;
            bool collect(const Handle* h) override {
                if (text(h->getSimpleVisibleName()) != name) return true;
                found = h;
                return false;
            }
        } find;
        // A local struct cannot read the parameters of the function around it, so the name is
        // handed over through a member.
        find.name = name;
        // A null parent skips the walk and fails the expectation below, so calls can be nested, as
        // in the lookup of gs[2], without a check between them.
        if (parent != nullptr) parent->getHandleUserFriendlyChildren(find);
        // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns void.
        // The caller gets null after a failure and has to check it before using the handle.
        EXPECT_NE(find.found, nullptr) << name;
        return find.found;
    }

    // The first child of `parent` that is a T.
    template <class T>
    static const T* childOfClass(const Handle* parent) {
        // found is overwritten for each child and the walk ends at the first successful cast, so
        // it is null at the end exactly when no child is a T.
        struct Find : _jyx_telva_utl::Collector<const Handle*> {
            const T* found = nullptr;
            bool collect(const Handle* h) override {
                found = dynamic_cast<const T*>(h);
                return found == nullptr;
            }
        } find;
        // Walks getHandleChildren, not the user-friendly children that child() searches. The
        // binding of top.bound is looked up this way.
        if (parent != nullptr) parent->getHandleChildren(find);
        EXPECT_NE(find.found, nullptr);
        return find.found;
    }

    // The rows of `handles` of `document`, shown in one tree.
    std::vector<NodeObject*> rowsOf(Document* document, const std::vector<const Handle*>& handles) {
        // Result i belongs to handles[i], which the tests rely on when they index rows and cases
        // together. The document may be null, for rows outside a simulation.
        std::vector<NodeObject*> rows;
        for (const Handle* h : handles) rows.push_back(new HandleNodeObject(document, h));
        showRows(rows);
        return rows;
    }
};

// Icon and kind are decided separately. The sub number of a port or channel selects the picture:
// top.clkmod is a hier_channel and top.clk a prim_channel, yet both show sc_clock. The other way
// round, top.pc and top.tf share a picture and differ in kind.
TEST_F(RowPresentationTest, EachKindHasItsIconAndKind) {
    Document* document = simulation(kKindsDesign);
    ASSERT_NE(introspection, nullptr);
    struct Case {
        const char* path;
        const char* icon;
        const char* kind;
    };
    // clang-format off
    const Case cases[] = {
        {"top",        "module",           "module"},
        {"top.p1",     "in_port",          "port"},
        {"top.p2",     "out_port",         "port"},
        {"top.p3",     "inout_port",       "port"},
        {"top.p4",     "sc_in_res",        "port"},
        {"top.p5",     "sc_out_res",       "port"},
        {"top.p6",     "sc_inout_res",     "port"},
        {"top.p8",     "undef_port",       "port"},
        {"top.ex",     "export",           "export"},
        {"top.is",     "initiator_socket", "initiator_socket"},
        {"top.ts",     "target_socket",    "target_socket"},
        {"top.bus",    "hchannel",         "hier_channel"},
        {"top.clkmod", "sc_clock",         "hier_channel"},
        {"top.sig",    "sc_signal",        "prim_channel"},
        {"top.rs",     "sc_sig_res",       "prim_channel"},
        {"top.rv",     "sc_sig_res",       "prim_channel"},
        {"top.buf",    "buffer",           "prim_channel"},
        {"top.clk",    "sc_clock",         "prim_channel"},
        {"top.pc",     "prim_channel",     "prim_channel"},
        {"top.tf",     "prim_channel",     "tlm_fifo_channel"},
        {"top.ch",     "channel",          "channel"},
        {"top.ev",     "event",            "event"},
        {"top.at",     "data_member",      "attribute"},
        {"top.m",      "process_method",   "process"},
        {"top.t",      "process_thread",   "process"},
        {"top.c",      "process_Cthread",  "process"},
        {"top.r",      "data_member",      "field"},
    };
    // clang-format on
    std::vector<NodeObject*> rows;
    // Rows are created in the order of the cases, because the loop below pairs them by index.
    for (const Case& c : cases) rows.push_back(new HandleNodeObject(document, node(c.path)));
    showRows(rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(icons(rows[i]), cases[i].icon);
        EXPECT_EQ(column(rows[i], "Kind"), cases[i].kind);
        // The name is the full path for each kind, whatever the label shortens it to.
        EXPECT_EQ(text(rows[i]->getName()), cases[i].path);
    }
}

// The process pictures and tooltips follow the status characters of the
// row's value; the running process is green whatever they say.
TEST_F(RowPresentationTest, ProcessPicturesAndTooltipsFollowTheStatus) {
    // The test stands in for the simulator twice: it writes the status string straight into the
    // row's result, and it names the running process through a model of its own. Rows and document
    // stay the same over the cases, so each case also checks that icon and tooltip are worked out
    // again from the present values.
    Document* document = simulation(kKindsDesign);
    ASSERT_NE(introspection, nullptr);
    auto* current = new FixedCurrentProcess;
    // Added before the rows exist. The pointer is kept so that each case can change the process it
    // reports.
    document->addModel(_jyx_telva_v2::simulation::Interfaces::CurrentProcess, current);
    std::vector<NodeObject*> rows = rowsOf(document, {node("top.m"), node("top.t"), node("top.c")});
    for (NodeObject* row : rows) {
        // Called for its effect, not its value: once the icon has been asked for, the row must
        // have placed its request for the process status.
        row->getIcon();
        ASSERT_TRUE(dynamic_cast<HandleNodeObject*>(row)->isRequestPlaced())
            << "an elaborated run's process is watched";
    }
    // By position, the characters of value say: has run at some time, has terminated, has run on
    // the current delta cycle, is scheduled to run. So "1010" is a thread that has run, has not
    // ended and ran in this delta: it waits, red with a yellow ring. A short string counts as
    // zeros at the end ("100" is waiting), and characters after the fourth are ignored ("0000x" is
    // never run).
    struct Case {
        int row;  // 0 method, 1 thread, 2 clocked thread
        const char* value;
        const char* current;
        const char* icon;
        const char* tooltip;
    };
    // clang-format off
    const Case cases[] = {
        {0, "1001",  "", "process_yellow_bluering_method",
            "Method top.m is scheduled to run on current delta cycle"},
        {1, "1001",  "", "process_yellow_redring_thread",
            "Thread top.t is scheduled to run on current delta cycle"},
        {1, "0001",  "", "process_yellow_bluering_thread",
            "Thread top.t is scheduled to run on current delta cycle (never run yet)"},
        {1, "1010",  "", "process_red_yellowring_thread",
            "Thread top.t is waiting (has run on current delta cycle)"},
        {0, "1000",  "", "process_method",                 "Method top.m"},
        {0, "1110",  "", "process_grey_yellowring_method",
            "Method top.m terminated (has run on current delta cycle)"},
        {2, "100",   "", "process_red_Cthread",            "CThread top.c is waiting"},
        {2, "",      "", "process_Cthread",                "CThread top.c never run"},
        {0, "0000x", "", "process_method",                 "Method top.m never run"},
        {1, "1001",  "top.t", "process_green_thread",      "Thread top.t is active"},
        {1, "1110",  "top.m", "process_grey_yellowring_thread",
            "Thread top.t terminated (has run on current delta cycle)"},
        {1, nullptr, "", "process_thread",                 "Thread top.t"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A null value is replaced by a readable text, so the trace message does not get a null
        // pointer.
        SCOPED_TRACE(c.value == nullptr ? "<null>" : c.value);
        auto* row = dynamic_cast<HandleNodeObject*>(rows[size_t(c.row)]);
        // Null and empty differ: a null String means no status has arrived, and the tooltip is
        // just "Thread top.t", while an empty one reads as a process that has never run.
        row->result = c.value == nullptr ? String() : String(c.value);
        // Set for each case, also when empty, so that the running process of one case does not
        // carry over to the next. With "top.m" running, the row of top.t still follows its own
        // status "1110".
        current->actual = String(c.current);
        EXPECT_EQ(icons(row), c.icon);
        EXPECT_EQ(column(row, "Tooltip"), c.tooltip);
    }
}

// Breakpoint and trace marks come after the picture; without a design
// document there are neither marks nor tooltips.
TEST_F(RowPresentationTest, MarksFollowBreakpointsAndTraces) {
    // Marks come from two places. The breakpoint state of an event, channel or process is kept on
    // its handle, while traces and function breakpoints are found through the document. The rows
    // without a document at the end tell the two apart.
    Document* document = simulation(kKindsDesign);
    ASSERT_NE(introspection, nullptr);
    // Only for handles that are a HandleWithBreakpoint, since the result of the cast is used
    // directly. The method run() is not marked this way but through the list of function
    // breakpoints below.
    auto breakpoint = [](const Handle* h, int32_t state) {
        dynamic_cast<const _jyx_telva_v2::systemc::HandleWithBreakpoint*>(h)->setBreakpointState(
            state);
    };
    // State 1 gives the enabled mark; the states 2 and 7 both give the disabled one.
    breakpoint(node("top.ev"), 1);
    breakpoint(node("top.buf"), 2);
    breakpoint(node("top.t"), 7);
    // The trace is recorded with the session of this document, not on the handle.
    session(document)->getTraceManager()->trace(node("top.sig"));
    const Handle* run = child(node("top"), "run()");
    ASSERT_NE(run, nullptr);
    std::vector<NodeObject*> rows =
        rowsOf(document, {node("top.ev"), node("top.buf"), node("top.t"), node("top.sig"), run});
    EXPECT_EQ(icons(rows[0]), "event 0breakpoint_small");
    EXPECT_EQ(icons(rows[1]), "buffer 0disabled_breakpoint");
    EXPECT_EQ(icons(rows[2]), "process_thread 0disabled_breakpoint");
    EXPECT_EQ(icons(rows[3]), "sc_signal 1is_traced");
    // No function breakpoint is listed yet, so the method has its plain picture.
    EXPECT_EQ(icons(rows[4]), "virtual_method");

    // A method is marked by the breakpoint of the function implementing it.
    auto record = [](const char* function, const char* enabled) {
        // Builds one entry of the breakpoint list: 15 fields, with the enabled flag at index 6 and
        // the function at 13 and 14. The other fields hold their own index, so reading a wrong
        // position gives a number that matches neither a function nor the expected flag.
        TclObject r;
        for (int i = 0; i < 15; ++i)
            r << (i == 6 ? TclObject(enabled) : i >= 13 ? TclObject(function) : TclObject(i));
        return r;
    };
    // The second round replaces the list with one where the breakpoint is disabled, and the same
    // row must change its mark without being rebuilt.
    for (const char* enabled : {"1", "no"}) {
        TclObject list;
        // The first entry is an enabled breakpoint on the run() of another class. In the "no"
        // round, a row that matched on the short name or took the first entry would show the
        // enabled mark instead of the disabled one.
        list << record("_ZN5Other3runEv", "1") << record("_ZN3Top3runEv", enabled);
        _jyx_telva_v2::simulation::Interfaces::setListToModel(
            document, _jyx_telva_v2::simulation::Interfaces::FunctionBreakpointList, list);
        EXPECT_EQ(icons(rows[4]),
                  std::string("virtual_method ") +
                      (enabled[0] == '1' ? "0breakpoint_small" : "0disabled_breakpoint"));
    }

    // The same handles without a document. The trace mark and the method's mark are gone, as both
    // are looked up through the document, but top.t keeps its disabled breakpoint because that
    // state is on the handle. The tooltip is null.
    std::vector<NodeObject*> bare = rowsOf(nullptr, {node("top.sig"), node("top.t"), run});
    EXPECT_EQ(icons(bare[0]), "sc_signal");
    EXPECT_EQ(icons(bare[1]), "process_thread 0disabled_breakpoint");
    EXPECT_EQ(column(bare[1], "Tooltip"), "<null>");
    EXPECT_EQ(icons(bare[2]), "virtual_method");
}

// A folder that says whether its rows show global names.
class NamingFolder : public _jyx_telva_v2::ui::design::HandleFolderNodeObjectBase {
  public:
    // In the base's arguments, global is the parameter, which hides the member of that name; the
    // member is not set until the base has been built.
    NamingFolder(bool global)
        : HandleFolderNodeObjectBase(nullptr, nullptr, String(global ? "global" : "simple"), 0),
          global(global) {}
    // Left empty because Holding overrides it to put the prepared rows under the folder.
    void createChildren() override {}
    // Leaves both flags as the caller set them.
    void getShowFlags(Document*, bool&, bool&) override {}
    // The one answer that differs between the two folders of the test; a row below asks for it
    // when it makes its label.
    bool shouldHaveGlobalName() const override { return global; }
    bool global;
};

// A parent row of another tree that knows the simulation (global names).
class InfoRow : public _jyx_telva_v2::ui::tree::ObjectWithSimulationInfo {
  public:
    String getName() override { return String("info"); }
};

// A parent row that shows `rows` under it when filled.
template <class Base>
class Holding : public Base {
  public:
    // Forwards its arguments to the base, so the same template wraps NamingFolder, which takes a
    // bool, and InfoRow, which takes nothing.
    template <class... A>
    explicit Holding(A&&... arguments) : Base(std::forward<A>(arguments)...) {}
    void createChildren() override { makeChildren(false); }
    // With onlyCheck it reports whether rows are waiting and changes nothing. Otherwise it moves
    // them into the tree and empties the list, so a second fill adds no row twice. The false
    // returned after filling is not a count or a success flag.
    bool makeChildren(bool onlyCheck) override {
        if (onlyCheck) return !rows.empty();
        // The this-> is required: childNode belongs to a base that depends on the template
        // parameter, so the plain name would not be looked up there.
        for (const ObjRef<NodeObject>& row : rows) this->childNode(row);
        rows.clear();
        return false;
    }
    // Holds references to the rows from the time the test creates them until they are put into the
    // tree.
    std::vector<ObjRef<NodeObject>> rows;
};

// Four rows show the same port, and only the row above them differs, so a difference in the labels
// can come from nothing but the parent.
TEST_F(RowPresentationTest, LabelsTakeGlobalNamesFromTheirParentRow) {
    Document* document = simulation(kKindsDesign);
    ASSERT_NE(introspection, nullptr);
    auto* global = new Holding<NamingFolder>(true);
    auto* simple = new Holding<NamingFolder>(false);
    auto* info = new Holding<InfoRow>();
    std::vector<HandleNodeObject*> rows;
    for (auto* parent : std::vector<NodeObject*>{global, simple, info}) {
        // Each parent gets a row object of its own, since the parent is what decides the label.
        rows.push_back(new HandleNodeObject(document, node("top.p1")));
        if (parent == global) global->rows.emplace_back(rows.back());
        if (parent == simple) simple->rows.emplace_back(rows.back());
        if (parent == info) info->rows.emplace_back(rows.back());
    }
    auto* plain = new HandleNodeObject(document, node("top.p1"));
    // Only the parents and the plain row are shown here. The rows they hold enter the tree in the
    // loop below.
    Document* tree = showRows({global, simple, info, plain});
    for (NodeObject* parent : std::vector<NodeObject*>{global, simple, info}) {
        _jyx_telva_tcl::dynamic_tree::Node row(parent);
        // Fills the parent through its tree node. Before this the held rows have no parent row to
        // ask, so the labels must be read after it.
        row.createChildren(parent);
    }
    (void)tree;
    EXPECT_EQ(text(rows[0]->getLabel()), "top.p1");
    EXPECT_EQ(text(rows[1]->getLabel()), "p1");
    EXPECT_EQ(text(rows[2]->getLabel()), "top.p1");
    // A row at the top of the tree has no parent row that asks for global names and falls back to
    // the simple one.
    EXPECT_EQ(text(plain->getLabel()), "p1");
}

// Arrays show their bounds; elements their index, in the index radix of
// the view options; a binding its bound object's name.
TEST_F(RowPresentationTest, LabelsOfArraysElementsAndBindings) {
    // The labels are read twice, first without view options and then with them, on the same rows.
    Document* document = simulation(kKindsDesign);
    ASSERT_NE(introspection, nullptr);
    const Handle* array = child(node("top"), "arr");
    ASSERT_NE(array, nullptr);
    // Index 10 is spelled differently in hexadecimal, octal, binary and decimal, so each radix
    // below gives a label that cannot be mistaken for another.
    const Handle* element = array->getOrCreateElementByIndex(10);
    ASSERT_NE(element, nullptr);
    const Handle* run = child(node("top"), "run()");
    const Handle* binding = childOfClass<_jyx_telva_v2::systemc::BindingHandle>(node("top.bound"));
    std::vector<NodeObject*> rows = rowsOf(document, {array, element, run, binding});
    EXPECT_EQ(text(rows[0]->getLabel()), "arr[0:255]");
    EXPECT_EQ(text(rows[1]->getLabel()), "arr[10]");
    EXPECT_EQ(text(rows[2]->getLabel()), "run()");
    // A method's name differs from its label: it carries a suffix for its signature.
    EXPECT_EQ(text(rows[2]->getName()), "run[_v_V_]");
    EXPECT_EQ(text(rows[3]->getLabel()), "top.sig");
    EXPECT_EQ(text(rows[3]->getName()), "top.sig");

    // Added after the rows were drawn; the label picks the options up at the next getLabel call.
    auto* options = new _jyx_telva_v2::view_options::ViewOptionsManager();
    document->addModel(_jyx_telva_v2::view_options::ViewOptionsManager::ID, options);
    for (const char* radix : {"h", "o", "b", "d", "u"}) {
        // Each round adds an option for the same pattern, and the label must follow the newest
        // one. The pattern covers the elements because their names start with that of the array.
        options->addOption("top.arr*", "index_radix", radix, nullptr, nullptr);
        // The expected index is 0xa, 012 or 1010 for h, o and b; both d and u give 10.
        EXPECT_EQ(text(rows[1]->getLabel()), std::string("arr[") +
                                                 (radix[0] == 'h'   ? "0xa"
                                                  : radix[0] == 'o' ? "012"
                                                  : radix[0] == 'b' ? "1010"
                                                                    : "10") +
                                                 "]")
            << radix;
    }
}

TEST_F(RowPresentationTest, ColumnsNameTheClassDeclaringEachMember) {
    Document* document = simulation(kKindsDesign);
    ASSERT_NE(introspection, nullptr);
    struct Case {
        const char* path;
        const char* kind;
        const char* type;
        const char* file;
        const char* line;
    };
    // clang-format off
    const Case cases[] = {
        {"top",         "module", "Top",       "/src/top.h",    "12"},
        {"top.fm",      "module", "_Z6fm_fnv", "/src/fm.cc",    "30"},
        {"top.plain",   "module", "<null>",    "<null>",        "<null>"},
        {"top.q1",      "port",   "<null>",    "/src/base.h",   "5"},   // the field's class
        {"top.p2",      "port",   "<null>",    "/src/top.h",    "12"},  // Top's own field
        {"top.p3",      "port",   "<null>",    "/src/base.h",   "5"},   // a base's field
        {"top.deep",    "port",   "<null>",    "/src/innerb.h", "9"},   // a path through a base
        {"top.nowhere", "port",   "<null>",    "<null>",        "<null>"},
        {"top.t",       "process", "<null>",   "<null>",        "<null>"},
        {"top.r",       "field",  "<null>",    "/src/base.h",   "5"},   // a register
    };
    // clang-format on
    std::vector<const Handle*> handles;
    for (const Case& c : cases) handles.push_back(node(c.path));
    std::vector<NodeObject*> rows = rowsOf(document, handles);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(column(rows[i], "Kind"), cases[i].kind);
        EXPECT_EQ(column(rows[i], "Type"), cases[i].type);
        EXPECT_EQ(column(rows[i], "File"), cases[i].file);
        EXPECT_EQ(column(rows[i], "Line"), cases[i].line);
    }

    // Members of the class that are not design elements: a method reports where its function is
    // defined, while a data member such as arr has no file.
    const Handle* run = child(node("top"), "run()");
    const Handle* arr = child(node("top"), "arr");
    std::vector<NodeObject*> code = rowsOf(document, {run, arr});
    EXPECT_EQ(column(code[0], "Kind"), "method_handle");
    EXPECT_EQ(column(code[0], "Type"), "run");
    EXPECT_EQ(column(code[0], "File"), "/src/top.cc");
    EXPECT_EQ(column(code[0], "Line"), "44");
    EXPECT_EQ(column(code[1], "Kind"), "field");
    EXPECT_EQ(column(code[1], "File"), "<null>");
}

// A code attribute shows the script library's picture of its name when
// there is one; no picture, or a failing library, gives "data_member".
TEST_F(RowPresentationTest, CodeAttributesShowThePictureOfTheirName) {
    // The picture is looked up when the icon is asked for, so the rows can be made first and the
    // library replaced before the icons are read.
    Document* document = simulation(kKindsDesign);
    ASSERT_NE(introspection, nullptr);

    using _jyx_telva_v2::systemc::AttributeHandle;
    std::vector<NodeObject*> rows =
        rowsOf(document, {AttributeHandle::getOrCreate(node("top"), String("clock")),
                          AttributeHandle::getOrCreate(node("top"), String("other")),
                          AttributeHandle::getOrCreate(node("top"), String("boom"))});
    // A stand-in library (after the rows were drawn, which loads the real
    // one's package).
    run(R"tcl(
        namespace eval ::UI {}
        proc ::UI::getimage {name {quiet 0}} {
            if {$name eq "boom"} { error "no pictures today" }
            if {$quiet != 1} { return "" }
            return [expr {$name eq "clock" ? "clock" : ""}]
        }
    )tcl");
    // Also checks how the library is called: without a quiet argument of 1 the procedure returns
    // an empty string, and the row would show data_member.
    EXPECT_EQ(icons(rows[0]), "clock");
    EXPECT_EQ(icons(rows[1]), "data_member");
    // The procedure raises a Tcl error for this name. It must end in the default picture, not in a
    // failing row.
    EXPECT_EQ(icons(rows[2]), "data_member");
    EXPECT_EQ(column(rows[0], "Kind"), "unknown");
    EXPECT_EQ(column(rows[0], "Type"), "top:clock");
}

// Global variables show their type as C++ declares it and gdb's whatis
// names it (a class by its demangled name, never its stored one; a
// qualifier once, also on an array of qualified elements; an array after
// its element, its bounds read as stored, 256 elements too), and their
// declaration; an array's elements their element type.
TEST_F(RowPresentationTest, GlobalVariablesShowTheirDeclaration) {
    types->builtin(Type::kInt, "s", 2);
    types->builtin(Type::kInt, "h", 1, true);
    types->builtin(Type::kInt, "c", 1);
    // Const is applied to the element here and again to the whole array two lines below. The shown
    // type must merge the two into one: "const Top [2]".
    types->referring(Type::kConst, "K3Top", "3Top");
    types->array("A2_K3Top", "K3Top", 0, 1);
    types->referring(Type::kConst, "KA2_K3Top", "A2_K3Top");
    types->array("A4_s", "s", 0, 3);
    types->array("A256_h", "h", 0, 255);
    // Two qualifiers on different levels: the character and the pointer to it. Both must be shown,
    // as "const char * const", unlike the doubled one on the array.
    types->referring(Type::kConst, "Kc", "c");
    types->pointer("PKc", "Kc");
    types->referring(Type::kConst, "KPKc", "PKc");
    const struct {
        const char* name;
        const char* type;
        const char* shown;
    } cases[] = {
        {"gv", "i", "int"},
        {"gt", "3Top", "Top"},
        {"gl", "KA2_K3Top", "const Top [2]"},
        {"gs", "A4_s", "short [4]"},
        {"gb", "A256_h", "unsigned char [256]"},
        {"gp", "PKc", "const char *"},
        {"gk", "KPKc", "const char * const"},
    };
    // Gives each variable a location of its own: the cases get 0x20, 0x30 and so on up to 0x80.
    // One byte leaves room for 14 cases before the value wraps.
    uint8_t address = 0x20;
    for (const auto& c : cases) {
        types->variable(c.name, c.name, c.type, "/src/g.cc", 3, {0x03, 0x00, address, 0x00, 0x00});
        // The sum is an int, so it is cast back to a byte.
        address = uint8_t(address + 0x10);
    }
    // Loaded after the variables are registered, since they are to appear as children of the
    // design root.
    Document* document = simulation("design D separator . type 3Top addr 0x800\n");
    ASSERT_NE(introspection, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Handle* global = child(introspection->getDesignRoot(), c.name);
        ASSERT_NE(global, nullptr);
        NodeObject* row = rowsOf(document, {global})[0];
        EXPECT_EQ(column(row, "Kind"), "variable");
        EXPECT_EQ(column(row, "Type"), c.shown);
        EXPECT_EQ(column(row, "File"), "/src/g.cc");
        EXPECT_EQ(column(row, "Line"), "3");
    }
    // Elements are found by name under their array; index 2 lies within the bounds 0 to 3 of A4_s.
    const Handle* element = child(child(introspection->getDesignRoot(), "gs"), "gs[2]");
    ASSERT_NE(element, nullptr);
    NodeObject* row = rowsOf(document, {element})[0];
    EXPECT_EQ(column(row, "Kind"), "element");
    // An element shows the element type, without the bounds its array shows.
    EXPECT_EQ(column(row, "Type"), "short");
}

// A channel, a port, a vector and an object of no other kind show their
// type as the debugger spells it; a vector is labelled by its indexes and
// pictured as its elements; a tracer says what it stands between.
TEST_F(RowPresentationTest, TypesOfDesignObjectsAndWhatTracersStandBetween) {
    // The pairs chain the sockets: P joins top.cpu.s to the tracer's target socket, and Q joins
    // its initiator socket to top.mem.s. The tooltip of top.tr is found by following both to their
    // far ends. top.lone has no sockets and gets the short text. The vector's elements v_0 and v_1
    // are siblings of top.v, not children, and still give it the bounds [0:1] and the signal
    // picture.
    Document* document = simulation(
        "design D separator .\n"
        "module top top type 3Top\n"
        "prim top.flag flag parent top sub 1"
        " type N7sc_core9sc_signalIbLNS_16sc_writer_policyE0EEE\n"
        "port top.in in parent top sub 1 type N7sc_core5sc_inIbEE\n"
        "unknown top.v v parent top"
        " type N7sc_core9sc_vectorINS_9sc_signalIiLNS_16sc_writer_policyE0EEEEE\n"
        "prim top.v_0 v_0 parent top sub 1\n"
        "prim top.v_1 v_1 parent top sub 1\n"
        "module top.cpu cpu parent top\n"
        "isocket top.cpu.s s parent top.cpu pairs P\n"
        "module top.tr tr parent top sub 2 hchannel hc\n"
        "hchannel hc tr iface 0x1000 module top.tr\n"
        "tsocket top.tr.target_socket target_socket parent top.tr pairs P\n"
        "isocket top.tr.initiator_socket initiator_socket parent top.tr pairs Q\n"
        "module top.mem mem parent top\n"
        "tsocket top.mem.s s parent top.mem pairs Q\n"
        "pair P initiator top.cpu.s target top.tr.target_socket\n"
        "pair Q initiator top.tr.initiator_socket target top.mem.s\n"
        "module top.lone lone parent top sub 2 hchannel hl\n"
        "hchannel hl lone iface 0x2000 module top.lone\n"
        "unknown top.peq peq parent top"
        " type N9tlm_utils21peq_with_cb_and_phaseI5AtMemN3tlm23tlm_base_protocol_typesEEE\n"
        "unknown top.bare bare parent top\n");
    ASSERT_NE(introspection, nullptr);
    struct Case {
        const char* path;
        const char* label;
        const char* icon;
        const char* kind;
        const char* type;
        const char* tooltip;
    };
    // clang-format off
    const Case cases[] = {
        {"top.flag", "flag",   "sc_signal", "prim_channel",
         "sc_core::sc_signal<bool, (sc_core::sc_writer_policy)0>", "<null>"},
        {"top.in",   "in",     "in_port",   "port", "sc_core::sc_in<bool>", "<null>"},
        {"top.v",    "v[0:1]", "sc_signal", "sc_vector",
         "sc_core::sc_vector<sc_core::sc_signal<int, (sc_core::sc_writer_policy)0> >", "<null>"},
        {"top.tr",   "tr",     "hchannel",  "tlm_tracer", "<null>",
         "TLM tracer between top.cpu.s and top.mem.s"},
        {"top.lone", "lone",   "hchannel",  "tlm_tracer", "<null>", "TLM tracer"},
        // An object of a class with no kind of its own: its type as gdb's
        // whatis names it, never its path; nothing without a type.
        {"top.peq",  "peq",    "unknown",   "object",
         "tlm_utils::peq_with_cb_and_phase<AtMem, tlm::tlm_base_protocol_types>", "<null>"},
        {"top.bare", "bare",   "unknown",   "object",     "<null>", "<null>"},
    };
    // clang-format on
    std::vector<const Handle*> handles;
    // Collected in the order of the cases, which the checks below index in parallel.
    for (const Case& c : cases) handles.push_back(node(c.path));
    std::vector<NodeObject*> rows = rowsOf(document, handles);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(text(rows[i]->getLabel()), cases[i].label);
        EXPECT_EQ(icons(rows[i]), cases[i].icon);
        EXPECT_EQ(column(rows[i], "Kind"), cases[i].kind);
        EXPECT_EQ(column(rows[i], "Type"), cases[i].type);
        // Only the tracers have a tooltip; the other rows must give null, not an empty text.
        EXPECT_EQ(column(rows[i], "Tooltip"), cases[i].tooltip);
    }
}

// With neither a document nor a handle the row still has to draw: it gives the sc_main picture,
// while name, label and kind are null.
TEST_F(RowPresentationTest, ARowWithoutHandleIsTheBareRoot) {
    auto* row = new HandleNodeObject(nullptr, nullptr);
    showRows({row});
    EXPECT_EQ(icons(row), "sc_main");
    EXPECT_EQ(text(row->getName()), "<null>");
    EXPECT_EQ(text(row->getLabel()), "<null>");
    EXPECT_EQ(column(row, "Kind"), "<null>");
}

}  // namespace
}  // namespace design_row_test
