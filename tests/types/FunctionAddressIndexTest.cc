// The function lookup by address through the index of function addresses:
// its answers against a brute-force walk of the functions table in chain
// order, over random overlapping ranges (nested, equal, empty, wrapped by
// the load shift, at both ends of the address space), and after each kind
// of change of the database.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "types/FunctionAddressIndex.h"
#include "types/TypesDataOnDisk.h"
#include "types/TypesTestSupport.h"

namespace types_test {
namespace {

using _jyx_telva_v2::types::AccessIndexedType;
using _jyx_telva_v2::types::impl::FunctionAddressIndex;

// A function's loaded range and handle, in the table's chain order.
struct Loaded {
    uint32_t start;
    uint32_t end;
    uint32_t handle;
};

class FunctionAddressIndexTest : public TypesTest {
  protected:
    // The root table's functions in chain order, read now.
    static std::vector<Loaded> chain(TypesData* data) {
        std::vector<Loaded> functions;
        AccessIndexedType<TypesDataOnDisk> root = data->getTypesDataOnDisk();
        root->functions.forEach([&functions](Function* f, MemoryIndexType<Function> handle) {
            if (f != nullptr)
                functions.push_back(
                    Loaded{f->getLoadedStart(), f->getLoadedEnd(), handle.getIndex()});
            return true;
        });
        return functions;
    }

    // The answer the lookup must give: the first range in chain order that
    // holds the address.
    static uint32_t bruteForce(const std::vector<Loaded>& functions, uint32_t address) {
        for (const Loaded& f : functions) {
            if (f.start <= address && address < f.end) return f.handle;
        }
        return 0;
    }

    // Compares the database's answers (indexed), and the root's linear walk,
    // with the brute force at every address of `addresses` and next to every
    // range's ends. The number of mismatches.
    static int compare(TypesData* data, std::vector<uint32_t> addresses) {
        const std::vector<Loaded> functions = chain(data);
        for (const Loaded& f : functions) {
            for (const uint32_t end : {f.start, f.end}) {
                addresses.push_back(end - 1);
                addresses.push_back(end);
                addresses.push_back(end + 1);
            }
        }
        addresses.push_back(0);
        addresses.push_back(0xFFFFFFFFu);
        int mismatches = 0;
        for (const uint32_t address : addresses) {
            const uint32_t expected = bruteForce(functions, address);
            const uint32_t indexed = data->getFunctionIndexByAddress(address).getIndex();
            const uint32_t linear =
                data->getTypesDataOnDisk()->getFunctionIndexByAddress(address).getIndex();
            if (indexed != expected || linear != expected) {
                ADD_FAILURE() << std::hex << "address 0x" << address << ": expected 0x" << expected
                              << ", indexed 0x" << indexed << ", linear 0x" << linear;
                if (++mismatches == 10) break;
            }
        }
        return mismatches;
    }

    // Every address from 0 to `last`.
    static std::vector<uint32_t> upTo(uint32_t last) {
        std::vector<uint32_t> all;
        for (uint32_t a = 0; a <= last; ++a) all.push_back(a);
        return all;
    }

