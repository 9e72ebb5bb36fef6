// Recognition of standard strings, streams and containers, and the names
// they show as.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "types/StlTypesRecognizer.h"
#include "types/TypeVisitors.h"
#include "types/TypesTestSupport.h"

namespace types_test {
namespace {

using _jyx_telva_v2::types::impl::StlTypesRecognizer;
using _jyx_telva_v2::types::impl::StlTypesVisitor;

// Method flags: an ordinary member function, non-const or const.
constexpr uint16_t kMutator = 0x0F | (2 << 4);
constexpr uint16_t kConstMember = 0x0B | (2 << 4);

// Counts the visitor operations called and keeps the last one's name.
class Recorder : public StlTypesVisitor {
  public:
    void visit_string(CompoundType*) override { note("string"); }
    void visit_fstream(CompoundType*) override { note("fstream"); }
    void visit_ofstream(CompoundType*) override { note("ofstream"); }
    void visit_ifstream(CompoundType*) override { note("ifstream"); }
    void visit_stringstream(CompoundType*) override { note("stringstream"); }
    void visit_ostringstream(CompoundType*) override { note("ostringstream"); }
    void visit_istringstream(CompoundType*) override { note("istringstream"); }
    void visit_strstream(CompoundType*) override { note("strstream"); }
    void visit_ostrstream(CompoundType*) override { note("ostrstream"); }
    void visit_istrstream(CompoundType*) override { note("istrstream"); }
    void visit_list(CompoundType*, Type*) override { note("list"); }
    void visit_vector(CompoundType*, Type*) override { note("vector"); }
    void visit_set(CompoundType*, Type*) override { note("set"); }
    void visit_multiset(CompoundType*, Type*) override { note("multiset"); }
    void visit_queue(CompoundType*, Type*) override { note("queue"); }
    void visit_deque(CompoundType*, Type*) override { note("deque"); }
    void visit_stack(CompoundType*, Type*) override { note("stack"); }
    void visit_map(CompoundType*, Type*, Type*) override { note("map"); }
    void visit_multimap(CompoundType*, Type*, Type*) override { note("multimap"); }

    int calls = 0;
    std::string last;

  private:
    void note(const char* what) {
        ++calls;
        last = what;
    }
};

class StlTypesRecognizerTest : public TypesTest {
  protected:
    void SetUp() override {
        TypesTest::SetUp();
        b.builtin(Type::kInt, "i", 4);
        b.builtin(Type::kFloat, "d", 8);
        b.referring(Type::kConst, "Ki", "i");
        b.referring(Type::kReference, "Ri", "i");
        b.referring(Type::kReference, "RKi", "Ki");
        b.referring(Type::kReference, "Rd", "d");
    }
    // A container class named `name` whose method `method` has the method
    // type `methodType` (made here: returning `returns`, taking the object
    // pointer and `argument` when given).
    void container(const char* name, const char* method, uint16_t flags, const char* returns,
                   const char* argument = nullptr) {
        const std::string methodType = std::string("M:") + name + method;
        const std::string self = std::string("P") + name;
        b.pointer(self.c_str(), name);
        if (argument != nullptr) {
            b.functionType(methodType.c_str(), returns, {self.c_str(), argument}, false, name);
        } else {
            b.functionType(methodType.c_str(), returns, {self.c_str()}, false, name);
        }
        b.compound(Type::kClass, name, name, 12)
            .method("size", "unknown", kConstMember)
            .method(method, methodType.c_str(), flags);
    }
    std::string visible(const char* name) {
        SetCurrentTypesData bind(b.data());
        return str(Type::getVisibleName(b.data()->getTypeByMangledName(name)));
    }
    Recorder recognize(const char* name) {
        SetCurrentTypesData bind(b.data());
        Recorder recorder;
        auto* type = static_cast<CompoundType*>(b.data()->getTypeByMangledName(name));
        const bool recognized = StlTypesRecognizer::recognizeType(type, recorder);
        EXPECT_EQ(recognized ? 1 : 0, recorder.calls) << name;
        return recorder;
    }

