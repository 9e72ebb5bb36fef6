// Tree selections acquired into a wave of the stand-in viewer, and the
// container sizes asked first through a watch model that records the
// requests (the test answers them): the size answers, an array's one
// acquisition after all its answers, the 101 sizes of a large array, the
// sizes kept and restored, and a selection holding a socket attribute. One
// process per case; every companion is killed by process id at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companions/converter/AcquisitionTestSupport.h"
#include "document/tcl/StorableModels.h"
#include "lambda/LambdaKinds.h"
#include "object/Finalizer.h"
#include "simulation/SessionTreeSelections.h"
#include "simulation/StlAcquiredSizes.h"
#include "simulation/WatcherModel.h"
#include "systemc/code/StlSizeHandle.h"
#include "systemc/containers/StlElementHandles.h"
#include "systemc/containers/StlRootHandle.h"
#include "types/LambdaAndType.h"

namespace simulation_test {
namespace {

using _jyx_telva_v2::simulation::WatcherModel;
using _jyx_telva_v2::systemc::StlRootHandleBase;
using _jyx_telva_v2::types::LambdaAndType;

// A watch model that keeps the requests it is given (weakly, as the real
// one does) and sends nothing.
class RecordingWatcher : public WatcherModel {
  public:
    using WatcherModel::WatcherModel;
    // Copies the descriptor text, so an entry stays readable after the caller's buffer is gone.
    // Entries are appended in the order the sizes are asked, and that position is the index
    // answer() takes.
    bool addRequest(const char* descriptor, WatchRequest* request) override {
        asked.emplace_back(std::string(descriptor), request);
        return true;
    }
    // Nothing empties this list during a case, so the tests compare its size with an earlier
    // count. The second member reads as null once the request has been destroyed.
    std::vector<std::pair<std::string, _jyx_telva_object::WeakObjRef<WatchRequest>>> asked;
};

// A container root over a field of a design node: `count` ints from
// `address`, a size child, no size reader.
class IntRow : public _jyx_telva_v2::systemc::StlRootHandle<_jyx_telva_v2::systemc::FieldHandle> {
  public:
    // Accessible is a virtual base, so this most derived class has to initialise it itself, with
    // the same path the root gets.
    IntRow(const LambdaAndType* path, const Handle* parent, const char* name,
           _jyx_telva_v2::types::TypePointer intType, uint32_t address)
        : Accessible(path),
          StlRootHandle<_jyx_telva_v2::systemc::FieldHandle>(path, parent, String(name), path),
          intType(intType),
          address(address) {
        // The same 4 bytes that createElement() steps by; the two must change together.
        dataSize = 4;
        computeRange();
    }
    int getStlRootKind() const override { return 0; }
    // The size child shares the root's own access path. Its descriptor is the one expected in the
    // watcher's list when the container's size is asked.
    const Handle* createSizeHandle() const override {
        return new _jyx_telva_v2::systemc::StlSizeHandle(this, getAccessPath());
    }
    // Element i lies at address + 4 * i: for a row at 0x3000, element 3 is at 0x300c. The index is
    // not checked against a bound, so the number of elements a test finds is decided by the
    // acquisition code, not by this row.
    const Handle* createElement(unsigned long i) const override {
        _jyx_telva_object::ConstObjRef<LambdaAndType> p(at(address + 4 * uint32_t(i)));
        const Handle* made = new _jyx_telva_v2::systemc::StlElementHandle(this, p, i);
        addSortedAFSChildFromEnd(made, _jyx_telva_v2::systemc::StlElementsComparator());
        return made;
    }
    const Handle* createBackwardElement(unsigned long) const override { return nullptr; }
    const LambdaAndType* getAddressedLambdaAndType() const override { return nullptr; }

