// Shared file data: one holder per file whatever name reaches it, reloads on
// a new modification time, failing loads, silent unloads, models moving
// between files, and the proxies for data carried inside other data. Real
// files live in a temporary folder; modification times are set explicitly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "object/FileData.h"
#include "object/FileDataProxy.h"
#include "object/ObjectTestSupport.h"
#include "support/TempDir.h"
#include "utl/Env.h"
#include "utl/Exception.h"

namespace object_test {
namespace {

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using namespace _jyx_telva_utl::filedata;

// Data carried inside a TextData: the rest of a first line "carries <text>".
class CarriedData : public Tracked {
  public:
    // The prefix gives carried data its own destruction count: "carries alpha" in a file becomes
    // an object named "carried:alpha", counted apart from the "text:carries alpha" that holds it.
    explicit CarriedData(const std::string& text) : Tracked(("carried:" + text).c_str()) {}
};

// The loaded form of a test file: its text, destroyed as "text:<text>".
class TextData : public Tracked {
  public:
    // In the body below, text means the parameter, which hides the member of that name; both hold
    // the same string by then.
    explicit TextData(const std::string& text) : Tracked(("text:" + text).c_str()), text(text) {
        const std::string prefix = "carries ";
        // compare clamps the length to what the text has, so a short text such as "plain" is
        // simply unequal. A match proves that at least 8 characters are there, which keeps the
        // substr below within range: "carries alpha" gives "alpha".
        if (text.compare(0, prefix.size(), prefix) == 0) {
            carried = new CarriedData(text.substr(prefix.size()));
        }
    }
    const std::string text;
    // Null unless the text starts with the prefix. The reference ties the carried object's life to
    // this one, so releasing the TextData lets one pass destroy both.
    ObjRef<CarriedData> carried;
};

}  // namespace
}  // namespace object_test

namespace _jyx_telva_utl {
namespace filedata {
// A specialization has to stand in the namespace of its template and come before the first use
// that would instantiate it, so the test namespaces are closed here and reopened below, ahead of
// the proxy typedefs.
template <>
struct FileDataConversion<object_test::CarriedData, object_test::TextData> {
    // Reads through data without a check, so a caller must rule out null first. The result is null
    // for a text that carries nothing, and otherwise stays owned by the TextData.
    static object_test::CarriedData* convert(object_test::TextData* data) { return data->carried; }
};
}  // namespace filedata
}  // namespace _jyx_telva_utl

namespace object_test {
namespace {

typedef FileDataModel<TextData> TextModel;
// The type the loader and the model hand out. Tests that need getEntryCount, getSilentStamp or
// checkInvariants cast it down to ConcreteTextHolder.
typedef TextModel::DataHolder TextHolder;
typedef FileDataHolder<TextData> ConcreteTextHolder;
typedef FileDataModel<CarriedData> CarriedModel;
typedef FileDataLoaderProxy<CarriedData, TextData> CarriedLoader;
// Named so that a test can cast a proxy's holder to it and reach the inner holder through
// getInner.
typedef FileDataHolderProxy<CarriedData, TextData> CarriedHolder;

// Reads the whole file; throws an Exception pointer when it cannot be opened
// or holds the word "corrupt", as a real database reader does on bad input.
std::string readText(const String& filename) {
    FILE* file = std::fopen(filename, "r");
    if (file == nullptr)
        Exception::throwException(("Cannot open " + std::string(filename.c_str())).c_str());
    std::string text;
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    // Closed before the content is judged, so that the throw below does not leave the file open.
    std::fclose(file);
    if (text.find("corrupt") != std::string::npos) {
        Exception::throwException(("Damaged file " + std::string(filename.c_str())).c_str());
    }
    return text;
}

// The loader of test files; keeps the name of every load it was asked for.
class TextLoader : public FileDataLoader<TextData> {
  public:
    // The name is noted before the read, so failed attempts count in loads too. A file that cannot
    // be opened or is damaged ends as a null result, which the holder takes as "no data";
    // exceptions of other types pass through.
    TextData* loadFileData(const String& filename) override {
        loads.push_back(filename.c_str());
        try {
            return new TextData(readText(filename));
        } catch (Exception*) {
            return nullptr;
        }
    }
    // Names as the holder passed them, one entry per attempt. Tests compare its size to tell a
    // real read from an answer out of an existing holder.
    std::vector<std::string> loads;
};

// Names of the listeners told, in order.
std::vector<std::string>& calls() {
    // One list for all recorders, so the order between different listeners can be checked. It
    // outlives a single test, which is why SetUp clears it.
    static std::vector<std::string> names;
    return names;
}

// A listener that logs its name and then runs an optional action.
class Recorder : public FileDataChangeListener {
  public:
    explicit Recorder(const std::string& name) : name(name) {}
    void fire(const FileDataChangeEvent&) override {
        // Logged before the action runs, so a listener that throws or unregisters itself still
        // shows up in calls().
        calls().push_back(name);
        // An empty std::function throws when called, hence the test for recorders without an
        // action.
        if (action) action();
    }
    const std::string name;
    std::function<void()> action;
};

// Must differ from 0, also after the small offsets the tests add or subtract: a missing file
// counts as time 0, which equals the stamp of a holder that has loaded nothing.
const time_t kBaseTime = 1000000000;

class FileDataTest : public ObjectModelTest {
  protected:
    // The base set-up runs first because the loader made below is itself an object of the model.
    // Derived fixtures rely on calls() being empty and on recorders starting at index 0 when this
    // returns.
    void SetUp() override {
        ObjectModelTest::SetUp();
        calls().clear();
        tempDir.reset(new testsupport::TempDir());
        dir = tempDir->path();
        loader = new TextLoader;
    }
    // Runs in the reverse order of SetUp: the fixture lets go of its objects before the base
    // fixture tears down. Derived fixtures release their model or proxy first and then call this.
    void TearDown() override {
        loader = nullptr;
        recorders.clear();
        tempDir.reset();
        ObjectModelTest::TearDown();
    }

