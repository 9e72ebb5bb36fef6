// The design row as a watch request: when it asks for a value, the texts it
// builds from process, event, field and register values (damaged process
// values included), the container sizes that resize a container, and the
// fill of an sc_fifo that decides which of its element rows show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/ProcessWatchText.h"
#include "dynamic_tree/Node.h"
#include "lambda/LambdaKinds.h"
#include "sctime/SimTime.h"
#include "simulation/MasterTraceManager.h"
#include "simulation/SessionProcesses.h"
#include "simulation/SessionTime.h"
#include "simulation/TimeParamsHolder.h"
#include "systemc/code/FifoHandles.h"
#include "systemc/code/StlSizeHandle.h"
#include "systemc/containers/StlRootHandle.h"
#include "tcl/blt/BltTreeApi.h"
#include "types/LambdaAndType.h"
#include "ui/design/ContainerFolders.h"
#include "ui/design/RowPresentationTestSupport.h"
#include "utl/StringBuffer.h"
#include "view_options/ViewOptionsManager.h"

namespace design_row_test {
namespace {

using _jyx_telva_tcl::dynamic_tree::Node;
using _jyx_telva_v2::simulation::WatcherModel;
using _jyx_telva_v2::systemc::FieldHandle;
using _jyx_telva_v2::systemc::StlRootHandle;
using _jyx_telva_v2::systemc::StlSizeHandle;
using _jyx_telva_v2::types::LambdaAndType;
using _jyx_telva_v2::types::TypePointer;

// Two events at known addresses (0x5000 = 20480, 0x5010 = 20496), a thread,
// a field p2 of top and a register.
const char kWatchDesign[] =
    "design D separator .\n"
    "module top top type 3Top addr 0x1000\n"
    "event top.e1 e1 parent top addr 0x5000\n"
    "event top.e2 e2 parent top addr 0x5010\n"
    "prim top.sig sig parent top sub 1\n"
    "port top.in in parent top sub 1 bind top.sig\n"
    "process top.t t parent top ptype 3\n"
    "register top.r r parent top type 11mb_registerIjE addr 0x6000\n";

// A container root over an int at 0x1000 under `parent`, of kind `kind`,
// that records the sizes it is given and answers `changed`, appending
// `traced` to the list of descriptors to trace.
class RecordingRoot : public StlRootHandle<FieldHandle> {
  public:
    RecordingRoot(const LambdaAndType* path, const Handle* parent, int kind)
        : _jyx_telva_v2::access::Accessible(path),
          StlRootHandle<FieldHandle>(path, parent, String("v"), path),
          kind(kind) {}
    int getStlRootKind() const override { return kind; }
    const Handle* createSizeHandle() const override {
        return new StlSizeHandle(this, getAccessPath());
    }
    const Handle* createElement(unsigned long) const override { return nullptr; }
    const Handle* createBackwardElement(unsigned long) const override { return nullptr; }
    const LambdaAndType* getAddressedLambdaAndType() const override { return nullptr; }
    bool sizeChanged(unsigned long n, TclObject& list) const override {
        sizes.push_back(n);
        if (!traced.isNull()) list << traced;
        return changed;
    }

    int kind;
    bool changed = true;
    TclObject traced;
    mutable std::vector<unsigned long> sizes;
};

class RowWatchTest : public DesignRowTest {
  protected:
    void SetUp() override {
        DesignRowTest::SetUp();
        types->builtin(Type::kInt, "j", 4, true);
        types->pointer("Pj", "j");
        types->compound(Type::kClass, "11mb_registerIjE", "mb_register<unsigned int>", 16)
            .field("m_from", "i", 0)
            .field("m_word", "Pj", 4)
            .field("m_mask", "j", 8)
            .field("m_wordOffset", "i", 12)
            .done();
        types->compound(Type::kClass, "3Top", "Top", 8).field("p2", "i", 4).done();
    }

    static WatcherModel* watcher(Document* document) {
        return document->getModel(WatcherModel::ID);
    }

    // A row of `document` for `handle`, shown, whose request is placed.
    HandleNodeObject* watchedRow(Document* document, const Handle* handle) {
        HandleNodeObject* row = shownRow(document, handle);
        row->getLabel();
        EXPECT_TRUE(row->isRequestPlaced());
        return row;
    }

