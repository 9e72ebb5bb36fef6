#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/ProcessTestSupport.h"
#include "support/TempDir.h"
#include "utl/Directory.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_utl {
namespace {

using testsupport::TempDir;
using testsupport::writeFile;

class Entries : public Collector<const String> {
  public:
    explicit Entries(int limit = 1000) : limit(limit) {}
    bool collect(const String entry) override {
        names.push_back(entry.c_str());
        return int(names.size()) < limit;
    }
    std::vector<std::string> sorted() const {
        std::vector<std::string> copy = names;
        std::sort(copy.begin(), copy.end());
        return copy;
    }
    int limit;
    std::vector<std::string> names;
};

TEST(Directory, SkipsOnlyDotAndDotDot) {
    // Each name and whether it is listed. "." and ".." are in every
    // directory; every other name is a file made for the test, and only
    // those two may be left out: a name that merely begins with dots is an
    // entry like any other.
    struct Case {
        const char* name;
        bool listed;
    };
    // clang-format off
    const Case cases[] = {
        {".",    false},
        {"..",   false},
        {"..x",  true},
        {"...",  true},
        {".x",   true},
        {"x..",  true},
    };
    // clang-format on
    TempDir dir;
    std::vector<std::string> names, paths;
    for (const Case& c : cases) {
        if (!c.listed) continue;
        writeFile(dir.path(c.name), "");
        names.push_back(c.name);
        paths.push_back(dir.path(c.name));
    }
    std::sort(names.begin(), names.end());
    std::sort(paths.begin(), paths.end());

    Entries byName;
    Directory::listFiles(dir.path().c_str(), Directory::NAME_ONLY, byName);
    EXPECT_EQ(names, byName.sorted());
    Entries byPath;
    Directory::listFiles((dir.path() + "/").c_str(), Directory::FULL_PATH, byPath);
    EXPECT_EQ(paths, byPath.sorted());
}

TEST(Directory, ListsEntriesIntoACollector) {
    TempDir dir;
    for (const char* name : {"a", ".hidden"}) writeFile(dir.path(name), "");
    ASSERT_EQ(0, mkdir(dir.path("sub").c_str(), 0755));

    Entries names;
    Directory::listFiles(dir.path().c_str(), Directory::NAME_ONLY, names);
    EXPECT_EQ((std::vector<std::string>{".hidden", "a", "sub"}), names.sorted());

    Entries paths;
    Directory::listFiles((dir.path() + "/").c_str(), Directory::FULL_PATH, paths);
    EXPECT_EQ((std::vector<std::string>{dir.path(".hidden"), dir.path("a"), dir.path("sub")}),
              paths.sorted());

    Entries stopped(2);
    Directory::listFiles(dir.path().c_str(), Directory::NAME_ONLY, stopped);
    EXPECT_EQ(2u, stopped.names.size());

    Entries odd;
    Directory::listFiles(dir.path().c_str(), Directory::Mode(5), odd);
    EXPECT_TRUE(odd.names.empty());
}

TEST(Directory, StreamingStopsAtTheEnd) {
    TempDir dir;
    writeFile(dir.path("only"), "");
    Directory listing(dir.path().c_str(), Directory::NAME_ONLY);
    StringBuffer first;
    EXPECT_TRUE(listing >> first);
    EXPECT_STREQ("only", first.makeString());
    StringBuffer more;
    EXPECT_FALSE(listing >> more);
    EXPECT_FALSE(listing >> more);  // closed: stays at the end
    EXPECT_EQ(0u, more.getLength());

    StringBuffer none;
    Directory empty("", Directory::NAME_ONLY);
    EXPECT_FALSE(empty >> none);
    Directory missing(dir.path("missing").c_str(), Directory::FULL_PATH);
    EXPECT_FALSE(missing >> none);
    Directory file(dir.path("only").c_str(), Directory::FULL_PATH);
    EXPECT_FALSE(file >> none);
}

TEST(Directory, ListingWithAnExtensionPassesOverThoseEntries) {
    TempDir dir;
    for (const char* name : {"a.txt", "b.TXT", "c.log", "noext"}) writeFile(dir.path(name), "");
    Entries entries;
    Directory::listFilesWithExtension(dir.path().c_str(), Directory::NAME_ONLY, "txt", entries);
    EXPECT_EQ((std::vector<std::string>{"c.log", "noext"}), entries.sorted());
}

}  // namespace
}  // namespace _jyx_telva_utl
