// The deque, stack, queue and list roots over the fixture program stopped
// under gdb: the members of its old-ABI unit's gOldSequences (deques of 300
// ints and of 511- and 512-byte elements after pops at the front, a stack
// and a queue fed 1, 2, 3, lists of 0, 1, 5 and 100,001 nodes) and a list
// of the new ABI. Every size and element address equals what the harness
// recorded (the standard library's own answers read by gdb), read in place
// and through the debugger-side procedures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ContainersRealSupport.h"
#include "DebuggeeFacts.h"
#include "access/Watch.h"
#include "lambda/ContainerLambdas.h"
#include "lambda/LambdaKinds.h"
#include "support/ThrownText.h"
#include "systemc/code/CodeChildren.h"
#include "systemc/containers/StlDequeHandle.h"
#include "systemc/containers/StlListHandle.h"
#include "types/SetCurrentTypesData.h"
#include "types/VariablePointer.h"
#include "types/real/RealTypesSupport.h"

namespace systemc_test {
namespace {

using _jyx_telva_v2::lambda::StlListElementLambda;
using _jyx_telva_v2::types::LambdaAndType;
using _jyx_telva_v2::types::TypesData;
using _jyx_telva_v2::types::VariablePointer;

class SequencesRealTest : public ContainersRealSupport {
  protected:
    void SetUp() override {
        ContainersRealSupport::SetUp();
        StlListElementLambda::reset();
        _jyx_telva_v2::lambda::StlListBackwardElementLambda::reset();
    }

    // The path of a global by its (mangled) name, at the address its
    // location gives.
    ConstObjRef<LambdaAndType> globalPath(const char* name) {
        VariablePointer variable(data, String(name));
        EXPECT_NE(variable.getVariable(), nullptr) << name;
        ConstObjRef<_jyx_telva_v2::lambda::Lambda> location(
            new _jyx_telva_v2::lambda::DwarfExprLambda(nullptr,
                                                       variable.getVariableLocationExpr()));
        return ConstObjRef<LambdaAndType>(
            new LambdaAndType(new _jyx_telva_v2::lambda::FixedPointerLambda(location->compute()),
                              variable.getVariableTypePointer()));
    }
    // The member of gOldSequences as the member factory makes it under the
    // module, held by the test.
    const Handle* member(const char* name) {
        ConstObjRef<LambdaAndType> object = globalPath("gOldSequences");
        ConstObjRef<LambdaAndType> path(object->accessField(name));
        EXPECT_NE(path, nullptr) << name;
        return keptMember(name, path);
    }
    static debuggee::Record container(const std::string& name) {
        for (const debuggee::Record& r : facts().all("container"))
            if (r.words.at(2) == name) return r;
        ADD_FAILURE() << "no container " << name;
        return debuggee::Record();
    }

