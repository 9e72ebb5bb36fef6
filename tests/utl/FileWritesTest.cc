#include <dirent.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/FailingWrites.h"
#include "support/Files.h"
#include "support/TempDir.h"
#include "support/ThrownText.h"
#include "utl/Exception.h"
#include "utl/FileWrites.h"

namespace _jyx_telva_utl {
namespace {

using testsupport::FailingWrites;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::thrownText;
using testsupport::writeFile;

// The names in `directory`, without "." and "..".
std::set<std::string> namesIn(const std::string& directory) {
    std::set<std::string> names;
    if (DIR* d = opendir(directory.c_str())) {
        while (struct dirent* entry = readdir(d)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        closedir(d);
    }
    return names;
}

std::string noSpace(const std::string& path) {
    return "Cannot write \"" + path + "\": No space left on device\n";
}

// A write cut short anywhere -- before its first byte, in the middle, one
// byte before the end -- leaves an old file as it was, a new one absent,
// and no temporary file; with room enough the file is written.
TEST(FileWrites, AWriteFailedHalfWayLeavesTheFileAsItWas) {
    const std::string text = "0123456789";
    const size_t enough = 2 * text.size();  // both files
    for (size_t budget : {size_t(0), size_t(1), size_t(5), text.size() - 1, enough}) {
        TempDir dir;
        const std::string old = dir.path("old"), fresh = dir.path("fresh");
        writeFile(old, "before");
        FailingWrites failing(budget);
        FileWrites::Replacement use(failing);
        for (const std::string& path : {old, fresh}) {
            EXPECT_EQ(budget == enough ? "" : noSpace(path), thrownText([&] {
                          FileWrites::writeWhole(path.c_str(), text.data(), text.size());
                      }))
                << budget;
        }
        if (budget == enough) {
            EXPECT_EQ(text, readFile(old));
            EXPECT_EQ(text, readFile(fresh));
            EXPECT_EQ(std::set<std::string>({"fresh", "old"}), namesIn(dir.path()));
        } else {
            EXPECT_EQ("before", readFile(old)) << budget;
            EXPECT_EQ(std::set<std::string>({"old"}), namesIn(dir.path())) << budget;
        }
    }
}

// A batch's files appear at its commit, all of them; a failure in any of
// them, or an exception passing through, leaves every path as it was.
TEST(FileWrites, ABatchWritesAllItsFilesOrNone) {
    TempDir dir;
    const std::string a = dir.path("a"), b = dir.path("b"), c = dir.path("c");
    writeFile(a, "old a");
    writeFile(c, "old c");
    auto writeAll = [&] {
        FileWrites::writeWhole(a.c_str(), [](OutputStream& out) { out << "new a"; });
        FileWrites::writeWhole(b.c_str(), "new b", 5);
        FileWrites::writeWhole(c.c_str(), "new c", 5);
    };
    auto expectOld = [&](const std::string& why) {
        EXPECT_EQ("old a", readFile(a)) << why;
        EXPECT_EQ("old c", readFile(c)) << why;
        EXPECT_EQ(std::set<std::string>({"a", "c"}), namesIn(dir.path())) << why;
    };

    // The third file fails after two of its bytes.
    {
        FailingWrites failing(5 + 5 + 2);
        FileWrites::Replacement use(failing);
        FileWrites::Batch batch;
        EXPECT_EQ(noSpace(c), thrownText(writeAll));
        EXPECT_EQ(3, failing.filesOpened());
    }
    expectOld("a failed write");

    // An exception of the caller between two files.
    EXPECT_EQ("Stopped\n", thrownText([&] {
                  FileWrites::Batch batch;
                  FileWrites::writeWhole(a.c_str(), "new a", 5);
                  Exception::throwException("Stopped");
              }));
    expectOld("an exception");

    {
        FileWrites::Batch batch;
        writeAll();
        // Prepared: only the temporary files beside the paths hold the bytes.
        EXPECT_EQ("old a", readFile(a));
        EXPECT_EQ("old c", readFile(c));
        EXPECT_EQ(std::set<std::string>({"a", "a.partial", "b.partial", "c", "c.partial"}),
                  namesIn(dir.path()));
        batch.commit();
        EXPECT_EQ("new a", readFile(a));
        EXPECT_EQ("new b", readFile(b));
        EXPECT_EQ("new c", readFile(c));
        EXPECT_EQ(std::set<std::string>({"a", "b", "c"}), namesIn(dir.path()));
    }
    // Without a batch each file appears at once.
    FileWrites::writeWhole(b.c_str(), "again", 5);
    EXPECT_EQ("again", readFile(b));
}

TEST(FileWrites, ReplacementsNestAndEnd) {
    FileWrites& real = FileWrites::current();
    FailingWrites outer(0), inner(0);
    {
        FileWrites::Replacement useOuter(outer);
        EXPECT_EQ(&outer, &FileWrites::current());
        {
            FileWrites::Replacement useInner(inner);
            EXPECT_EQ(&inner, &FileWrites::current());
        }
        EXPECT_EQ(&outer, &FileWrites::current());
    }
    EXPECT_EQ(&real, &FileWrites::current());
}

}  // namespace
}  // namespace _jyx_telva_utl