    String path(const std::string& name) const { return (dir + "/" + name).c_str(); }
    // Writes `text` into the file and sets its modification time to `time`.
    void write(const std::string& name, const std::string& text, time_t time = kBaseTime) {
        // Mode "w" empties an existing file in place instead of making a new one, so hard links
        // and symbolic links to it still reach the same file after a rewrite.
        FILE* file = std::fopen(path(name), "w");
        ASSERT_NE(nullptr, file);
        std::fputs(text.c_str(), file);
        // Buffered text may reach the disk only here, so a failed write can show up in this
        // result.
        ASSERT_EQ(0, std::fclose(file));
        // Has to follow the close: flushing the buffer would otherwise move the modification time
        // to the present again.
        setTime(name, time);
    }
    // Sets the modification time of the file (of the target, for a link).
    void setTime(const std::string& name, time_t time) {
        // Entry 0 is the access time and entry 1 the modification time. The zero nanoseconds make
        // two calls with the same seconds give exactly equal times.
        struct timespec times[2];
        times[0].tv_sec = time;
        times[0].tv_nsec = 0;
        times[1] = times[0];
        // Flag 0 makes the call follow symbolic links, so naming a link changes the file behind
        // it.
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, path(name), times, 0));
    }
    void link(const std::string& target, const std::string& name) {
        ASSERT_EQ(0, ::symlink(path(target), path(name)));
    }

    // The holder of the file `name`, held by the fixture until the test ends.
    TextHolder* hold(const std::string& name) {
        // The loader returns a holder that nobody need own yet; the reference stored on the next
        // line is what carries it through later finalization passes. Calling this twice for one
        // file merely stores a second reference.
        TextHolder* h = loader->getDataHolder(path(name));
        held.push_back(h);
        return h;
    }
    // The text of the holder's data; "<null>" without data.
    static std::string textOf(TextHolder* h) {
        TextData* data = h->getFileData();
        return data != nullptr ? data->text : "<null>";
    }
    // A listener named `name`, kept alive by the fixture.
    Recorder* recorder(const std::string& name) {
        // Holders and models do not keep their listeners alive, so this reference must. Growing
        // the vector moves the references and not the recorders, so pointers returned earlier stay
        // valid.
        recorders.push_back(new Recorder(name));
        return recorders.back();
    }

    std::unique_ptr<testsupport::TempDir> tempDir;
    std::string dir;
    ObjRef<TextLoader> loader;
    // Tests that need a holder to die must not obtain it through hold(), since an entry here keeps
    // it alive.
    std::vector<ObjRef<TextHolder>> held;
    // In order of creation, so recorders[0] is the first one made in the test, or "M" in the model
    // tests, where SetUp makes it.
    std::vector<ObjRef<Recorder>> recorders;
};

// ---------------------------------------------------------------- one holder per file