    // The size and the elements of `root` against the records of `name`:
    // element i from the front and from the back, in place and through
    // the debugger, and one past the end. A long list is checked at its
    // first and last 1000 elements and at 20 places at random: a walk
    // between them crosses the whole list.
    void checkSequence(const Handle* root, const std::string& name) {
        SCOPED_TRACE(name);
        ASSERT_NE(root, nullptr);
        ASSERT_NE(root->getStlRoot(), nullptr);
        const debuggee::Record c = container(name);
        ASSERT_FALSE(c.words.empty());
        const uint32_t count = c.number("count");
        const StlRootHandleBase* base = root->getStlRoot();
        EXPECT_EQ(base->getDataSize(), c.number("elementsize"));
        const Handle* size = base->getSizeHandle();
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(size->getAccessType(), 35);
        EXPECT_EQ(watched(size), count > 100000 ? ">100000" : std::to_string(count));
        const std::vector<uint32_t> elements = facts().elements(name.c_str());
        ASSERT_EQ(elements.size(), count);
        std::vector<uint32_t> front, back;
        for (uint32_t i = 0; i < count; ++i) {
            if (count <= 2000 || i < 1000 || i >= count - 1000) front.push_back(i);
            if (count <= 2000 || i < 1000) back.push_back(i);
        }
        if (count > 2000) {
            std::mt19937 random(11);
            for (int k = 0; k < 20; ++k) front.push_back(random() % count);
        }
        for (uint32_t i : front) {
            const Handle* e = at(root, std::to_string(i));
            ASSERT_NE(e, nullptr) << i;
            EXPECT_EQ(inPlace(e), std::to_string(elements[i])) << i;
            EXPECT_EQ(throughDebugger(e), std::to_string(elements[i])) << i;
        }
        for (uint32_t k : back) {
            const Handle* e = at(root, k == 0 ? "end" : "end-" + std::to_string(k));
            ASSERT_NE(e, nullptr) << k;
            EXPECT_EQ(inPlace(e), std::to_string(elements[count - 1 - k])) << "end-" << k;
            EXPECT_EQ(throughDebugger(e), std::to_string(elements[count - 1 - k])) << "end-" << k;
        }
        // One past the end: the list walk answers 0, the deque fails.
        const bool list = base->getStlRootKind() == 2;
        const Handle* beyond = at(root, std::to_string(count));
        EXPECT_EQ(inPlace(beyond), list ? "0" : "fails");
        EXPECT_EQ(throughDebugger(beyond), "0");
        EXPECT_EQ(inPlace(at(root, "end-" + std::to_string(count))), "fails");
    }
};

TEST_F(SequencesRealTest, DequesAcrossTheirBuffersAndMap) {
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    // 128 ints a buffer, the first entered at element 7; elements of 511
    // and of 512 bytes one a buffer, the first in map slot 2.
    for (const char* name : {"ints", "slabs511", "slabs512"}) {
        const Handle* root = member(name);
        EXPECT_NE(dynamic_cast<const StlDequeHandle<FieldHandle>*>(root), nullptr) << name;
        EXPECT_EQ(root->getStlRoot()->getStlRootKind(), 1);
        checkSequence(root, std::string("gOldSequences.") + name);
    }
    EXPECT_EQ(watched(member("ints")->getStlRoot()->getSizeHandle(), 'x'), "0x12c");
    EXPECT_EQ(watched(at(member("ints"), "0")), "2007");
    EXPECT_EQ(watched(at(member("ints"), "end")), "2306");
}

TEST_F(SequencesRealTest, StackAndQueueReadTheirMemberCAsADeque) {
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    for (const char* name : {"stack", "queue"}) {
        SCOPED_TRACE(name);
        const Handle* root = member(name);
        ASSERT_NE(dynamic_cast<const StlDequeAdaptorHandle<FieldHandle>*>(root), nullptr);
        checkSequence(root, std::string("gOldSequences.") + name + ".c");
        // Fed 1, 2, 3: element 0 the front of "c" (a queue's next out, a
        // stack's bottom), [end] its back (the last in, a stack's top).
        EXPECT_EQ(watched(at(root, "0")), "1");
        EXPECT_EQ(watched(at(root, "end")), "3");
        // The type shown is the deque's; the methods are the adaptor's own.
        EXPECT_EQ(text(root->getTypeName()), "deque<int>");
        const std::vector<std::string> all = children(root);
        const std::set<std::string> names(all.begin(), all.end());
        EXPECT_EQ(names.count("(method)push()"), 1u);
        EXPECT_EQ(names.count("(method)push_back()"), 0u) << "a method of the deque";
    }
}

TEST_F(SequencesRealTest, ListsOfTheOldAbiAreWalkedFromTheirAnchor) {
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    for (const char* name : {"empty", "one", "five", "longList"}) {
        const Handle* root = member(name);
        EXPECT_NE(dynamic_cast<const StlListHandle<FieldHandle>*>(root), nullptr) << name;
        checkSequence(root, std::string("gOldSequences.") + name);
    }
    // The long list: its size as the walk counts it, bounded, in every
    // radix; the elements near the end from the anchor backwards.
    const Handle* longList = member("longList");
    EXPECT_EQ(watched(longList->getStlRoot()->getSizeHandle(), 'x'), ">0x186a0");
    EXPECT_EQ(watched(at(member("five"), "2")), "52");
    EXPECT_EQ(inPlace(at(member("one"), "0")), inPlace(at(member("one"), "end")));
    EXPECT_EQ(inPlace(at(member("empty"), "end")), "fails");
}

// A list of the new ABI is "NSt7__cxx114list…", not "St4list…": the rule
// leaves it a plain member, browsed through its fields.
TEST_F(SequencesRealTest, ANewAbiListIsNoListRoot) {
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    ConstObjRef<LambdaAndType> path = globalPath("_Z5gListB5cxx11");
    EXPECT_EQ(path->getLambda()->compute(), facts().one("global", "gList").number("address"));
    EXPECT_EQ(text(path->getTypePointer().getTypePhysicalName()), "NSt7__cxx114listIiSaIiEEE");
    const Handle* made =
        CodeChildren::createAppropriateFieldHandle(node("top"), String("gList"), path);
    kept.emplace_back(made);
    EXPECT_FALSE(made->isStlRoot());
    EXPECT_EQ(made->getStlRoot(), nullptr);
}

// Stand-alone deques, lists and stacks named by descriptors at the
// members' addresses: they read what the members read, and their
// descriptors give them back.
TEST_F(SequencesRealTest, StandAloneSequencesFromDescriptors) {
    _jyx_telva_v2::types::SetCurrentTypesData bind(data);
    ConstObjRef<LambdaAndType> object = globalPath("gOldSequences");
    struct Case {
        const char* member;
        const char* code;
        const char* record;
        const char* kind;
    };
    const Case cases[] = {{"ints", "s", "gOldSequences.ints", "stl_deque_standalone"},
                          {"five", "t", "gOldSequences.five", "stl_list_standalone"},
                          {"queue", "u", "gOldSequences.queue.c", "stl_stack_queue_standalone"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        ConstObjRef<LambdaAndType> path(object->accessField(c.member));
        ASSERT_NE(path, nullptr);
        const uint32_t address = path->getLambda()->compute();
        const std::string descriptor = std::string("{") + c.code + " D " +
                                       std::to_string(int32_t(address)) + " " +
                                       text(path->getTypePointer().getTypePhysicalName()) + "}";
        ConstObjRef<Handle> root(resolve(descriptor.c_str()));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(text(root->getHandleAFSKind()), c.kind);
        EXPECT_EQ(text(root->getDescriptorString()), descriptor);
        EXPECT_EQ(root->getTraceableHandle(), nullptr);
        EXPECT_EQ(root->getWatchableHandle(), root);
        checkSequence(root, c.record);
        EXPECT_EQ(inPlace(resolve((descriptor + " {c 2}").c_str())), inPlace(at(root, "2")));
        // Registered once a size is known: found again by the descriptor.
        TclObject traced;
        traced.makeEmptyList();
        EXPECT_NE(resolve(descriptor.c_str()), root);
        root->getStlRoot()->sizeChanged(3, traced);
        EXPECT_EQ(resolve(descriptor.c_str()), root);
    }
}

}  // namespace
}  // namespace systemc_test