    TypesBuilder b;
};

TEST_F(FunctionAddressIndexTest, RandomOverlappingRangesAnswerAsTheLinearWalk) {
    struct Shift {
        int32_t loadAddress;
        int32_t vma;
    };
    // No shift, up, down so that low ranges wrap below 0, and up to the top
    // of the address space so that ranges wrap past it.
    const std::vector<Shift> shifts = {
        {0x1000, 0x1000}, {0x1100, 0x1000}, {0, 0x40}, {int32_t(0xFFFFFF00u), 0}};
    for (unsigned seed = 1; seed <= 12; ++seed) {
        TypesBuilder b;
        std::mt19937 random(seed);
        auto below = [&random](uint32_t n) { return uint32_t(random() % n); };
        std::vector<std::pair<uint32_t, uint32_t>> made;
        const int count = 40 + int(below(120));
        for (int i = 0; i < count; ++i) {
            if (i % 25 == 0) {
                const Shift& s = shifts[below(uint32_t(shifts.size()))];
                b.objectFile(("/lib/o" + std::to_string(i) + ".so").c_str(), "DWARF", s.loadAddress,
                             s.vma);
            }
            uint32_t start = below(0x200);
            uint32_t end = start + 1 + below(0x80);
            const uint32_t kind = below(20);
            if (kind == 0) {
                end = start;  // empty
            } else if (kind == 1) {
                end = start - 1 - below(0x10);  // inverted
            } else if (kind < 5 && !made.empty()) {
                const auto& other = made[below(uint32_t(made.size()))];
                start = other.first;  // the same range
                end = other.second;
            } else if (kind < 9 && !made.empty()) {
                const auto& other = made[below(uint32_t(made.size()))];
                if (other.first < other.second) {  // nested in another
                    start = other.first + below(other.second - other.first);
                    end = start + 1 + below(other.second - start);
                }
            }
            made.emplace_back(start, end);
            // Names repeat: runs of one name lie side by side in the chain.
            const std::string name = "_Z1fv" + std::to_string(below(40));
            b.function(name.c_str(), name.c_str(), "v", nullptr, 0, start, end);
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<uint32_t> addresses = upTo(0x300);
        for (uint32_t a = 0xFFFFFEF0u; a != 0; ++a) addresses.push_back(a);
        EXPECT_EQ(0, compare(b.data(), addresses));
        AccessIndexedType<TypesDataOnDisk> root = b.data()->getTypesDataOnDisk();
        const FunctionAddressIndex index(root->functions);
        EXPECT_LE(index.getSegmentCount(), 2 * chain(b.data()).size() + 1);
    }
}

TEST_F(FunctionAddressIndexTest, EmptyTableAndSegments) {
    EXPECT_EQ(0, compare(b.data(), {0x10, 0x7FFFFFFF}));
    // The header's example: A [10,40), B [20,30) inside it, C [30,50); the
    // chain order is whatever the table gives.
    b.function("_Z1Av", "A()", "v", nullptr, 0, 10, 40);
    b.function("_Z1Bv", "B()", "v", nullptr, 0, 20, 30);
    b.function("_Z1Cv", "C()", "v", nullptr, 0, 30, 50);
    b.function("_Z1Ev", "E()", "v", nullptr, 0, 60, 60);
    EXPECT_EQ(0, compare(b.data(), upTo(70)));
    AccessIndexedType<TypesDataOnDisk> root = b.data()->getTypesDataOnDisk();
    const FunctionAddressIndex index(root->functions);
    // At most: nothing, A, B, A or C, C, nothing.
    EXPECT_LE(index.getSegmentCount(), 6u);
    EXPECT_GE(index.getSegmentCount(), 4u);
}

TEST_F(FunctionAddressIndexTest, AnswersFollowEveryChangeOfTheDatabase) {
    b.objectFile("/lib/a.so", "DWARF", 0x1000, 0);
    b.function("_Z1av", "a()", "v", nullptr, 0, 0x100, 0x200);
    b.function("_Z1bv", "b()", "v", nullptr, 0, 0x180, 0x280);
    b.objectFile("/lib/b.so", "DWARF", 0x1100, 0);
    b.function("_Z1cv", "c()", "v", nullptr, 0, 0x0, 0x100);
    b.function("_Z1dv", "d()", "v", nullptr, 0, 0x80, 0x90);
    b.noObjectFile();
    b.function("_Z1gv", "g()", "v", nullptr, 0, 0x1150, 0x1160);
    const std::vector<uint32_t> around = {0x1000, 0x1100, 0x1150, 0x1180, 0x11FF, 0x1200,
                                          0x1250, 0x1280, 0x2000, 0x2100, 0x2180, 0x3180};
    ASSERT_EQ(0, compare(b.data(), around));

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"a function added through the builder",
         [this] { b.function("_Z1ev", "e()", "v", nullptr, 0, 0x40, 0x60); }},
        {"an object file relocated",
         [this] { b.data()->updateObjectFileLoadAddress("/lib/b.so", 0x2000); }},
        {"an object file relocated through the root",
         [this] { b.objectFile("/lib/a.so", "DWARF", 0x3000, 0); }},
        {"a function entered into the tables without a new record",
         [this] {
             b.setRegistration(false);
             const auto made = b.function("_Z1fv", "f()", "v", nullptr, 0, 0x100, 0x200).done();
             // The index is built before the record is in any table.
             b.data()->getFunctionIndexByAddress(0x3100);
             b.setRegistration(true);
             b.enterUnique<Function>(made.getIndex());
         }},
        {"an object file removed", [this] { b.data()->removeObject("/lib/a.so"); }},
        {"unused records removed",
         [this] {
             {
                 AccessIndexedType<TypesDataOnDisk> root = b.data()->getTypesDataOnDisk();
                 root->objects.freeObjectData("/lib/b.so");
             }
             b.data()->removeUnusedData();
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(0, compare(b.data(), around));
    }
    // Every function went: with its object file, or unlocked (made without
    // one) at the first removal of unused records.
    EXPECT_EQ(0u, chain(b.data()).size());
}

}  // namespace
}  // namespace types_test