TEST_F(FileDataTest, SameNameGivesOneHolderAndOneLoad) {
    write("a.db", "alpha");
    TextHolder* first = hold("a.db");
    TextHolder* second = loader->getDataHolder(path("a.db"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::vector<std::string>{path("a.db").c_str()}, loader->loads);
    EXPECT_EQ("alpha", textOf(first));
    EXPECT_EQ(path("a.db"), first->getFilename());
    // The file b.db was not written: a holder is given out for a name without a file as well.
    EXPECT_NE(first, hold("b.db")) << "another file has a holder of its own";
}

// Each row names the file through another path; the first request decides
// the holder's name.
TEST_F(FileDataTest, OtherNamesOfTheSameFileGiveTheSameHolder) {
    write("a.db", "alpha");
    ASSERT_EQ(0, ::mkdir(path("sub").c_str(), 0700));
    // Together with the next line this makes a chain, symsym.db to sym.db to a.db, so one row
    // needs more than a single link followed.
    link("a.db", "sym.db");
    link("sym.db", "symsym.db");
    // Qualified because the fixture's own link() makes symbolic links and hides the system call. A
    // hard link is an equal name of the file with no target to resolve, so comparing resolved
    // paths would not be enough for its row.
    ASSERT_EQ(0, ::link(path("a.db"), path("hard.db")));
    _jyx_telva_utl::Env::setenv("FILEDATA_TEST_DIR", dir.c_str());
    _jyx_telva_utl::Environ::updateProcessEnviron(true);

    struct Case {
        const char* first;
        std::string second;
    } cases[] = {
        {"a.db", path("sym.db").c_str()},    {"sym.db", path("a.db").c_str()},
        {"a.db", path("symsym.db").c_str()}, {"a.db", path("hard.db").c_str()},
        {"a.db", dir + "/sub/../a.db"},      {"a.db", "$FILEDATA_TEST_DIR/a.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        loader->loads.clear();
        // A local reference instead of hold(), which would keep the first row's holder for the
        // whole test. The second row would then find the holder named a.db, while it expects one
        // named sym.db.
        ObjRef<TextHolder> h = loader->getDataHolder(path(c.first));
        EXPECT_EQ(static_cast<TextHolder*>(h), loader->getDataHolder(c.second.c_str()));
        EXPECT_EQ(1u, loader->loads.size());
        EXPECT_EQ(path(c.first), h->getFilename());
        EXPECT_EQ("alpha", textOf(h));
        h = nullptr;
        ASSERT_TRUE(Finalizer::run());  // next row starts without holders
    }
    _jyx_telva_utl::Env::unsetenv("FILEDATA_TEST_DIR");
    _jyx_telva_utl::Environ::updateProcessEnviron(true);
}

TEST_F(FileDataTest, UnreferencedHolderIsFinalizedAndTheFileReadAgain) {
    write("a.db", "alpha");
    loader->getDataHolder(path("a.db"));  // floating: nobody holds it
    ASSERT_TRUE(Finalizer::run());
    // One pass takes both: destroying the holder drops the last reference to its data, and the
    // data goes in the same run.
    EXPECT_EQ(1, destructions("text:alpha")) << "the holder released its data";

    TextHolder* again = hold("a.db");
    EXPECT_EQ(2u, loader->loads.size());
    EXPECT_EQ("alpha", textOf(again));
    EXPECT_EQ(again, hold("a.db"));
    ASSERT_TRUE(Finalizer::run());
    EXPECT_EQ(1, destructions("text:alpha")) << "a held holder keeps its data";
}

TEST_F(FileDataTest, LookupDoesNotUpdate) {
    write("a.db", "alpha");
    TextHolder* h = hold("a.db");
    write("a.db", "beta", kBaseTime + 5);
    // Finding an existing holder does not compare times, even though the file is now 5 seconds
    // newer. Callers that want fresh data must call updateFileData themselves.
    EXPECT_EQ(h, loader->getDataHolder(path("a.db")));
    EXPECT_EQ("alpha", textOf(h));
    EXPECT_EQ(1u, loader->loads.size());
}

// ---------------------------------------------------------------- reloading

TEST_F(FileDataTest, NewModificationTimeReloadsAndTellsListenersInOrder) {
    write("a.db", "alpha");
    TextHolder* h = hold("a.db");
    h->addListener(recorder("A"));
    h->addListener(recorder("B"));
    h->addListener(recorders[0]);  // once only
    h->addListener(nullptr);
    EXPECT_TRUE(calls().empty()) << "registering tells nobody";

    h->updateFileData();
    EXPECT_TRUE(calls().empty()) << "unchanged time: nothing happens";
    EXPECT_EQ(1u, loader->loads.size());

    // A plain pointer on purpose. A counted reference would keep the old data alive through the
    // pass below, and its destruction count would stay 0.
    TextData* old = h->getFileData();
    write("a.db", "beta", kBaseTime + 10);
    h->updateFileData();
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), calls());
    EXPECT_EQ("beta", textOf(h));
    EXPECT_EQ(2u, loader->loads.size());
    EXPECT_EQ("alpha", old->text) << "old data survives until the next pass";
    ASSERT_TRUE(Finalizer::run());
    EXPECT_EQ(1, destructions("text:alpha"));
    EXPECT_EQ(0, destructions("text:beta"));

    h->removeListener(recorders[0]);
    calls().clear();
    // The text is still "beta", so this shows that the time alone triggers the reload and the
    // event.
    setTime("a.db", kBaseTime - 10);  // any change counts, also backwards
    h->updateFileData();
    EXPECT_EQ(std::vector<std::string>{"B"}, calls());
}

