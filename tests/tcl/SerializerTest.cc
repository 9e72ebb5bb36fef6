// Object graphs as nested Tcl lists: identity numbers, type codes through
// the strings cache, repeated and cyclic references, and rebuilding.
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "support/TclTestSupport.h"
#include "tcl/Serializer.h"
#include "tcl/StringsCacheTestSupport.h"

namespace tcl_test {
namespace {

using _jyx_telva_tcl::utl::Deserializer;
using _jyx_telva_tcl::utl::Serializable;
using _jyx_telva_tcl::utl::Serializer;
using _jyx_telva_utl::String;

// A named node with one optional link.
struct Node : Serializable {
    explicit Node(const char* name, Node* link = nullptr) : name(name), link(link) {}
    void serialize(Serializer& out) const override {
        out.getResult() << name.c_str();
        out.serialize(link);
    }
    std::string name;
    Node* link;
};

using Strings = tcl_test::StringsCache;

class NodeTemplate : public Deserializer::Template {
  public:
    Serializable* restore(Deserializer& in, const TclObject& fields) const override {
        auto node = std::make_unique<Node>(fields.getElement(0).getString());
        Node* result = node.get();
        made.push_back(std::move(node));
        // Registered before its link is rebuilt, as a real template would.
        result->link = static_cast<Node*>(in.restore(fields.getElement(1)));
        return result;
    }
    mutable std::vector<std::unique_ptr<Node>> made;
};

class SerializerTest : public TclTest {
  protected:
    void SetUp() override {
        TclTest::SetUp();
        Deserializer::addTemplate(String(typeid(Node).name()), &nodes);
    }
    void TearDown() override {
        Deserializer::addTemplate(String(typeid(Node).name()), nullptr);
        TclTest::TearDown();
    }
    Strings strings;
    NodeTemplate nodes;
};

TEST_F(SerializerTest, EntriesNumberObjectsAndCodeTheirTypes) {
    Node leaf("leaf");
    Node root("root", &leaf);
    Serializer out(strings);
    out << root;
    EXPECT_EQ(text(out.getResult()), "{1 1 root {2 1 leaf {}}}");
    EXPECT_EQ(strings.getInString(1), typeid(Node).name());
}

TEST_F(SerializerTest, AnObjectMetTwiceIsWrittenOnce) {
    Node shared("s");
    Node a("a", &shared);
    Serializer out(strings);
    out << shared << a;
    EXPECT_EQ(text(out.getResult()), "{1 1 s {}} {2 1 a 1}");
    out.serialize(nullptr);
    EXPECT_EQ(out.getResult().getElementCount(), 3);
    EXPECT_EQ(text(out.getResult().getElement(2)), "");

    // Each top-level serializer numbers from 1 again.
    Serializer again(strings);
    again << a;
    EXPECT_EQ(text(again.getResult()), "{1 1 a {2 1 s {}}}");
}

TEST_F(SerializerTest, ACycleIsWrittenAsABackReferenceAndRebuildsAsNull) {
    Node self("self");
    self.link = &self;
    Serializer out(strings);
    out << self;
    EXPECT_EQ(text(out.getResult()), "{1 1 self 1}");

    Deserializer in(strings);
    auto* rebuilt = static_cast<Node*>(in.restore(out.getResult().getElement(0)));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->name, "self");
    EXPECT_EQ(rebuilt->link, nullptr);
}

TEST_F(SerializerTest, RebuildingKeepsSharedObjectsShared) {
    Node shared("s");
    Node a("a", &shared);
    Node b("b", &shared);
    Serializer out(strings);
    out << a << b;
    Deserializer in(strings);
    auto* ra = static_cast<Node*>(in.restore(out.getResult().getElement(0)));
    auto* rb = static_cast<Node*>(in.restore(out.getResult().getElement(1)));
    ASSERT_NE(ra, nullptr);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->name, "b");
    ASSERT_NE(ra->link, nullptr);
    EXPECT_EQ(ra->link, rb->link);
    EXPECT_EQ(ra->link->name, "s");
    // A reference (the number alone) is the object rebuilt under it.
    EXPECT_EQ(in.restore(TclObject("1")), ra);
    EXPECT_EQ(in.restore(TclObject("2")), ra->link);
}

// An entry with fields under a number already used is a new object, which
// the number names from then on: a batch that reuses a number reads the
// new fields, never the old object's.
TEST_F(SerializerTest, AReusedNumberRebuildsFromItsOwnFields) {
    strings.cacheOutString(String(typeid(Node).name()));  // code 1
    Deserializer in(strings);
    auto* first = static_cast<Node*>(in.restore(TclObject("1 1 first {}")));
    auto* second = static_cast<Node*>(in.restore(TclObject("1 1 second {}")));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ("first", first->name);
    EXPECT_EQ("second", second->name);
    auto* linked = static_cast<Node*>(in.restore(TclObject("3 1 third 1")));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(second, linked->link);
    EXPECT_EQ(nullptr, in.restore(TclObject("7"))) << "a number never rebuilt";
}

TEST_F(SerializerTest, BadEntriesRebuildAsNull) {
    Deserializer in(strings);
    strings.cacheOutString(String(typeid(Node).name()));  // code 1
    strings.cacheOutString(String("no template"));        // code 2
    const char* entries[] = {"",         "0 1 x {}", "abc 1 x {}", "5 0 x {}",
                             "6 9 x {}", "7 2 x {}", "{8",         "9"};
    for (const char* entry : entries) {
        EXPECT_EQ(in.restore(TclObject(entry)), nullptr) << entry;
    }
    EXPECT_NE(in.restore(TclObject("10 1 x {}")), nullptr);
}

}  // namespace
}  // namespace tcl_test
