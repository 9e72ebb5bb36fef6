#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "utl/LocalVariable.h"
#include "utl/String.h"
#include "utl/StringTestSupport.h"

namespace _jyx_telva_utl {
namespace {

// Binds 1, 2, 3 in turn, then ends the bindings in the given order, checking
// what readers see after each step.
struct UnbindCase {
    std::vector<int> order;    // indexes of the bindings, in ending order
    std::vector<int> visible;  // value seen after each ending
};

TEST(LocalVariable, BindingsEndInAnyOrder) {
    const UnbindCase cases[] = {
        {{2, 1, 0}, {2, 1, 0}},  // last in, first out
        {{0, 1, 2}, {3, 3, 0}},  // outermost first: readers keep the innermost
        {{1, 2, 0}, {3, 1, 0}},  // middle first
        {{1, 0, 2}, {3, 3, 0}}, {{2, 0, 1}, {2, 2, 0}}, {{0, 2, 1}, {3, 2, 0}},
    };
    for (const UnbindCase& c : cases) {
        LocalVariable<int> v(0);
        std::unique_ptr<Local<int>> bindings[3];
        for (int i = 0; i < 3; ++i) {
            bindings[i].reset(new Local<int>(v, i + 1));
            ASSERT_EQ(i + 1, v.get());
        }
        for (size_t step = 0; step < c.order.size(); ++step) {
            bindings[c.order[step]].reset();
            EXPECT_EQ(c.visible[step], v.get())
                << "case starting " << c.order[0] << ", step " << step;
        }
        // The chain is whole again: a new binding is seen and removed cleanly.
        {
            Local<int> again(v, 7);
            EXPECT_EQ(7, int(v));
        }
        EXPECT_EQ(0, int(v));
    }
}

TEST(LocalVariable, ExceptionLeavingTheScopeEndsTheBinding) {
    static LocalVariable<bool> flag(false);
    try {
        Local<bool> bind(flag, true);
        EXPECT_TRUE(flag.get());
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
        EXPECT_FALSE(flag.get());
    }
}

TEST(LocalVariable, StringValuesAreReleased) {
    String base("base");
    String bound("bound");
    {
        LocalVariable<String> v(base);
        EXPECT_EQ(2, countOf(base));
        {
            Local<String> bind(v, bound);
            EXPECT_EQ(bound.c_str(), v.get().c_str());
            EXPECT_EQ(2, countOf(bound));
        }
        EXPECT_EQ(1, countOf(bound));
        EXPECT_EQ(base.c_str(), v.get().c_str());
    }
    EXPECT_EQ(1, countOf(base));
}

}  // namespace
}  // namespace _jyx_telva_utl