TEST_F(FileDataTest, RewriteWithinTheSameSecondIsNotSeen) {
    write("a.db", "alpha");
    TextHolder* h = hold("a.db");
    h->addListener(recorder("A"));
    // Text and length both differ from before, yet the time is equal, and the time is all that
    // updateFileData goes by.
    write("a.db", "beta", kBaseTime);
    h->updateFileData();
    EXPECT_EQ("alpha", textOf(h));
    EXPECT_TRUE(calls().empty());
}

TEST_F(FileDataTest, MissingFileStaysEmptyUntilItAppears) {
    TextHolder* h = hold("late.db");
    h->addListener(recorder("A"));
    EXPECT_EQ(nullptr, h->getFileData());
    EXPECT_TRUE(loader->loads.empty()) << "time 0 equals the initial stamp";
    h->updateFileData();
    EXPECT_TRUE(calls().empty());

    write("late.db", "alpha");
    h->updateFileData();
    EXPECT_EQ("alpha", textOf(h));
    EXPECT_EQ(std::vector<std::string>{"A"}, calls());

    // Without the file the time reads as 0 and no longer matches the stamp kBaseTime, so the
    // disappearance is handled as a change: the data is dropped and the listener told a second
    // time.
    ASSERT_EQ(0, ::unlink(path("late.db")));
    h->updateFileData();
    EXPECT_EQ(nullptr, h->getFileData()) << "a vanished file leaves no data";
    EXPECT_EQ((std::vector<std::string>{"A", "A"}), calls());
}

TEST_F(FileDataTest, FailingLoadDropsTheDataTellsListenersAndIsNotRetried) {
    write("a.db", "alpha");
    TextHolder* h = hold("a.db");
    h->addListener(recorder("A"));

    write("a.db", "corrupt", kBaseTime + 1);
    h->updateFileData();
    EXPECT_EQ(nullptr, h->getFileData()) << "old data replaced even when loading failed";
    EXPECT_EQ(std::vector<std::string>{"A"}, calls());
    EXPECT_EQ(2u, loader->loads.size());
    ASSERT_TRUE(Finalizer::run());
    EXPECT_EQ(1, destructions("text:alpha"));

    // The failed attempt has still recorded the time kBaseTime + 1, so this call sees an unchanged
    // file. Without that, each update would read the damaged file again.
    h->updateFileData();
    EXPECT_EQ(2u, loader->loads.size()) << "no retry until the time changes";

    write("a.db", "gamma", kBaseTime + 2);
    h->updateFileData();
    EXPECT_EQ("gamma", textOf(h));
    EXPECT_EQ((std::vector<std::string>{"A", "A"}), calls());
}

TEST_F(FileDataTest, NewHolderOfAnUnreadableFileIsEmpty) {
    write("bad.db", "corrupt");
    TextHolder* h = hold("bad.db");
    EXPECT_EQ(nullptr, h->getFileData());
    EXPECT_EQ(1u, loader->loads.size());
    EXPECT_EQ(h, hold("bad.db")) << "the empty holder is shared like any other";
}

TEST_F(FileDataTest, HolderWhoseLoaderIsGoneLoadsNothingMore) {
    write("a.db", "alpha");
    TextHolder* h = hold("a.db");
    h->addListener(recorder("A"));
    // The fixture held the only reference, and the holder's own link to its loader does not keep
    // it alive, so the next pass destroys the loader.
    loader = nullptr;
    ASSERT_TRUE(Finalizer::run());
    EXPECT_EQ("alpha", textOf(h)) << "the holder outlives its loader";

    write("a.db", "beta", kBaseTime + 1);
    // The new time still counts as a change, but there is no loader left to ask: the old data
    // goes, nothing replaces it, and the listener hears of it.
    h->updateFileData();
    EXPECT_EQ(nullptr, h->getFileData());
    EXPECT_EQ(std::vector<std::string>{"A"}, calls());
}

