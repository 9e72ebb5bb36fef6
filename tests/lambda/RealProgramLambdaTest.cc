// Address expressions over the fixture program stopped under gdb
// (tests/debuggee): in memory over its dumps mapped at their addresses, and
// through the debugger commands answering from the same dumps; every
// answer is gdb's (or the standard library's own, for container elements).
#include <algorithm>
#include <random>

#include "LambdaTestSupport.h"

namespace lambda_test {
namespace {

using _jyx_telva_dwarf2::calculator::ContextData;
using _jyx_telva_dwarf2::calculator::ContextProvider;
using _jyx_telva_dwarf2::calculator::RegisterContext;
using _jyx_telva_utl::Local;
using debuggee::Facts;
using debuggee::Record;
using debuggee::StopRegisters;

class RealProgramLambdaTest : public LambdaTest {
  protected:
    void SetUp() override {
        LambdaTest::SetUp();
        debuggee::loadStandIns(interp);
    }
    const Facts& facts = Facts::unoptimized();

    // Both evaluations of `lambda` are `expected`.
    void expectAddress(uint32_t expected, const Lambda* lambda, const std::string& what) {
        EXPECT_EQ(expected, lambda->computeAndCheckCException(0xdead)) << what << " in memory";
        EXPECT_EQ(expected, lambda->computeInGDB()) << what << " through the debugger";
    }
    const Lambda* global(const char* name) {
        return keep(new DwarfExprLambda(nullptr, facts.one("global", name).bytes("location")));
    }
};

TEST_F(RealProgramLambdaTest, GlobalsAndTheirMembers) {
    for (const Record& g : facts.all("global")) {
        expectAddress(g.number("address"), global(g.name().c_str()), g.name());
    }
    for (const Record& m : facts.all("member")) {
        const uint8_t member[] = {0x23, uint8_t(m.number("offset"))};
        const std::string what = m.words[1] + "::" + m.words[2];
        // Folded into the global's expression, and over a fixed address.
        const Lambda* folded = keep(global(m.after("object").c_str())->dwarf(ByteBlock(member, 2)));
        EXPECT_TRUE(dynamic_cast<const DwarfExprLambda*>(folded)) << what;
        expectAddress(m.number("address"), folded, what);
        const uint32_t object = facts.one("global", m.after("object").c_str()).number("address");
        expectAddress(
            m.number("address"),
            keep(new DwarfExprLambda(new FixedPointerLambda(object), ByteBlock(member, 2))), what);
    }
}

TEST_F(RealProgramLambdaTest, VirtualBasesAndMostDerivedObjects) {
    for (const Record& b : facts.all("virtualbase")) {
        const Lambda* base = keep(
            new DwarfExprLambda(new FixedPointerLambda(b.number("from")), b.bytes("expression")));
        expectAddress(b.number("to"), base, b.words[1] + " " + b.words[2] + " -> " + b.words[3]);
    }
    for (const Record& c : facts.all("cast")) {
        const Lambda* whole =
            keep(keep(new FixedPointerLambda(c.number("subobject")))->castToMostDerived());
        expectAddress(c.number("whole"), whole, c.name());
        // From the pointer variable itself: its global, the pointer in it,
        // the object it points into.
        const Lambda* viaPointer =
            keep(keep(global(c.name().c_str())->deref())->castToMostDerived());
        expectAddress(c.number("whole"), viaPointer, c.name() + " through the pointer");
    }
}

// The provider of the register context of the stopped frame.
class StoppedFrame : public ContextProvider {
  public:
    explicit StoppedFrame(RegisterContext* registers) : registers(registers) {}
    RegisterContext* getRegisterContext() const override { return registers; }
    RegisterContext* registers;
};

// The run-time support's frame provider and locator for the stopped frame,
// placed in the arena so that the expressions find the provider at a 32-bit
// address. The locator knows one function and one stack.
class OneFrameLocator : public FrameLocator {
  public:
    OneFrameLocator(uint32_t low, uint32_t high, uint32_t stack, RegisterContext* registers)
        : low(low), high(high), stack(stack), registers(registers) {}
    RegisterContext* locateFrame(uint32_t start, uint32_t end, uint32_t value) const override {
        return start == low && end == high && value == stack ? registers : nullptr;
    }
    uint32_t low, high, stack;
    RegisterContext* registers;
};

class ArenaFrameProvider : public FrameProvider {
  public:
    explicit ArenaFrameProvider(const FrameLocator* locator) : locator(locator) {}
    const FrameLocator* getFrameLocator() const override { return locator; }
    const FrameLocator* locator;
};

TEST_F(RealProgramLambdaTest, ParametersAndLocalsOfTheStoppedFrame) {
    StopRegisters registers(facts.stops.at(0));
    const Record& function = facts.one("function", "fixture_frame");
    const uint32_t low = function.number("low");
    const uint32_t high = function.number("high");
    const ByteBlock frameBase = function.bytes("framebase");

    // The two words a simulation process's stack information holds: the
    // stack and the frame provider.
    OneFrameLocator locator(low, high, 0x5eed0000, &registers);
    auto* provider =
        new (debuggee::arenaAllocate(sizeof(ArenaFrameProvider))) ArenaFrameProvider(&locator);
    uint32_t* words = reinterpret_cast<uint32_t*>(debuggee::arenaAllocate(8));
    words[0] = debuggee::address(provider);
    words[1] = 0x5eed0000;
    const Lambda* frameProvider =
        keep(keep(new FixedPointerLambda(debuggee::address(words)))->deref());
    const Lambda* stack = keep(keep(new FixedPointerLambda(debuggee::address(words + 1)))->deref());

    StoppedFrame stopped(&registers);
    Local<const ContextProvider*> bound(ContextData::current, &stopped);
    for (const Record& v : facts.all("variable")) {
        const ByteBlock location = v.bytes("location");
        const Lambda* onStack = keep(new StackOffsetLambda(0, frameBase, location));
        const Lambda* local =
            keep(new LocalVariableLambda(stack, frameProvider, 0, frameBase, location, low, high));
        if (v.after("kind") == "reference") {
            // The slot holds the address of the object referred to.
            EXPECT_EQ(v.number("address"), keep(onStack->deref())->compute()) << v.name();
            expectAddress(v.number("address"), keep(local->deref()), v.name());
        } else {
            EXPECT_EQ(v.number("address"), onStack->compute()) << v.name();
            expectAddress(v.number("address"), local, v.name());
        }
    }
    EXPECT_EQ(int(facts.all("variable").size()), registers.releases)
        << "each in-memory evaluation released its context";
    provider->~ArenaFrameProvider();
}

// ---- Containers --------------------------------------------------------------------------

class RealContainers : public RealProgramLambdaTest {
  protected:
    // Every element from the front and from the back, in both orders, and
    // a few at random: as the library gives them, or failing past the end.
    // A long container (the list of 100,001 nodes) is walked in order and
    // at 20 places at random: each of those walks may cross the whole list.
    template <class Forward, class Backward>
    void checkElements(const Record& c, Forward forward, Backward backward) {
        const std::vector<uint32_t> expected = facts.elements(c.words[2].c_str());
        const unsigned count = c.number("count");
        ASSERT_EQ(count, expected.size());
        std::vector<unsigned> order(count);
        for (unsigned i = 0; i < count; ++i) order[i] = i;
        std::vector<unsigned> shuffled = order;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
        std::vector<unsigned> reversed(order.rbegin(), order.rend());
        std::vector<std::vector<unsigned>> orders = {order, reversed, shuffled};
        if (count > 1000) {
            // In order, one way of evaluating after the other: the two
            // share the list caches, and an evaluation of the element
            // found last starts again from the anchor.
            for (bool inGDB : {false, true}) {
                for (unsigned i : order) {
                    const Lambda* front = keep(forward(i));
                    const Lambda* back = keep(backward(i));
                    EXPECT_EQ(expected[i], inGDB ? front->computeInGDB()
                                                 : front->computeAndCheckCException(0xdead))
                        << c.words[2] << "[" << i << "]";
                    EXPECT_EQ(
                        expected[count - 1 - i],
                        inGDB ? back->computeInGDB() : back->computeAndCheckCException(0xdead))
                        << c.words[2] << "[" << i << "] from the back";
                }
            }
            orders = {{shuffled.begin(), shuffled.begin() + 20}};
        }
        for (const auto& indices : orders) {
            for (unsigned i : indices) {
                const std::string what = c.words[2] + "[" + std::to_string(i) + "]";
                expectAddress(expected[i], keep(forward(i)), what);
                expectAddress(expected[count - 1 - i], keep(backward(i)), what + " from the back");
            }
        }
        EXPECT_EQ(0xdeadu, keep(backward(count))->computeAndCheckCException(0xdead)) << c.words[2];
        EXPECT_EQ(0u, keep(backward(count))->computeInGDB()) << c.words[2];
    }
};

TEST_F(RealContainers, VectorAndDequeElements) {
    int seen = 0;
    for (const Record& c : facts.all("container")) {
        const std::string kind = c.words[1];
        if (kind == "list") continue;
        const Lambda* start = keep(new FixedPointerLambda(c.number("start")));
        const Lambda* finish = keep(new FixedPointerLambda(c.number("finish")));
        const unsigned size = c.number("elementsize");
        if (kind == "vector") {
            checkElements(
                c, [&](unsigned i) { return new StlVectorElementLambda(start, finish, size, i); },
                [&](unsigned i) {
                    return new StlVectorBackwardElementLambda(start, finish, size, i);
                });
            EXPECT_EQ(0xdeadu,
                      keep(new StlVectorElementLambda(start, finish, size, c.number("count")))
                          ->computeAndCheckCException(0xdead));
        } else {
            checkElements(
                c, [&](unsigned i) { return new StlDequeElementLambda(start, finish, size, i); },
                [&](unsigned i) {
                    return new StlDequeBackwardElementLambda(start, finish, size, i);
                });
        }
        ++seen;
    }
    // Three vectors and two deques, then the vector of vectors, two of its
    // elements and an element of the array of vectors, then the old ABI's
    // three deques and the stack's and queue's member c.
    EXPECT_EQ(14, seen);
}

TEST_F(RealContainers, ListElements) {
    int seen = 0;
    for (const Record& c : facts.all("container")) {
        if (c.words[1] != "list") continue;
        const Lambda* anchor = keep(new FixedPointerLambda(c.number("anchor")));
        StlListElementLambda::reset();
        checkElements(
            c, [&](unsigned i) { return new StlListElementLambda(anchor, i); },
            [&](unsigned i) { return new StlListBackwardElementLambda(anchor, i); });
        // The size as the list-size watches report it shortens walks to
        // the end.
        StlListElementLambda::setSize(c.number("anchor"), c.number("count"));
        const std::vector<uint32_t> expected = facts.elements(c.words[2].c_str());
        for (unsigned i : {0u, c.number("count") - 1, 1u}) {
            if (i < expected.size())
                expectAddress(expected[i], keep(new StlListElementLambda(anchor, i)), c.words[2]);
        }
        // One past the end, walked on from the last element: a walk from
        // the front of the long list passes the step limit and fails.
        if (!expected.empty())
            keep(new StlListElementLambda(anchor, expected.size() - 1))->compute();
        EXPECT_EQ(0u, keep(new StlListElementLambda(anchor, c.number("count")))->compute())
            << "one past the end";
        ++seen;
    }
    EXPECT_EQ(8, seen);
}

// A list that is a local variable of the stopped frame, reached through its
// location in the frame of a simulation process.
TEST_F(RealContainers, ListInTheStoppedFrame) {
    StopRegisters registers(facts.stops.at(0));
    const Record& function = facts.one("function", "fixture_frame");
    OneFrameLocator locator(function.number("low"), function.number("high"), 0, &registers);
    auto* provider =
        new (debuggee::arenaAllocate(sizeof(ArenaFrameProvider))) ArenaFrameProvider(&locator);
    const Lambda* local = keep(new LocalVariableLambda(
        nullptr, new FixedPointerLambda(debuggee::address(provider)), 0,
        function.bytes("framebase"), facts.one("variable", "localList").bytes("location"),
        function.number("low"), function.number("high")));
    // The provider's address is the value of its expression here.
    uint32_t anchor = 0;
    for (const Record& r : facts.records) {
        if (r.kind() == "container" && r.words[2] == "localList") anchor = r.number("anchor");
    }
    expectAddress(anchor, local, "localList");
    const std::vector<uint32_t> expected = facts.elements("localList");
    ASSERT_EQ(3u, expected.size());
    for (unsigned i = 0; i < 3; ++i) {
        expectAddress(expected[i], keep(new StlListElementLambda(local, i)), "localList element");
        expectAddress(expected[2 - i], keep(new StlListBackwardElementLambda(local, i)),
                      "localList from the back");
    }
    provider->~ArenaFrameProvider();
}

}  // namespace
}  // namespace lambda_test