  private:
    // Returns a new object that nothing owns yet; the caller has to take a reference, as
    // createElement() does with `p`.
    const LambdaAndType* at(uint32_t where) const {
        return new LambdaAndType(new _jyx_telva_v2::lambda::FixedPointerLambda(where), intType);
    }
    _jyx_telva_v2::types::TypePointer intType;
    uint32_t address;
};

// Fixture for the cases below. A case calls prepared() first, which sets up the watcher and the
// wave, then makes containers with row() and starts an acquisition by descriptor. The size
// requests land in the watcher, answer() completes them by index, and acquired() shows what
// reached the viewer as a result.
class SessionTreeSelectionsTest : public AcquisitionTest {
  protected:
    // The held handles and the watcher are released before the base fixture's own teardown runs.
    void TearDown() override {
        keep.clear();
        watcher = nullptr;
        AcquisitionTest::TearDown();
    }
    Document* prepared() {
        Document* document = designed();
        // Leaves watcher and wave unset when there is no design. ASSERT macros need a void
        // function, so each case checks introspection itself right after this call.
        if (introspection == nullptr) return document;
        auto* holder = dynamic_cast<_jyx_telva_v2::systemc::IntrospectionHolder*>(
            document->getModel(_jyx_telva_v2::systemc::IntrospectionHolder::ID));
        // A held child holds cpu's children list, where the rows go: a list
        // dropped and made again would not have them.
        keep.emplace_back(node("top.cpu.isock"));
        // Registered under the watch model's ID, so code that looks the model up in the document
        // gets this one. It has to be in place before the first acquisition.
        watcher = new RecordingWatcher(document, holder);
        document->addModel(WatcherModel::ID, watcher.operator->());
        wave = str(_jyx_telva_wave::WaveInterface::singleton()->createWaveObj(
            document, session->getSimulationDirectory(), String(dir.path("run1/w.wave").c_str())));
        return document;
    }
    // A new container root named `name` under top.cpu, held by the test.
    const Handle* row(const std::string& name) {
        const Handle* cpu = node("top.cpu");
        // Rows start 0x1000 bytes apart: the first at 0x3000, the second at 0x4000. That is room
        // for exactly 1024 ints of 4 bytes, the largest size a case prepares, so rows do not
        // overlap.
        ObjRef<LambdaAndType> path(new LambdaAndType(
            new _jyx_telva_v2::lambda::FixedPointerLambda(0x3000 + 0x1000 * uint32_t(rows)),
            _jyx_telva_v2::types::TypePointer(types.data(), String("i"))));
        const Handle* made = new IntRow(
            path, cpu, name.c_str(), _jyx_telva_v2::types::TypePointer(types.data(), String("i")),
            0x3000 + 0x1000 * uint32_t(rows));
        ++rows;
        keep.emplace_back(made);  // a children list holds its members weakly
        cpu->addChild(made);
        _jyx_telva_object::Finalizer::run();
        // The acquisition functions receive descriptors, not handles, so a row is usable only if
        // its descriptor resolves back to this very object.
        EXPECT_EQ(introspection->getHandle(nullptr, made->getDescriptor()), made);
        return made;
    }
    // Counts from index 0 up to the first gap, so elements 0, 1 and 3 would give 2.
    static int elements(const Handle* root) {
        int count = 0;
        while (root->getStlRoot()->findElement(count) != nullptr) ++count;
        return count;
    }
    // The document's list of kept sizes, each entry a pair {DESCRIPTOR SIZE}.
    _jyx_telva_document::tcl::StorableTclObjectSet* sizes(Document* document) {
        return document->getModel(SimInterfaces::StlAcquiredSizeList);
    }
    // Answers request `i` with `value` (null: missing).
    void answer(size_t i, const char* value) {
        // A failed ASSERT here leaves only answer(); the calling case goes on.
        ASSERT_LT(i, watcher->asked.size());
        WatcherModel::WatchRequest* request = watcher->asked[i].second;
        ASSERT_NE(request, nullptr) << "request " << i << " kept alive";
        if (value == nullptr) {
            request->result = String();
            request->valueMissing();
        } else {
            // The result is set before the callback, so that the receiver finds it there.
            request->result = String(value);
            request->valueReady();
        }
    }
    // The viewer's acquire requests.
    std::vector<std::string> acquired() { return viewerRequests("acquire"); }