TEST_F(FileDataTest, ListenerExceptions) {
    write("a.db", "alpha");
    TextHolder* h = hold("a.db");
    Recorder* a = recorder("A");
    // An Exception pointer is swallowed for the listener that threw it, and the walk goes on to B.
    a->action = [] { Exception::throwException("listener failed"); };
    h->addListener(a);
    h->addListener(recorder("B"));

    write("a.db", "beta", kBaseTime + 1);
    EXPECT_NO_THROW(h->updateFileData());
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), calls());
    EXPECT_TRUE(reports().empty()) << "nothing reported";

    // Exceptions of other types are not caught by the walk: it ends at A, B is not told, and the
    // caller of updateFileData receives the exception.
    a->action = [] { throw std::runtime_error("foreign"); };
    calls().clear();
    write("a.db", "gamma", kBaseTime + 2);
    EXPECT_THROW(h->updateFileData(), std::runtime_error);
    EXPECT_EQ(std::vector<std::string>{"A"}, calls());
    EXPECT_EQ("gamma", textOf(h)) << "the data was replaced before anybody was told";
}

TEST_F(FileDataTest, FinalizedListenerIsDropped) {
    write("a.db", "alpha");
    TextHolder* h = hold("a.db");
    h->addListener(recorder("A"));
    h->addListener(recorder("B"));
    // Drops the only reference to A, as the holder's list does not count as one. The dead entry is
    // removed by the next notification, which leaves one entry for B.
    recorders.erase(recorders.begin());
    ASSERT_TRUE(Finalizer::run());

    write("a.db", "beta", kBaseTime + 1);
    h->updateFileData();
    EXPECT_EQ(std::vector<std::string>{"B"}, calls());
    EXPECT_EQ(1u, dynamic_cast<ConcreteTextHolder*>(h)->getEntryCount());
}

TEST_F(FileDataTest, ListenerMayUnregisterDuringNotification) {
    write("a.db", "alpha");
    TextHolder* h = hold("a.db");
    Recorder* a = recorder("A");
    // A removes itself while the holder is walking its list. The walk must neither skip B nor
    // stop, and the second change must reach B alone, giving A, B, B.
    a->action = [h, a] { h->removeListener(a); };
    h->addListener(a);
    h->addListener(recorder("B"));

    write("a.db", "beta", kBaseTime + 1);
    h->updateFileData();
    write("a.db", "gamma", kBaseTime + 2);
    h->updateFileData();
    EXPECT_EQ((std::vector<std::string>{"A", "B", "B"}), calls());
}

// ---------------------------------------------------------------- silent unloads

TEST_F(FileDataTest, SilentUnload) {
    write("a.db", "alpha");
    ConcreteTextHolder* h = dynamic_cast<ConcreteTextHolder*>(hold("a.db"));
    h->addListener(recorder("A"));

    h->unloadFileDataSilently();
    h->checkInvariants();
    EXPECT_EQ(nullptr, h->getFileData());
    EXPECT_TRUE(calls().empty());
    // The unload left the data without a reference, so this pass destroys it and the text seen
    // below can come only from a second load.
    ASSERT_TRUE(Finalizer::run());
    EXPECT_EQ(1, destructions("text:alpha"));

    h->updateFileData();  // unchanged file: back without a word
    EXPECT_EQ("alpha", textOf(h));
    EXPECT_EQ(2u, loader->loads.size());
    EXPECT_TRUE(calls().empty());
    h->checkInvariants();

    h->unloadFileDataSilently();
    write("a.db", "beta", kBaseTime + 1);
    h->updateFileData();  // changed meanwhile: reloaded and told
    EXPECT_EQ("beta", textOf(h));
    EXPECT_EQ(std::vector<std::string>{"A"}, calls());
    h->checkInvariants();
}

// The time remembered by a silent unload hushes only the first reload: a
// file that later returns to that time has changed like any other.
TEST_F(FileDataTest, SilentStampCoversOnlyTheFirstReload) {
    write("a.db", "alpha");
    ConcreteTextHolder* h = dynamic_cast<ConcreteTextHolder*>(hold("a.db"));
    h->addListener(recorder("A"));
    h->unloadFileDataSilently();
    h->updateFileData();
    EXPECT_TRUE(calls().empty());
    // Zero means that no time is remembered; the quiet reload has used it up.
    EXPECT_EQ(0, h->getSilentStamp());

    write("a.db", "beta", kBaseTime + 1);
    h->updateFileData();
    // Back to the very time the silent unload had noted. Were it still remembered, this reload
    // would pass unannounced and calls() would hold one "A" instead of two.
    write("a.db", "gamma", kBaseTime);  // restored with its old time
    h->updateFileData();
    EXPECT_EQ("gamma", textOf(h));
    EXPECT_EQ((std::vector<std::string>{"A", "A"}), calls());
}

TEST_F(FileDataTest, SilentUnloadOfAMissingFileStaysQuiet) {
    TextHolder* h = hold("none.db");
    h->addListener(recorder("A"));
    h->unloadFileDataSilently();
    h->updateFileData();
    EXPECT_TRUE(loader->loads.empty());
    EXPECT_TRUE(calls().empty());
}

