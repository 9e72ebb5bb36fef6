// The stored attribute list of the design namespace: the file text, the
// restore into a fresh namespace of the same design (registered and
// traced), and files that are missing, name vanished nodes or are hostile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/Files.h"
#include "support/TempDir.h"
#include "systemc/NamespaceTestSupport.h"

namespace systemc_test {
namespace {

// The fixture adds a temporary directory for stored lists and a second namespace, so that a test
// can write a list from one namespace and read it into another that has none of the first one's
// attributes or marks.
class AttributeListTest : public NamespaceTest {
  protected:
    // A second namespace over the same design, as a new run gets.
    ObjRef<Introspection> fresh() {
        // Each call replaces the design memory held here, so the fixture holds on to the newest
        // one only.
        fresh_memory = fromDescription(smallDesign('.'));
        return ObjRef<Introspection>(Introspection::createIntrospection(fresh_memory));
    }
    void TearDown() override {
        // As a member it would otherwise be released only when the fixture is destroyed, which is
        // after the base class has torn down.
        fresh_memory = nullptr;
        NamespaceTest::TearDown();
    }
    testsupport::TempDir directory;
    ObjRef<DesignMemory> fresh_memory;
};

TEST_F(AttributeListTest, TheFileTextWithTwoAttributesAndWithNone) {
    load(smallDesign('.'));
    const std::string path = directory.path("attributes");
    // With no attributes the key is still written, followed by an empty list.
    introspection->storeData(path.c_str());
    EXPECT_EQ(testsupport::readFile(path), "Attributes {}");

    const DesignNodeHandle* cpu = node("top.cpu");
    const DesignNodeHandle* core = node("top.cpu.core");
    introspection->addAttribute(cpu);
    introspection->addAttribute(core);
    introspection->storeData(path.c_str());
    // The set's order is its hash order: either is right.
    const std::string a = "{{a Design} {a top} {a cpu}}";
    const std::string b = "{{a Design} {a top} {a cpu} {a core}}";
    const std::string written = testsupport::readFile(path);
    EXPECT_TRUE(written == "Attributes {" + a + " " + b + "}" ||
                written == "Attributes {" + b + " " + a + "}")
        << written;

    // Storing again replaces the content.
    ObjRef<Introspection> other = fresh();
    // This namespace has no attributes, so text left over from the longer list written before
    // would show up here.
    other->storeData(path.c_str());
    EXPECT_EQ(testsupport::readFile(path), "Attributes {}");
    // A place that cannot be written is passed over.
    introspection->storeData(directory.path("missing/attributes").c_str());
    introspection->storeData(nullptr);
    EXPECT_EQ(testsupport::fileSize(directory.path("missing/attributes")), -1);
}

TEST_F(AttributeListTest, RestoredAttributesAreRegisteredAndTraced) {
    load(smallDesign('.'));
    const std::string path = directory.path("attributes");
    introspection->addAttribute(node("top.cpu"));
    introspection->addAttribute(node("top.bus"));
    introspection->storeData(path.c_str());

    ObjRef<Introspection> restored = fresh();
    // Handles belong to their namespace, so the expected ones are looked up again here; those of
    // the first namespace have other addresses.
    const Handle* cpu = restored->getDesignNodeBySystemCPath(String("top.cpu"));
    const Handle* bus = restored->getDesignNodeBySystemCPath(String("top.bus"));
    const Handle* core = restored->getDesignNodeBySystemCPath(String("top.cpu.core"));
    restored->unmarkHandleTraced(cpu);  // marked untraced before the load
    restored->addAttribute(core);       // loading adds, never empties
    restored->loadData(path.c_str());
    // cpu and bus come from the file, while core was added by hand before the load and stays.
    EXPECT_EQ(members(restored->getAttributes()), std::set<const Handle*>({cpu, bus, core}));
    // core is missing here because addAttribute does not mark a handle as traced; the load does
    // that, for the handles it reads.
    EXPECT_EQ(members(restored->getTracedHandles()), std::set<const Handle*>({cpu, bus}));
    // The load leaves the earlier untraced mark alone, so cpu is now in both sets. Marking it with
    // markHandleTraced would have taken it out of this one.
    EXPECT_EQ(members(restored->getUntracedHandles()), std::set<const Handle*>({cpu}));
}

TEST_F(AttributeListTest, MissingVanishedAndHostileFilesChangeNothing) {
    load(smallDesign('.'));
    // The rows that carry a command would create this file if their text were evaluated.
    const std::string marker = directory.path("ran");
    std::string big(10 * 1024 * 1024, 'x');
    big = "Attributes {" + big + "}";
    struct Row {
        const char* name;
        std::string content;
    } rows[] = {
        {"vanished",
         "Attributes {{{a Design} {a top} {a gone}} {{a Design} {a top} {a cpu} {a nope}}}"},
        {"exec", "Attributes {[exec touch " + marker + "]} [exec touch " + marker + "]"},
        {"exec descriptor", "Attributes {{{a Design} {a [exec touch " + marker + "]}}}"},
        {"unbalanced", "Attributes {{{a Design} {a top}"},
        {"not a list", "\"Attributes\"x {"},
        {"value not a list", "Attributes \"{\"\\{"},
        {"other key", "Others {{{a Design} {a top}}}"},
        {"odd", "Attributes"},
        {"empty", ""},
        {"big", big},
    };
    // The rows share one namespace, so an attribute let in by one row stays and fails the later
    // rows too; the first name reported is the guilty one. In the vanished row the second
    // descriptor is good down to top.cpu and fails at its last element, and cpu must not be
    // registered in its place.
    for (const Row& row : rows) {
        const std::string path = directory.path("attributes");
        // A failed write has to stop the test, or the load would read the content of the row
        // before.
        ASSERT_TRUE(testsupport::writeFile(path, row.content));
        introspection->loadData(path.c_str());
        EXPECT_TRUE(introspection->getAttributes().empty()) << row.name;
        EXPECT_TRUE(introspection->getTracedHandles().empty()) << row.name;
    }
    introspection->loadData(directory.path("no such file").c_str());
    introspection->loadData(directory.path("").c_str());  // a directory
    introspection->loadData(nullptr);
    EXPECT_TRUE(introspection->getAttributes().empty());
    EXPECT_EQ(testsupport::fileSize(marker), -1) << "a stored list ran a command";
}

}  // namespace
}  // namespace systemc_test