    TypesBuilder b;
};

TEST_F(StlTypesRecognizerTest, StringsAndStreamsByTagPrefixAlone) {
    for (const char* tag :
         {"basic_string<char, std::char_traits<char>, std::allocator<char> >",
          "basic_fstream<char>", "basic_ofstream<char>", "basic_ifstream<char>",
          "basic_stringstream<char>", "basic_ostringstream<char>", "basic_istringstream<char>",
          "basic_strstream<char>", "basic_ostrstream<char>", "basic_istrstream<char>"}) {
        b.compound(Type::kClass, tag, tag, 4);
        const std::string expected = std::string(tag).substr(6, std::string(tag).find('<') - 6);
        EXPECT_EQ(expected, visible(tag));
        EXPECT_EQ(expected, recognize(tag).last);
    }
    b.compound(Type::kClass, "wide", "basic_string<wchar_t>", 4);
    EXPECT_EQ("string", visible("wide"));
}

TEST_F(StlTypesRecognizerTest, ContainersByTheirCharacteristicMethod) {
    container("vector<int>", "front", kMutator, "Ri");
    container("list<int>", "front", kMutator, "Ri");
    container("queue<int>", "front", kMutator, "Ri");
    container("deque<int>", "front", kMutator, "Ri");
    container("stack<int>", "top", kMutator, "Ri");
    container("set<int>", "find", kConstMember, "i", "RKi");
    container("multiset<int>", "find", kMutator, "i", "RKi");
    container("map<int,double>", "operator[]", kMutator, "Rd", "RKi");
    b.compound(Type::kStruct, "4pair", "pair<const int, double>", 16)
        .field("first", "Ki", 0)
        .field("second", "d", 8);
    b.referring(Type::kConst, "K4pair", "4pair");
    b.referring(Type::kReference, "RK4pair", "K4pair");
    container("multimap<int,double>", "insert", kMutator, "i", "RK4pair");
    for (const char* name : {"vector<int>", "list<int>", "queue<int>", "deque<int>", "stack<int>",
                             "set<int>", "multiset<int>"}) {
        EXPECT_EQ(name, visible(name));
    }
    EXPECT_EQ("map<int,double>", visible("map<int,double>"));
    EXPECT_EQ("multimap<int,double>", visible("multimap<int,double>"));
    EXPECT_EQ("multimap", recognize("multimap<int,double>").last);
    // Nested containers close with adjacent brackets.
    b.referring(Type::kReference, "Rlist", "list<int>");
    container("vector<list<int> >", "front", kMutator, "Rlist");
    EXPECT_EQ("vector<list<int>>", visible("vector<list<int> >"));
}

TEST_F(StlTypesRecognizerTest, EvidenceThatFailsLeavesTheTag) {
    // Only a const "front".
    container("vector<int, std::allocator<int> >", "front", kConstMember, "Ri");
    // "find" taking the element by value.
    container("set<double>", "find", kMutator, "i", "d");
    // "operator[]" returning by value.
    container("map<int,int>", "operator[]", kMutator, "i", "RKi");
    // "front" returning a reference to nothing known.
    b.referring(Type::kReference, "Rnothing", "unknown");
    container("list<nothing>", "front", kMutator, "Rnothing");
    // The prefix must start the tag.
    container("myvector<int>", "front", kMutator, "Ri");
    // "insert" whose pair has one field.
    b.compound(Type::kStruct, "4half", "half", 4).field("first", "Ki", 0);
    b.referring(Type::kReference, "R4half", "4half");
    container("multimap<int,none>", "insert", kMutator, "i", "R4half");
    for (const char* name : {"vector<int, std::allocator<int> >", "set<double>", "map<int,int>",
                             "list<nothing>", "myvector<int>", "multimap<int,none>"}) {
        EXPECT_EQ(name, visible(name));
        EXPECT_EQ(0, recognize(name).calls) << name;
    }
    // The first qualifying "front" decides: a later good one is not tried.
    b.compound(Type::kClass, "deque<x>", "deque<x>", 4)
        .method("front", "M:list<nothing>front", kMutator)
        .method("front", "M:vector<int>front", kMutator);
    EXPECT_EQ("deque<x>", visible("deque<x>"));
    SetCurrentTypesData bind(b.data());
    Recorder none;
    EXPECT_FALSE(StlTypesRecognizer::recognizeType(nullptr, none));
    EXPECT_EQ(0, none.calls);
}

TEST_F(StlTypesRecognizerTest, ContainersOfThemselvesEnd) {
    b.referring(Type::kReference, "Rself", "vector<self>");
    container("vector<self>", "front", kMutator, "Rself");
    // A map keyed by itself holding itself: two branches at every level.
    b.referring(Type::kReference, "Rmap", "map<self>");
    container("map<self>", "operator[]", kMutator, "Rmap", "Rmap");
    // The bound is on this process's processor time, not on the wall clock:
    // a machine busy with other tests must not fail a walk that ends.
    const std::clock_t start = std::clock();
    EXPECT_EQ("", visible("vector<self>"));
    EXPECT_EQ("", visible("map<self>"));
#ifdef __SANITIZE_THREAD__
    // ThreadSanitizer makes this walk some twenty times slower; a walk that
    // branched at every level would still not end in time.
    const double bound = 120;
#else
    const double bound = 5;
#endif
    EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, bound);
}

}  // namespace
}  // namespace types_test