// ---------------------------------------------------------------- models

class FileDataModelTest : public FileDataTest {
  protected:
    // The base set-up comes first, since it clears calls() and provides the loader. "M" is the
    // first recorder made, so the tests reach it as recorders[0].
    void SetUp() override {
        FileDataTest::SetUp();
        model = new TextModel;
        model->addListener(recorder("M"));
    }
    void TearDown() override {
        model = nullptr;
        FileDataTest::TearDown();
    }
    ObjRef<TextModel> model;
};

TEST_F(FileDataModelTest, NewModelHasNothing) {
    EXPECT_EQ(nullptr, model->getHolder());
    EXPECT_EQ(nullptr, model->getFileData());
}

TEST_F(FileDataModelTest, AttachingLoadsRegistersAndFiresOnce) {
    write("a.db", "alpha");
    // The holder is created with its data already loaded and announces nothing, so the single
    // event is the model's own, sent for the move.
    model->setFilename(loader, path("a.db"));
    EXPECT_EQ(std::vector<std::string>{"M"}, calls());
    EXPECT_EQ("alpha", model->getFileData()->text);
    EXPECT_EQ(loader->getDataHolder(path("a.db")), model->getHolder());
    EXPECT_EQ(1u, loader->loads.size());

    // The holder's changes reach the model's listeners.
    write("a.db", "beta", kBaseTime + 1);
    model->getHolder()->updateFileData();
    EXPECT_EQ((std::vector<std::string>{"M", "M"}), calls());
    EXPECT_EQ("beta", model->getFileData()->text);
}

TEST_F(FileDataModelTest, SameNameOnlyUpdatesTheHolder) {
    write("a.db", "alpha");
    model->setFilename(loader, path("a.db"));
    calls().clear();
    model->setFilename(loader, path("a.db"));
    EXPECT_TRUE(calls().empty()) << "unchanged: the model does not fire itself";

    write("a.db", "beta", kBaseTime + 1);
    // The same name sends the model to updateFileData on its holder. The event travels from there
    // through the model to "M"; if the model also fired by itself, "M" would appear twice.
    model->setFilename(loader, path("a.db"));
    EXPECT_EQ(std::vector<std::string>{"M"}, calls()) << "told once, through the holder";
    EXPECT_EQ("beta", model->getFileData()->text);
}

TEST_F(FileDataModelTest, AnotherNameMovesTheModel) {
    write("a.db", "alpha");
    write("b.db", "beta");
    model->setFilename(loader, path("a.db"));
    // Keeps the first holder alive once the model has left it, so that it can be updated below to
    // show that the model no longer listens.
    ObjRef<TextHolder> first = model->getHolder();
    model->setFilename(loader, path("b.db"));
    EXPECT_EQ("beta", model->getFileData()->text);
    EXPECT_NE(static_cast<TextHolder*>(first), model->getHolder());

    calls().clear();
    write("a.db", "alpha2", kBaseTime + 1);
    first->updateFileData();
    EXPECT_TRUE(calls().empty()) << "the old file is not listened to any more";

    model->setFilename(loader, path("missing.db"));
    EXPECT_EQ(std::vector<std::string>{"M"}, calls()) << "fires even for a missing file";
    EXPECT_NE(nullptr, model->getHolder());
    EXPECT_EQ(nullptr, model->getFileData());

    calls().clear();
    // A null loader detaches the model whatever the name says.
    model->setFilename(nullptr, path("a.db"));
    EXPECT_EQ(std::vector<std::string>{"M"}, calls()) << "fires without a loader";
    EXPECT_EQ(nullptr, model->getHolder());
    EXPECT_EQ(nullptr, model->getFileData());
}

TEST_F(FileDataModelTest, AnotherNameOfTheSameFileKeepsTheHolder) {
    write("a.db", "alpha");
    link("a.db", "sym.db");
    model->setFilename(loader, path("a.db"));
    TextHolder* h = model->getHolder();
    calls().clear();
    // The name differs from the current one, so the model goes through a full move and fires,
    // although the loader answers with the holder it already has.
    model->setFilename(loader, path("sym.db"));
    EXPECT_EQ(h, model->getHolder());
    EXPECT_EQ(std::vector<std::string>{"M"}, calls());
    EXPECT_EQ(1u, loader->loads.size());

    calls().clear();
    write("a.db", "beta", kBaseTime + 1);
    h->updateFileData();
    EXPECT_EQ(std::vector<std::string>{"M"}, calls()) << "registered once";
}