    // `ticks` printed as a simulated time of the document's run.
    static std::string timeText(Document* document, unsigned long long ticks) {
        _jyx_telva_utl::StringBuffer out;
        _jyx_telva_sctime::SimTime(ticks).print(
            out, _jyx_telva_v2::simulation::TimeParamsHolder::timeParamsOf(session(document)));
        return out.makeString();
    }
};

TEST_F(RowWatchTest, ARowAsksOnceForAValueOfItsOwnElaboratedRun) {
    Document* document = simulation(kWatchDesign, false);
    ASSERT_NE(introspection, nullptr);
    WatcherModel* model = watcher(document);
    ASSERT_NE(model, nullptr);
    HandleNodeObject* row = shownRow(document, node("top.t"));
    EXPECT_TRUE(row->isWatchRequestRelevant());

    // Before elaboration nothing is asked; a refused request asks again.
    row->getLabel();
    EXPECT_FALSE(row->isRequestPlaced());
    EXPECT_EQ(model->pendingCount(), 0u);
    session(document)->markElaborated();
    row->getIcon();
    EXPECT_TRUE(row->isRequestPlaced());
    EXPECT_EQ(model->pendingCount(), 1u);
    row->getLabel();
    row->getIcon();
    EXPECT_EQ(model->pendingCount(), 1u) << "one request for the row's life";

    // Without document, or with a handle of an earlier run of the same
    // design, nothing is asked.
    const Handle* earlier = node("top.e1");
    auto* holder = dynamic_cast<_jyx_telva_v2::systemc::IntrospectionHolder*>(
        document->getModel(_jyx_telva_v2::systemc::IntrospectionHolder::ID));
    ObjRef<_jyx_telva_v2::design::DesignMemory> again = systemc_test::fromDescription(kWatchDesign);
    again->write(dir.path("again.dgn").c_str());
    holder->setDesignFile(String(dir.path("again.dgn").c_str()));
    ASSERT_NE(session(document)->getIntrospection(), earlier->getIntrospection());
    HandleNodeObject* stale = shownRow(document, earlier);
    HandleNodeObject* orphan = shownRow(nullptr, earlier);
    for (HandleNodeObject* r : {stale, orphan}) {
        r->getLabel();
        EXPECT_FALSE(r->isRequestPlaced());
    }

    // A row out of every tree is no longer relevant.
    ObjRef<HandleNodeObject> loose(new HandleNodeObject(document, node("top.t")));
    EXPECT_FALSE(loose->isWatchRequestRelevant());
}

// Fields show "=", registers the value right behind the label, bindings
// their bound object's text; an empty or missing value the bare label.
TEST_F(RowWatchTest, LabelsCarryTheValue) {
    Document* document = simulation(kWatchDesign);
    ASSERT_NE(introspection, nullptr);
    struct Find : _jyx_telva_utl::Collector<const Handle*> {
        const char* name;
        const Handle* found = nullptr;
        bool collect(const Handle* h) override {
            if (text(h->getSimpleVisibleName()) != name) return true;
            found = h;
            return false;
        }
    } p2;
    p2.name = "p2";
    node("top")->getHandleUserFriendlyChildren(p2);
    ASSERT_NE(p2.found, nullptr);
    HandleNodeObject* field = watchedRow(document, p2.found);
    HandleNodeObject* reg = watchedRow(document, node("top.r"));
    struct Case {
        HandleNodeObject* row;
        const char* value;
        const char* label;
    };
    const Case cases[] = {
        {field, "5", "p2=5"},   {field, "", "p2"},   {field, nullptr, "p2"},
        {reg, "0x1f", "r0x1f"}, {reg, nullptr, "r"},
    };
    for (const Case& c : cases) {
        c.row->result = c.value == nullptr ? String() : String(c.value);
        c.row->valueReady();
        EXPECT_EQ(text(c.row->getLabel()), c.label);
    }
    // A row drawn without its value while the stop's values were let go
    // draws the next one, even the value it showed before.
    field->storeResult("5");
    field->valueReady();
    field->readyResult = field->result;
    EXPECT_FALSE(field->isResultNew());
    field->result = String();
    field->valueMissing();
    EXPECT_EQ(text(field->getLabel()), "p2");
    field->storeResult("5");
    EXPECT_TRUE(field->isResultNew()) << "the row shows no value: the same one is new to it";

    HandleNodeObject* port = shownRow(document, node("top.in"));
    EXPECT_EQ(text(port->addWatchValue(String("1"), String("in"))), "in=1");

    // Each label takes the radix of the view options, which the watcher
    // model asks the value in.
    EXPECT_EQ(field->radix, 'u');
    auto* options = new _jyx_telva_v2::view_options::ViewOptionsManager();
    document->addModel(_jyx_telva_v2::view_options::ViewOptionsManager::ID, options);
    options->addOption("top.p2", "radix", "h", nullptr, nullptr);
    field->getLabel();
    EXPECT_EQ(field->radix, 'h');
}

// The wait a process value describes, for a thread labelled "t".
TEST_F(RowWatchTest, ProcessValuesTellTheWait) {
    Document* document = simulation(kWatchDesign);
    ASSERT_NE(introspection, nullptr);
    _jyx_telva_v2::simulation::SessionProcesses::of(session(document))->extractScEvents();
    auto* current = new FixedCurrentProcess;
    document->addModel(_jyx_telva_v2::simulation::Interfaces::CurrentProcess, current);
    HandleNodeObject* row = shownRow(document, node("top.t"));
    const std::string t1000 = timeText(document, 1000);
    const std::string t7 = timeText(document, 7);
    const std::string big = timeText(document, 9223372036854775808ull);
    struct Case {
        const char* value;
        std::string text;
    };
    // clang-format off
    const Case cases[] = {
        // Too short for any wait, or a name without wait.
        {"1000",                                "t"},
        {"10000",                               "t"},
        {"1000100004abcd",                      "abcd"},
        {"1000100005ab cd{3}",                "ab waits for *"},
        // Wait kinds.
        {"1000100004abcd{5 0 0 20480 20496}", "abcd waits for e1 and e2"},
        {"10000{9 1000 0 20480 20496}",       "t waits for " + t1000 + " or e1 and e2"},
        {"10000{1 3 0}",                      "t waits for RESET, 3"},
        {"10000{3 0 0}",                      "t waits for *"},
        {"10000{0 42 7}",                     "t waits for 42 (since " + t7 + ")"},
        {"10000{7 9223372036854775808 0}",    "t waits for " + big},
        {"10000{4 5 5}",                      "t waits for "},
        {"10000{2 5 5}",                      "t"},
        {"10000{11 5 5}",                     "t"},
        {"10000{x 5 5}",                      "t"},
        {"10000{3 y z}",                      "t waits for *"},
        // Events known and missing.
        {"10000{5 0 0 20480 12345 20496}",    "t waits for e1 and e2 and other event"},
        {"10000{5 0 0 20480 12345 0}",        "t waits for e1 and other events"},
        {"10000{5 0 0 12345 0}",              "t waits for events"},
        {"10000{6 0 0 -5 18446744073709551616 20496}", "t waits for e2 or other events"},
        // Damaged values: the bare label.
        {"10001",                               "t"},
        {"10001abcdeabcd{3}",                 "t"},
        {"10001-0004abcd{3}",                 "t"},
        {"1000100010abcd{3}",                 "t"},
        {"1000199999abcd",                      "t"},
        {"10000{5 0 0",                        "t"},
        {"10000}{",                             "t"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(text(row->addWatchValue(String(c.value), String("t"))), c.text);
    }

    // The running process shows no wait; a row without session no wait.
    current->actual = String("top.t");
    EXPECT_EQ(text(row->addWatchValue(String("10000{3 0 0}"), String("t"))), "t");
    EXPECT_EQ(text(row->addWatchValue(String("1000100004abcd{3}"), String("t"))), "abcd");
    HandleNodeObject* bare = shownRow(nullptr, node("top.t"));
    EXPECT_EQ(text(bare->addWatchValue(String("10000{3 0 0}"), String("t"))), "t");

    // Through the label, once the value is in.
    current->actual = String();
    row->getLabel();
    ASSERT_TRUE(row->isRequestPlaced());
    row->result = String("10000{3 0 0}");
    row->valueReady();
    EXPECT_EQ(text(row->getLabel()), "t waits for *");
}

// Every wait as the process watch writes it (access/ProcessWatchText.h),
// read into the row's label.
TEST_F(RowWatchTest, EveryWaitTheWatchWritesReadsIntoTheLabel) {
    namespace w = _jyx_telva_v2::access::watch;
    Document* document = simulation(kWatchDesign);
    ASSERT_NE(introspection, nullptr);
    _jyx_telva_v2::simulation::SessionProcesses::of(session(document))->extractScEvents();
    HandleNodeObject* row = shownRow(document, node("top.t"));
    const std::string left = timeText(document, 50000), since = timeText(document, 5000);
    struct Case {
        int32_t kind;
        uint64_t left;
        uint64_t since;
        std::vector<uint64_t> events;
        std::string label;
    };
    // clang-format off
    const Case cases[] = {
        {w::kWaitTime,          50000, 5000, {},             "t waits for " + left + " (since " + since + ")"},
        {w::kWaitEvent,         0,     5000, {20480},        "t waits for e1 (since " + since + ")"},
        {w::kWaitOrList,        0,     0,    {20480, 20496}, "t waits for e1 or e2"},
        {w::kWaitAndList,       0,     0,    {20480, 20496}, "t waits for e1 and e2"},
        {w::kWaitTimeOrEvent,   50000, 0,    {20496},        "t waits for " + left + " or e2"},
        {w::kWaitTimeOrOrList,  50000, 0,    {20480, 20496}, "t waits for " + left + " or e1 or e2"},
        {w::kWaitTimeOrAndList, 50000, 0,    {20480, 20496}, "t waits for " + left + " or e1 and e2"},
        {w::kWaitStatic,        0,     0,    {20480, 4096},  "t waits for * or e1 or other event"},
        {w::kWaitNothing,       0,     0,    {},             "t"},
        {w::kWaitNone,          0,     0,    {},             "t"},
    };
    // clang-format on
    for (const Case& c : cases) {
        w::ProcessWatchText value;
        value.hasRun = true;
        value.kind = c.kind;
        value.first = c.left;
        value.second = c.since;
        value.events = c.events;
        const std::string written = w::encodeProcessWatch(value);
        SCOPED_TRACE(written);
        EXPECT_EQ(text(row->addWatchValue(String(written.c_str()), String("t"))), c.label);
    }
}

TEST_F(RowWatchTest, EventValuesTellTheCharge) {
    Document* document = simulation(kWatchDesign);
    ASSERT_NE(introspection, nullptr);
    TclObject now;
    now << 0 << 12;
    _jyx_telva_v2::simulation::Interfaces::setListToModel(document, SimulationSession::CurrentTime,
                                                          now);
    ASSERT_EQ(_jyx_telva_v2::simulation::currentTimeOf(session(document)).getSecondCount(), 12u);
    HandleNodeObject* row = shownRow(document, node("top.e1"));
    struct Case {
        const char* value;
        std::string text;
    };
    const Case cases[] = {
        {"%12", "e1 discharged (notified)"},
        {"%11", "e1 discharged"},
        {"@1000", "e1 charged(discharged at " + timeText(document, 1000) + ")"},
        {"pending", "e1 pending"},
        {"%", "e1"},
        {"%abc", "e1"},
        {"%-1", "e1"},
        {"@18446744073709551616", "e1"},
        {"@ 5", "e1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(text(row->addWatchValue(String(c.value), String("e1"))), c.text);
    }
    HandleNodeObject* bare = shownRow(nullptr, node("top.e1"));
    EXPECT_EQ(text(bare->addWatchValue(String("%12"), String("e1"))), "e1");
    EXPECT_EQ(text(bare->addWatchValue(String("pending"), String("e1"))), "e1 pending");
}

// Only the rows in their widget's view ask at a stop (every row until the
// widget says which): one out of view lets go of its request when the model
// would ask it again, and asks anew when it comes back into view, drawn
// without the value it showed until the new one arrives. A container's size
// asks wherever it is.
TEST_F(RowWatchTest, RowsOutOfViewAskOnceTheyComeIntoView) {
    Document* document = simulation(kWatchDesign);
    ASSERT_NE(introspection, nullptr);
    WatcherModel* model = watcher(document);
    ASSERT_NE(model, nullptr);
    auto* seen = new HandleNodeObject(document, node("top.e2"));
    auto* away = new HandleNodeObject(document, node("top.e1"));
    Document* treeDocument = showRows({seen, away});
    auto* tree = _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(treeDocument).getTreeObject();
    ASSERT_NE(tree, nullptr);
    for (HandleNodeObject* row : {seen, away}) {
        row->getLabel();
        EXPECT_TRUE(row->isRequestPlaced());
        EXPECT_TRUE(row->isWatchRequestRelevant()) << "no view told yet";
    }
    away->storeResult("pending");
    away->valueReady();
    away->readyResult = away->result;
    EXPECT_EQ(text(away->getLabel()), "e1 pending");

    tree->setViewRows({unsigned(seen->getNodeId())});
    EXPECT_TRUE(seen->isWatchRequestRelevant());
    EXPECT_FALSE(away->isWatchRequestRelevant());
    // The model lets go of it (at a stop).
    away->result = String();
    away->requestDropped();
    EXPECT_FALSE(away->isRequestPlaced());
    const size_t pending = model->pendingCount();

    // Moving within the view asks nothing; coming into view asks once.
    tree->setViewRows({unsigned(seen->getNodeId())});
    EXPECT_EQ(model->pendingCount(), pending);
    tree->setViewRows({unsigned(seen->getNodeId()), unsigned(away->getNodeId())});
    EXPECT_TRUE(away->isRequestPlaced());
    EXPECT_TRUE(away->isWatchRequestRelevant());
    EXPECT_EQ(model->pendingCount(), pending + 1);
    EXPECT_EQ(text(away->getLabel()), "e1") << "the stale value is not drawn";
    // The stop's value, even the same as before, is drawn.
    away->storeResult("pending");
    EXPECT_TRUE(away->isResultNew());

    // A container's size row out of view still asks.
    const TypePointer intType(types->data(), String("i"));
    ObjRef<LambdaAndType> path(
        new LambdaAndType(new _jyx_telva_v2::lambda::FixedPointerLambda(0x1000), intType));
    ObjRef<RecordingRoot> root(new RecordingRoot(path, node("top"), 0));
    ObjRef<StlSizeHandle> size(new StlSizeHandle(root, path));
    HandleNodeObject* sizeRow = shownRow(document, size);
    _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(trees.back()).getTreeObject()->setViewRows({});
    EXPECT_FALSE(sizeRow->isInView());
    EXPECT_TRUE(sizeRow->isWatchRequestRelevant());
}

// A row made after the widget told its view (a folder opened whose rows fit
// in it: the widget's scroll bar does not move, and it tells nothing more)
// asks at once, until the widget tells a view without it.
TEST_F(RowWatchTest, RowsMadeAfterTheViewWasToldAsk) {
    Document* document = simulation(kWatchDesign);
    ASSERT_NE(introspection, nullptr);
    auto* seen = new HandleNodeObject(document, node("top.e2"));
    Document* treeDocument = showRows({seen});
    auto* tree = _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(treeDocument).getTreeObject();
    ASSERT_NE(tree, nullptr);
    tree->setViewRows({unsigned(seen->getNodeId())});
    auto* opened = new HandleNodeObject(document, node("top.e1"));
    hosts.back()->rows.emplace_back(opened);
    _jyx_telva_tcl::dynamic_tree::Node root(treeDocument);
    root.createChildren(root.getNodeObject());
    ASSERT_GT(opened->getNodeId(), seen->getNodeId());
    opened->getLabel();
    EXPECT_TRUE(opened->isRequestPlaced());
    EXPECT_TRUE(opened->isWatchRequestRelevant());
    tree->setViewRows({unsigned(seen->getNodeId())});
    EXPECT_FALSE(opened->isWatchRequestRelevant());
}

// A size value resizes the container up to its limit (10^6 for a TLM FIFO,
// 10^9 for the others), read in the row's radix; ">..." counts 100000; the
// descriptors the root reports are traced.
TEST_F(RowWatchTest, SizeValuesResizeTheirContainer) {
    Document* document = simulation(kWatchDesign);
    ASSERT_NE(introspection, nullptr);
    const TypePointer intType(types->data(), String("i"));
    ObjRef<LambdaAndType> path(
        new LambdaAndType(new _jyx_telva_v2::lambda::FixedPointerLambda(0x1000), intType));
    struct Case {
        int kind;
        char radix;
        const char* value;
        unsigned long size;  // 0: no resize
    };
    // clang-format off
    const Case cases[] = {
        {0, 'u', "2000000",              2000000},
        {3, 'u', "2000000",              0},
        {3, 'u', "1000000",              1000000},
        {0, 'u', "1000000000",           1000000000},
        {0, 'u', "1000000001",           0},
        {3, 'u', ">1000000 more",        100000},
        {0, 'u', "18446744073709551615", 0},
        {0, 'u', "18446744073709551616", 0},
        {0, 'h', "ff",                   255},
        {0, 'X', "0x10",                 16},
        {0, 'o', "17",                   15},
        {0, 'b', "101",                  5},
        {0, 'u', "0x1f",                 31},
        {0, 'd', "0x1f",                 0},
        {0, 'u', "12abc",                0},
        {0, 'u', "-5",                   0},
        {0, 'u', " 5",                   0},
        {0, 'u', "",                     0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ObjRef<RecordingRoot> root(new RecordingRoot(path, node("top"), c.kind));
        ObjRef<StlSizeHandle> size(new StlSizeHandle(root, path));
        HandleNodeObject* row = shownRow(document, size);
        row->radix = c.radix;
        row->result = String(c.value);
        row->valueReady();
        EXPECT_EQ(root->sizes,
                  c.size == 0 ? std::vector<unsigned long>() : std::vector<unsigned long>{c.size});
    }

    // Without a simulation session nothing is resized, whatever the kind.
    ObjRef<Document> plain(Document::recordDocumentCreation(new Document(testTreeType(), "Plain")));
    for (int kind : {0, 3}) {
        ObjRef<RecordingRoot> root(new RecordingRoot(path, node("top"), kind));
        ObjRef<StlSizeHandle> size(new StlSizeHandle(root, path));
        HandleNodeObject* row = shownRow(plain, size);
        row->result = String("5");
        row->valueReady();
        EXPECT_TRUE(root->sizes.empty()) << kind;
    }

    // The new elements the root reports are traced.
    ObjRef<RecordingRoot> root(new RecordingRoot(path, node("top"), 0));
    root->traced = node("top.sig")->getDescriptor();
    ObjRef<StlSizeHandle> size(new StlSizeHandle(root, path));
    HandleNodeObject* row = shownRow(document, size);
    row->result = String("3");
    EXPECT_FALSE(introspection->isHandleTraced(node("top.sig")));
    row->valueReady();
    EXPECT_TRUE(introspection->isHandleTraced(node("top.sig")));
}

// An sc_fifo<int> of four slots at 0x2000.
const char kFifoDesign[] =
    "design D separator .\n"
    "module top top type 3Top addr 0x1000\n"
    "prim top.f f parent top sub 5 size 4 type 7sc_fifoIiE addr 0x2000\n";

// The rows under `row`, by name, in order.
std::vector<std::string> childNames(NodeObject* row) {
    std::vector<std::string> names;
    for (Blt_TreeNode child = Blt_TreeFirstChild(row->getNode()); child != nullptr;
         child = Blt_TreeNextSibling(child))
        names.push_back(text(Node(row, child).getName()));
    return names;
}

// The row named `name` under `row`; null when none.
NodeObject* childRow(NodeObject* row, const std::string& name) {
    for (Blt_TreeNode child = Blt_TreeFirstChild(row->getNode()); child != nullptr;
         child = Blt_TreeNextSibling(child))
        if (text(Node(row, child).getName()) == name) return Node(row, child).getNodeObject();
    return nullptr;
}

// A host row that makes its rows again at each update of its tree (the
// test lets them go at its end: a row holds its logical parent).
class KeepingHost : public HostRow {
  public:
    bool makeChildren(bool onlyCheck) override {
        if (onlyCheck) return !kept.empty();
        for (const ObjRef<NodeObject>& row : kept) childNode(row);
        return false;
    }
    std::vector<ObjRef<NodeObject>> kept;
};

// The FIFO's "Fields" folder lists num_available and the elements the FIFO
// holds, by the fill its num_available row holds (in that row's radix)
// when the folder makes its rows; a new value tells whether the fill
// changed (which updates the tree); a value that is no fill shows no
// element. Out of view, the fill row asks while a row next
// to it shows, and not once none does.
TEST_F(RowWatchTest, AFifoFolderListsTheValuesTheFifoHolds) {
    types->pointer("Pi", "i");
    types->compound(Type::kClass, "7sc_fifoIiE", "sc_fifo<int>", 16)
        .field("m_buf", "Pi", 0)
        .field("m_ri", "i", 4)
        .field("m_wi", "i", 8)
        .field("m_free", "i", 12)
        .done();
    Document* document = simulation(kFifoDesign);
    ASSERT_NE(introspection, nullptr);
    const Handle* fifo = node("top.f");
    ASSERT_NE(dynamic_cast<const _jyx_telva_v2::systemc::FifoHandle*>(fifo), nullptr);

    auto* host = new KeepingHost;
    hosts.emplace_back(host);
    auto* row = new HandleNodeObject(document, fifo);
    host->kept.emplace_back(row);
    Document* tree = Document::recordDocumentCreation(new Document(testTreeType(), "FifoRows"));
    trees.emplace_back(tree);
    RowTreeBuilder builder(tree, host);
    builder.doBuild(nullptr);
    Node root(tree);
    root.createChildren(root.getNodeObject());
    // Opened as the widget's open command does: the rows stay at updates.
    auto open = [](NodeObject* object) {
        object->removeFromInvisibleRootsList();
        object->childrenCreated = true;
        object->updateChildren();
    };
    open(row);
    auto* folder = dynamic_cast<_jyx_telva_v2::ui::design::FifoFieldsFolderNodeObject*>(
        childRow(row, "Fields"));
    ASSERT_NE(folder, nullptr) << ::testing::PrintToString(childNames(row));
    open(folder);
    // No element before a fill is read.
    EXPECT_EQ(childNames(folder), std::vector<std::string>{"top.f.num_available"});

    const std::vector<std::string> all = {"top.f.num_available", "top.f.element[0]",
                                          "top.f.element[1]", "top.f.element[2]",
                                          "top.f.element[3]"};
    auto first = [&](size_t n) {
        return std::vector<std::string>(all.begin(), all.begin() + 1 + n);
    };
    struct Case {
        char radix;
        const char* value;
        uint64_t fill;                  // the fill the value leaves the folder with
        std::vector<std::string> rows;  // the folder's rows made again
    };
    // clang-format off
    const Case cases[] = {
        {'u', "2",   2, first(2)},
        {'u', "2",   2, first(2)},
        {'d', "0",   0, first(0)},
        {'h', "0x3", 3, first(3)},
        {'b', "1",   1, first(1)},
        {'u', "9",   9, all},       // past the slots: every slot
        {'u', "-1",  9, first(0)},  // no fill: no element
        {'u', "",    0, first(0)},
        {'u', "2 ",  0, first(0)},
        {'u', "4",   4, all},
    };
    // clang-format on
    using _jyx_telva_v2::ui::design::FifoFieldsFolderNodeObject;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The folder and the fill row of the last update.
        folder = dynamic_cast<FifoFieldsFolderNodeObject*>(childRow(row, "Fields"));
        ASSERT_NE(folder, nullptr);
        auto* fill = dynamic_cast<HandleNodeObject*>(childRow(folder, "top.f.num_available"));
        ASSERT_NE(fill, nullptr);
        fill->radix = c.radix;
        fill->result = String(c.value);
        fill->valueReady();
        EXPECT_EQ(folder->getFill(), c.fill);
        // The update makes the folder's rows again.
        folder->updateChildren();
        folder = dynamic_cast<FifoFieldsFolderNodeObject*>(childRow(row, "Fields"));
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(childNames(folder), c.rows);
    }

    // Out of view: the fill row asks still, as a container's size does
    // (an element row is looked for by its path wherever it is).
    auto* fill = dynamic_cast<HandleNodeObject*>(childRow(folder, "top.f.num_available"));
    NodeObject* element = childRow(folder, "top.f.element[3]");
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(element, nullptr);
    auto* view = _jyx_telva_tcl::dynamic_tree::Tree::ofDocument(tree).getTreeObject();
    view->setViewRows({unsigned(element->getNodeId())});
    EXPECT_FALSE(fill->isInView());
    EXPECT_TRUE(fill->isWatchRequestRelevant());
    view->setViewRows({unsigned(row->getNodeId()), unsigned(folder->getNodeId())});
    EXPECT_TRUE(fill->isWatchRequestRelevant());
    host->kept.clear();
}

}  // namespace
}  // namespace design_row_test
