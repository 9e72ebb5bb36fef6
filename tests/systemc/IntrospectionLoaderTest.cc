// Loading design files into shared namespaces: one holder and one read per
// file, reloads on a new stamp (nanoseconds and size), silent unloads, the
// document model re-pointed, files that cannot be read, the stored
// attribute list through the model and the types data through the proxy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/Files.h"
#include "support/TempDir.h"
#include "systemc/IntrospectionLoader.h"
#include "systemc/NamespaceTestSupport.h"

namespace systemc_test {
namespace {

using _jyx_telva_utl::filedata::FileDataChangeEvent;
using _jyx_telva_utl::filedata::FileDataChangeListener;
using _jyx_telva_utl::filedata::FileDataHolder;
typedef _jyx_telva_utl::filedata::FileDataModel<Introspection>::DataHolder DataHolder;

class Counter : public FileDataChangeListener {
  public:
    void fire(const FileDataChangeEvent&) override { ++fired; }
    int fired = 0;
};

class IntrospectionLoaderTest : public NamespaceTest {
  protected:
    // Writes the design `description` describes to `name`, with the
    // modification time `seconds` + `nanoseconds`.
    std::string write(const char* name, const std::string& description, long seconds,
                      long nanoseconds = 0) {
        const std::string path = directory.path(name);
        ObjRef<DesignMemory> design = fromDescription(description);
        design->write(path.c_str());
        setTime(path, seconds, nanoseconds);
        return path;
    }
    static void setTime(const std::string& path, long seconds, long nanoseconds) {
        struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }
    static std::string designOf(const char* top) {
        return std::string("design D\nmodule ") + top + " " + top + "\n";
    }
    static const DesignNodeHandle* find(Introspection* introspection, const char* path) {
        return introspection == nullptr ? nullptr
                                        : introspection->getDesignNodeBySystemCPath(String(path));
    }
    testsupport::TempDir directory;
};

TEST_F(IntrospectionLoaderTest, OneHolderPerFileReloadedOnANewStamp) {
    IntrospectionLoader* loader = IntrospectionLoader::singleton();
    ASSERT_EQ(loader, IntrospectionLoader::singleton());
    const std::string path = write("a.dgn", designOf("one"), 1000000, 5);
    ObjRef<DataHolder> holder = loader->getDataHolder(String(path.c_str()));
    ObjRef<DataHolder> again = loader->getDataHolder(String(path.c_str()));
    EXPECT_EQ(holder.operator->(), again.operator->());
    Introspection* first = holder->getFileData();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(find(first, "one"), nullptr);
    ObjRef<Introspection> keep = first;  // its address cannot be reused

    ObjRef<Counter> counter = new Counter;
    holder->addListener(counter);
    holder->updateFileData();  // unchanged: nothing
    EXPECT_EQ(holder->getFileData(), first);
    EXPECT_EQ(counter->fired, 0);

    // Rewritten within the same second (another nanosecond): read again.
    write("a.dgn", designOf("two"), 1000000, 6);
    holder->updateFileData();
    EXPECT_NE(holder->getFileData(), first);
    EXPECT_NE(find(holder->getFileData(), "two"), nullptr);
    EXPECT_EQ(counter->fired, 1);
    holder->updateFileData();
    EXPECT_EQ(counter->fired, 1);

    // The same time to the nanosecond but another size: read again.
    ObjRef<Introspection> second = holder->getFileData();
    write("a.dgn", designOf("three_longer_name"), 1000000, 6);
    holder->updateFileData();
    EXPECT_NE(find(holder->getFileData(), "three_longer_name"), nullptr);
    EXPECT_EQ(counter->fired, 2);

    // A silent unload, then an update of the unchanged file: read again,
    // nobody told.
    holder->unloadFileDataSilently();
    EXPECT_EQ(holder->getFileData(), nullptr);
    holder->updateFileData();
    EXPECT_NE(find(holder->getFileData(), "three_longer_name"), nullptr);
    EXPECT_EQ(counter->fired, 2);
}

TEST_F(IntrospectionLoaderTest, FilesThatCannotBeReadLeaveNoNamespace) {
    IntrospectionLoader* loader = IntrospectionLoader::singleton();
    // A missing file: nothing loaded, nobody told; created later, it loads.
    const std::string later = directory.path("later.dgn");
    ObjRef<DataHolder> missing = loader->getDataHolder(String(later.c_str()));
    ObjRef<Counter> counter = new Counter;
    missing->addListener(counter);
    missing->updateFileData();
    EXPECT_EQ(missing->getFileData(), nullptr);
    EXPECT_EQ(counter->fired, 0);
    write("later.dgn", designOf("late"), 2000000);
    missing->updateFileData();
    EXPECT_NE(find(missing->getFileData(), "late"), nullptr);
    EXPECT_EQ(counter->fired, 1);

    // A good file replaced by garbage, by a bad magic word, cut in two:
    // no namespace, the listeners told each time.
    const std::string good = testsupport::readFile(later);
    ASSERT_GT(good.size(), 16u);
    std::string badMagic = good;
    badMagic[0] ^= 0x55;
    struct Row {
        const char* name;
        std::string content;
    } rows[] = {
        {"garbage", std::string(4096, '\x7f')},
        {"bad magic", badMagic},
        {"cut", good.substr(0, good.size() / 2)},
        {"empty", ""},
    };
    long second = 2000001;
    for (const Row& row : rows) {
        ASSERT_TRUE(testsupport::writeFile(later, row.content));
        setTime(later, second++, 0);
        const int before = counter->fired;
        missing->updateFileData();
        EXPECT_EQ(missing->getFileData(), nullptr) << row.name;
        EXPECT_EQ(counter->fired, before + 1) << row.name;
        // And back to a good file.
        ASSERT_TRUE(testsupport::writeFile(later, good));
        setTime(later, second++, 0);
        missing->updateFileData();
        EXPECT_NE(find(missing->getFileData(), "late"), nullptr) << row.name;
    }
}

TEST_F(IntrospectionLoaderTest, AFileThatCannotBeReadWritesOneDebugLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = directory.path("bad.dgn");
    ASSERT_TRUE(testsupport::writeFile(path, "not a design"));
    // In a fresh process the debug stream is chosen at its first use: the
    // error stream, with TELVA_DEBUG_INVOKER=1. (The child runs the test
    // again, in a directory of its own.)
    EXPECT_EXIT(
        {
            unsetenv("V2_DEBUG_STREAM");
            unsetenv("V2_DEBUG_ONLY");
            setenv("TELVA_DEBUG_INVOKER", "1", 1);
            ObjRef<DataHolder> holder =
                IntrospectionLoader::singleton()->getDataHolder(String(path.c_str()));
            exit(holder->getFileData() == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^Cannot load the design [^\n]*/bad\\.dgn: [^\n]+\n$");
}

TEST_F(IntrospectionLoaderTest, TheDocumentModelRepointedStoresItsAttributes) {
    const std::string a = write("a.dgn", designOf("alpha"), 3000000);
    const std::string b = write("b.dgn", designOf("beta"), 3000000);
    ObjRef<IntrospectionHolder> model = new IntrospectionHolder;
    ObjRef<Counter> counter = new Counter;
    model->addListener(counter);

    // Without a namespace, storing and loading do nothing.
    const std::string list = directory.path("attributes");
    model->storeData(list.c_str());
    EXPECT_EQ(testsupport::fileSize(list), -1);

    model->setDesignFile(String(a.c_str()));
    EXPECT_EQ(counter->fired, 1);
    EXPECT_NE(find(model->getIntrospection(), "alpha"), nullptr);
    ObjRef<DataHolder> first = model->getHolder();
    // The same file again only updates its holder.
    model->setDesignFile(String(a.c_str()));
    EXPECT_EQ(counter->fired, 1);
    write("a.dgn", designOf("alpha2"), 3000001);
    model->setDesignFile(String(a.c_str()));
    EXPECT_EQ(counter->fired, 2);  // the holder told the model
    EXPECT_NE(find(model->getIntrospection(), "alpha2"), nullptr);

    // Another file: the model leaves the first holder.
    model->setDesignFile(String(b.c_str()));
    EXPECT_EQ(counter->fired, 3);
    EXPECT_NE(find(model->getIntrospection(), "beta"), nullptr);
    write("a.dgn", designOf("alpha3"), 3000002);
    first->updateFileData();
    EXPECT_EQ(counter->fired, 3);

    // The attribute list through the model.
    Introspection* introspection = model->getIntrospection();
    introspection->addAttribute(find(introspection, "beta"));
    model->storeData(list.c_str());
    EXPECT_EQ(testsupport::readFile(list), "Attributes {{{a Design} {a beta}}}");
    ObjRef<IntrospectionHolder> other = new IntrospectionHolder;
    other->setDesignFile(String(b.c_str()));
    EXPECT_EQ(other->getIntrospection(), introspection);  // shared
    introspection->unmarkAllHandleTraced();
    other->loadData(list.c_str());
    EXPECT_TRUE(introspection->isHandleTraced(find(introspection, "beta")));
}

TEST_F(IntrospectionLoaderTest, TypesDataThroughTheDesignFilesHolders) {
    const std::string a = write("a.dgn", designOf("alpha"), 4000000);
    IntrospectionLoader::TypesDataProxy* proxy = IntrospectionLoader::TypesDataProxy::singleton();
    ASSERT_EQ(proxy, IntrospectionLoader::TypesDataProxy::singleton());
    ObjRef<_jyx_telva_utl::filedata::FileDataModel<_jyx_telva_v2::types::TypesData>::DataHolder>
        types = proxy->getDataHolder(String(a.c_str()));
    EXPECT_EQ(types.operator->(), proxy->getDataHolder(String(a.c_str())));
    EXPECT_EQ(text(types->getFilename()), a);
    ObjRef<DataHolder> holder = IntrospectionLoader::singleton()->getDataHolder(String(a.c_str()));
    ASSERT_NE(holder->getFileData(), nullptr);
    EXPECT_EQ(types->getFileData(), holder->getFileData()->getDesignMemory()->getTypesData());
    // No namespace, no types data.
    ObjRef<DataHolder> none =
        IntrospectionLoader::singleton()->getDataHolder(String(directory.path("x.dgn").c_str()));
    EXPECT_EQ(proxy->getDataHolder(String(directory.path("x.dgn").c_str()))->getFileData(),
              nullptr);
}

}  // namespace
}  // namespace systemc_test