TEST_F(FileDataModelTest, ModelsShareHoldersAndKeepThemAlive) {
    write("a.db", "alpha");
    ObjRef<TextModel> other = new TextModel;
    other->addListener(recorder("O"));
    model->setFilename(loader, path("a.db"));
    other->setFilename(loader, path("a.db"));
    EXPECT_EQ(model->getHolder(), other->getHolder());
    EXPECT_EQ(1u, loader->loads.size());
    ASSERT_TRUE(Finalizer::run());
    EXPECT_EQ(0, destructions("text:alpha"));

    calls().clear();
    write("a.db", "beta", kBaseTime + 1);
    // The order M, O is the order in which the two models registered with the shared holder.
    other->getHolder()->updateFileData();
    EXPECT_EQ((std::vector<std::string>{"M", "O"}), calls());

    // The holder's entry for this model does not keep it alive. Once the pass has destroyed the
    // model, the next notification skips the entry and tells "O" alone.
    model = nullptr;
    ASSERT_TRUE(Finalizer::run());
    EXPECT_EQ(0, destructions("text:beta")) << "the other model still holds the file";
    calls().clear();
    write("a.db", "gamma", kBaseTime + 2);
    other->getHolder()->updateFileData();
    EXPECT_EQ(std::vector<std::string>{"O"}, calls()) << "the dead model's entry is dropped";

    other = nullptr;
    ASSERT_TRUE(Finalizer::run());
    EXPECT_EQ(1, destructions("text:gamma")) << "the last model took the holder and data along";
    hold("a.db");
    // Loads so far are alpha, beta and gamma; the fourth reads gamma again, because the earlier
    // holder has been destroyed.
    EXPECT_EQ(4u, loader->loads.size()) << "a new holder reads the file again";
}

TEST_F(FileDataModelTest, ModelListenerExceptionDoesNotStopTheOthers) {
    write("a.db", "alpha");
    // Takes "M" off the list so that calls() shows just A and B.
    model->removeListener(recorders[0]);
    Recorder* a = recorder("A");
    a->action = [] { Exception::throwException("listener failed"); };
    model->addListener(a);
    model->addListener(recorder("B"));
    model->setFilename(loader, path("a.db"));
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), calls());
    EXPECT_TRUE(reports().empty());
}

// A listener of the model that moves the model to another file while the old
// holder is still telling its listeners: the old holder's walk goes on safely
// and the next listener is told.
TEST_F(FileDataModelTest, ListenerMayMoveTheModelDuringNotification) {
    write("a.db", "alpha");
    write("b.db", "beta");
    model->setFilename(loader, path("a.db"));
    TextHolder* a = model->getHolder();
    // The model gives up this holder in the middle of the holder's own notification, so another
    // reference has to keep it alive until the walk is over.
    held.push_back(a);
    a->addListener(recorder("after"));
    // Moving the model fires it again and so re-enters this action; the flag stops the second call
    // from moving once more. The trace is "M" for the change of a.db, "M" for the move to b.db,
    // then "after".
    bool moved = false;
    recorders[0]->action = [&] {
        if (!moved) {
            moved = true;
            model->setFilename(loader, path("b.db"));
        }
    };
    calls().clear();
    write("a.db", "alpha2", kBaseTime + 1);
    a->updateFileData();
    EXPECT_EQ((std::vector<std::string>{"M", "M", "after"}), calls());
    EXPECT_EQ("beta", model->getFileData()->text);
    // The entry left belongs to "after"; the model took its own off when it moved.
    EXPECT_EQ(1u, dynamic_cast<ConcreteTextHolder*>(a)->getEntryCount());
}

// ---------------------------------------------------------------- proxies

class FileDataProxyTest : public FileDataTest {
  protected:
    void SetUp() override {
        FileDataTest::SetUp();
        proxy = new CarriedLoader(loader);
    }
    void TearDown() override {
        proxy = nullptr;
        FileDataTest::TearDown();
    }
    static std::string carriedOf(CarriedModel::DataHolder* h) {
        CarriedData* data = h->getFileData();
        return data != nullptr ? data->name : "<null>";
    }
    ObjRef<CarriedLoader> proxy;
};

TEST_F(FileDataProxyTest, WithoutInnerLoaderThereIsNoHolder) {
    ObjRef<CarriedLoader> empty = new CarriedLoader(nullptr);
    EXPECT_EQ(nullptr, empty->getDataHolder(path("a.db")));
}