    ObjRef<RecordingWatcher> watcher;
    std::string wave;
    // Rows made so far in this case; it also picks the next row's address.
    int rows = 0;
    std::vector<_jyx_telva_object::ConstObjRef<Handle>> keep;
};

TEST_F(SessionTreeSelectionsTest, SizeAnswersPrepareKeepAndAcquire) {
    Document* document = prepared();
    ASSERT_NE(introspection, nullptr);
    ASSERT_EQ(wave, "wave1");
    // clang-format off
    const struct {
        const char* answer;   // null: missing
        int prepared;
        const char* kept;     // null: nothing kept
    } cases[] = {
        {"1024",    1024, "1024"},
        {">= 1024", 1024, "1024"},
        {"12",      12,   "12"},
        {"abc",     0,    nullptr},
        {"1000000", 0,    nullptr},
        {"0",       0,    nullptr},
        {"",        0,    nullptr},
        {nullptr,   0,    nullptr},
    };
    // clang-format on
    size_t asked = 0;
    // A leading ">= " is accepted and the number after it used, while text, zero, an empty answer
    // and 1000000 prepare and keep nothing. None of these stops the acquisition itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("answer ") + (c.answer != nullptr ? c.answer : "(missing)"));
        // `asked` serves both as the row's name suffix and as the index of its request, which
        // works because every round asks exactly one size.
        const Handle* root = row("r" + std::to_string(asked));
        acquireDescriptorsToWave(session, listOf({root->getDescriptor()}), listOf({listOf({})}),
                                 String(wave.c_str()));
        ASSERT_EQ(watcher->asked.size(), asked + 1);
        EXPECT_EQ(watcher->asked[asked].first,
                  str(root->getStlRoot()->getSizeHandle()->getDescriptorString()));
        EXPECT_EQ(watcher->asked[asked].second->radix, 'd');
        // The watcher holds the request weakly, so running the finalizer before the answer shows
        // that the acquisition code keeps it alive meanwhile.
        _jyx_telva_object::Finalizer::run();
        // Counted after the asking and before the answer: an acquisition sent too early would
        // already be included here, and the check for before + 1 would fail.
        size_t before = acquired().size();
        answer(asked, c.answer);
        EXPECT_EQ(elements(root), c.prepared);
        TclObject pair = listOf({root->getDescriptor(), c.kept != nullptr ? c.kept : "0"});
        EXPECT_EQ(sizes(document)->contains(pair), c.kept != nullptr)
            << text(sizes(document)->serialize());
        std::vector<std::string> now = acquired();
        ASSERT_EQ(now.size(), before + 1) << "acquired in every case";
        EXPECT_NE(now.back().find(wave), std::string::npos);
        EXPECT_NE(now.back().find(text(listOf({"string", root->getDescriptorString()}))),
                  std::string::npos)
            << now.back();
        ++asked;
    }
    {
        SCOPED_TRACE("a later size of one container replaces its kept one");
        const Handle* root = row("again");
        for (const char* value : {"7", "9"}) {
            acquireDescriptorsToWave(session, listOf({root->getDescriptor()}), listOf({listOf({})}),
                                     String(wave.c_str()));
            // The newest request is the one this round has just made.
            answer(watcher->asked.size() - 1, value);
        }
        EXPECT_TRUE(sizes(document)->contains(listOf({root->getDescriptor(), 9})));
        EXPECT_FALSE(sizes(document)->contains(listOf({root->getDescriptor(), 7})));
    }
}

TEST_F(SessionTreeSelectionsTest, AnArrayAcquiresOnceAfterAllItsAnswers) {
    prepared();
    ASSERT_NE(introspection, nullptr);
    const Handle* load = attributeOf("top.cpu", "load");
    {
        SCOPED_TRACE("two roots, answered in reverse order");
        const Handle* a = row("a");
        const Handle* b = row("b");
        acquireDataWithArrayStlRoots(session, listOf({a->getDescriptor(), b->getDescriptor()}),
                                     String(wave.c_str()), load->getDescriptor(),
                                     String("Shown array"));
        ASSERT_EQ(watcher->asked.size(), 2u);
        _jyx_telva_object::Finalizer::run();
        // Index 1 is b's request. Its three elements are prepared at once, although the array
        // still waits for a.
        answer(1, "3");
        EXPECT_TRUE(acquired().empty()) << "nothing before the last answer";
        EXPECT_EQ(elements(b), 3);
        // A missing value counts as an answer too, so the array is acquired with a's size unknown.
        answer(0, nullptr);
        std::vector<std::string> now = acquired();
        ASSERT_EQ(now.size(), 1u);
        EXPECT_NE(now[0].find("Shown array"), std::string::npos) << now[0];
    }
    {
        SCOPED_TRACE("150 roots: 101 sizes asked; their answers acquire once");
        TclObject roots;
        roots.makeEmptyList();
        for (int i = 0; i < 150; ++i) roots << row("m" + std::to_string(i))->getDescriptor();
        // The two requests of the block above are still listed, so the new ones are counted from
        // here.
        size_t first = watcher->asked.size();
        acquireDataWithArrayStlRoots(session, roots, String(wave.c_str()), load->getDescriptor(),
                                     String("Big"));
        ASSERT_EQ(watcher->asked.size() - first, 101u);
        for (size_t i = first; i < watcher->asked.size(); ++i) answer(i, nullptr);
        // The count runs over the whole case: one acquisition from the two roots above and one
        // from this array.
        EXPECT_EQ(acquired().size(), 2u);
    }
    {
        SCOPED_TRACE("roots without a size child: nothing asked, nothing acquired");
        acquireDataWithArrayStlRoots(session, listOf({load->getDescriptor()}), String(wave.c_str()),
                                     load->getDescriptor(), String("None"));
        EXPECT_EQ(acquired().size(), 2u);
    }
}

TEST_F(SessionTreeSelectionsTest, KeptSizesRestoredAndTrimmed) {
    Document* document = prepared();
    ASSERT_NE(introspection, nullptr);
    const Handle* kept = row("kept");
    const Handle* zero = row("zero");
    // One entry to restore, one whose descriptor resolves to nothing and one of size 0. Only the
    // first survives, and its 5 elements are made without an answer from the watcher.
    sizes(document)->restore(
        listOf({listOf({kept->getDescriptor(), 5}), listOf({"{a Design} {a top} {a gone}", 3}),
                listOf({zero->getDescriptor(), 0})}));
    restoreStlSizesForAcquire(session);
    EXPECT_EQ(text(sizes(document)->serialize()),
              text(listOf({listOf({kept->getDescriptor(), 5})})));
    EXPECT_EQ(elements(kept), 5);
    EXPECT_EQ(elements(zero), 0);
}

TEST_F(SessionTreeSelectionsTest, ASocketAttributeInTheSelectionAcquiresOnlyTheSockets) {
    prepared();
    ASSERT_NE(introspection, nullptr);
    const Handle* socket = node("top.cpu.isock");
    const Handle* attribute = socket->getHandleChild(String("last_ReadData"));
    ASSERT_NE(attribute, nullptr);
    const Handle* load = attributeOf("top.cpu", "load");
    // The attribute must start untraced, or the last check could not tell that tracing was undone.
    ASSERT_FALSE(attribute->isTraced());
    acquireDescriptorsToWave(session, listOf({attribute->getDescriptor(), load->getDescriptor()}),
                             listOf({listOf({}), listOf({})}), String(wave.c_str()));
    std::vector<std::string> now = acquired();
    ASSERT_EQ(now.size(), 1u);
    // The request names the socket's pair object, not the attribute that was selected.
    EXPECT_NE(now[0].find(text(listOf({"string", pairOf("top.cpu.isock")->getDescriptorString()}))),
              std::string::npos)
        << now[0];
    EXPECT_EQ(now[0].find(str(load->getDescriptorString())), std::string::npos)
        << "the other selected objects are dropped";
    EXPECT_EQ(mainText(MainInterfaces::TraceMode), "trace_socket_with_data_and_phase");
    EXPECT_FALSE(attribute->isTraced())
        << "acquire_only: traced for the acquisition, then untraced";
}

}  // namespace
}  // namespace simulation_test