TEST_F(FileDataProxyTest, ProxyHolderSharesTheInnerHolder) {
    write("a.db", "carries alpha");
    link("a.db", "sym.db");
    ObjRef<CarriedModel::DataHolder> h = proxy->getDataHolder(path("a.db"));
    EXPECT_EQ(static_cast<CarriedModel::DataHolder*>(h), proxy->getDataHolder(path("a.db")));
    // The proxy loader shares its holders just as the inner loader does: another name for the same
    // file gives the same proxy holder, not a second wrapper.
    EXPECT_EQ(static_cast<CarriedModel::DataHolder*>(h), proxy->getDataHolder(path("sym.db")));
    EXPECT_EQ(path("a.db"), h->getFilename());
    EXPECT_EQ("carried:alpha", carriedOf(h));
    // getInner belongs to the concrete proxy holder, so the reference is first turned into a plain
    // pointer and then cast down. The inner pointer stays valid while h is held.
    TextHolder* inner =
        dynamic_cast<CarriedHolder*>(static_cast<CarriedModel::DataHolder*>(h))->getInner();
    EXPECT_EQ(inner, loader->getDataHolder(path("sym.db")));
    EXPECT_EQ(1u, loader->loads.size());

    // Listeners and updates go to the inner holder.
    h->addListener(recorder("A"));
    write("a.db", "carries beta", kBaseTime + 1);
    h->updateFileData();
    EXPECT_EQ(std::vector<std::string>{"A"}, calls());
    EXPECT_EQ("carried:beta", carriedOf(h));
    // The unload is passed on as well: the inner holder loses its data, and the proxy, which
    // converts on request, has none to show.
    h->unloadFileDataSilently();
    EXPECT_EQ(nullptr, inner->getFileData());
    EXPECT_EQ(nullptr, h->getFileData());
    // Must take the listener off the inner holder, where it was registered. If it stayed there,
    // the update below would add a second "A".
    h->removeListener(recorders[0]);
    write("a.db", "carries gamma", kBaseTime + 2);
    inner->updateFileData();
    EXPECT_EQ(std::vector<std::string>{"A"}, calls());

    // The proxy holder keeps the inner holder and its data alive.
    ASSERT_TRUE(Finalizer::run());
    EXPECT_EQ(0, destructions("carried:gamma"));
    // Releases the whole chain in one pass: proxy holder, inner holder, text, and the data carried
    // in it.
    h = nullptr;
    ASSERT_TRUE(Finalizer::run());
    EXPECT_EQ(1, destructions("text:carries gamma"));
    EXPECT_EQ(1, destructions("carried:gamma"));
}

TEST_F(FileDataProxyTest, NothingCarriedGivesNull) {
    write("plain.db", "plain");
    write("bad.db", "corrupt");
    ObjRef<CarriedModel::DataHolder> plain = proxy->getDataHolder(path("plain.db"));
    ObjRef<CarriedModel::DataHolder> bad = proxy->getDataHolder(path("bad.db"));
    // Two different causes give null here. The plain file has a TextData whose carried reference
    // is null, while the damaged file has no TextData to convert at all.
    EXPECT_EQ(nullptr, plain->getFileData());
    EXPECT_EQ(nullptr, bad->getFileData());

    // With no inner holder each call has to do nothing or return null, without reaching through
    // the missing holder.
    ObjRef<CarriedHolder> none = new CarriedHolder(nullptr);
    EXPECT_TRUE(none->getFilename().isNull());
    EXPECT_EQ(nullptr, none->getFileData());
    none->updateFileData();
    none->unloadFileDataSilently();
    none->addListener(recorder("A"));
    none->removeListener(recorders[0]);
}

TEST_F(FileDataProxyTest, ModelOverTheProxy) {
    write("a.db", "carries alpha");
    ObjRef<CarriedModel> model = new CarriedModel;
    model->addListener(recorder("M"));
    model->setFilename(proxy, path("a.db"));
    EXPECT_EQ(std::vector<std::string>{"M"}, calls());
    EXPECT_EQ("carried:alpha", model->getFileData()->name);

    write("a.db", "carries beta", kBaseTime + 1);
    // Updates through the plain loader, past the proxy. The model still hears of it because the
    // proxy holder registered it with this same inner holder.
    loader->getDataHolder(path("a.db"))->updateFileData();
    EXPECT_EQ((std::vector<std::string>{"M", "M"}), calls()) << "told of the inner file's change";
    EXPECT_EQ("carried:beta", model->getFileData()->name);

    write("b.db", "plain");
    calls().clear();
    model->setFilename(proxy, path("b.db"));
    EXPECT_EQ(std::vector<std::string>{"M"}, calls());
    EXPECT_EQ(nullptr, model->getFileData());
    // After the move the model is off the list for a.db, so this change adds nothing to the one
    // "M" that the move produced.
    write("a.db", "carries gamma", kBaseTime + 2);
    loader->getDataHolder(path("a.db"))->updateFileData();
    EXPECT_EQ(std::vector<std::string>{"M"}, calls()) << "left the inner holder of a.db";
}

}  // namespace
}  // namespace object_test
