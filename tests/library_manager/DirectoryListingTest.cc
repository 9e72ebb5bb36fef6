// The directory reading of the library tree answers what Tcl's glob answers,
// name for name and in the same order, on a directory of every kind of
// entry; the path texts answer what Tcl's `file extension` and `file
// rootname` answer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "library_manager/DirectoryListing.h"
#include "library_manager/LibraryTestSupport.h"

namespace library_test {
namespace {

using namespace _jyx_telva_v2::library_manager;

std::vector<std::string> texts(const std::vector<String>& names) {
    std::vector<std::string> out;
    for (const String& name : names) out.push_back(name.c_str());
    return out;
}

TEST(DirectoryListing, AnswersAsGlobDoes) {
    ASSERT_NE(sharedInterpreter(), nullptr);
    testsupport::TempDir dir;
    std::string d = dir.path("d");
    ::mkdir(d.c_str(), 0755);
    for (const char* file : {"a.mb", "b.mb", ".hidden.mb", "x.h", "x.H", "a[1].h", "*.h",
                             "-dash.mb", "with blank.txt", "\xff\xfe.mb", "abc", "b.mb.bak"})
        testsupport::writeFile(d + "/" + file, "");
    for (const char* sub : {"sub.schematics", ".hidden_dir", "plain"})
        ::mkdir((d + "/" + sub).c_str(), 0755);
    ASSERT_EQ(::symlink("plain", (d + "/link_to_dir").c_str()), 0);
    ASSERT_EQ(::symlink("a.mb", (d + "/link_to_file.mb").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (d + "/broken.mb").c_str()), 0);
    ASSERT_EQ(::mkfifo((d + "/fifo.mb").c_str(), 0644), 0);

    DirectoryListing listing{String(d.c_str())};
    for (const char* type : {"d", "f"}) {
        for (const char* pattern : {"*", "*.mb", ".*", "a[1-9]*", "\\*.h", "?.h", "*.[hH]", "abc",
                                    "*.schematics", "nothing*"}) {
            TclObject glob;
            glob << "glob"
                 << "-nocomplain"
                 << "-tails"
                 << "-directory" << d.c_str() << "-type" << type << "--" << pattern;
            TclObject expected = glob.eval_ex();
            DirectoryListing::Type kind =
                type[0] == 'd' ? DirectoryListing::DIRECTORY : DirectoryListing::REGULAR_FILE;
            EXPECT_EQ(texts(listing.names(kind, pattern)), strings(expected))
                << "-type " << type << " " << pattern;
        }
    }
    // Several patterns, full paths: glob without -tails.
    TclObject glob;
    glob << "glob"
         << "-nocomplain"
         << "-directory" << d.c_str() << "-type"
         << "f"
         << "--"
         << "*.h"
         << "*.mb"
         << "*.txt";
    EXPECT_EQ(texts(listing.find(DirectoryListing::REGULAR_FILE, {"*.h", "*.mb", "*.txt"}, true)),
              strings(glob.eval_ex()));
    // A directory that cannot be read lists nothing.
    EXPECT_TRUE(DirectoryListing(String((d + "/missing").c_str()))
                    .names(DirectoryListing::REGULAR_FILE, "*")
                    .empty());
    EXPECT_TRUE(DirectoryListing(String((d + "/a.mb").c_str()))
                    .names(DirectoryListing::REGULAR_FILE, "*")
                    .empty());
    EXPECT_TRUE(DirectoryListing(String()).names(DirectoryListing::DIRECTORY, "*").empty());

    EXPECT_TRUE(exists(String((d + "/link_to_dir").c_str())));
    EXPECT_FALSE(exists(String((d + "/broken.mb").c_str())));
    EXPECT_FALSE(exists(String("")));
    EXPECT_TRUE(isRegularFile(String((d + "/link_to_file.mb").c_str())));
    EXPECT_FALSE(isRegularFile(String((d + "/fifo.mb").c_str())));
    EXPECT_FALSE(isRegularFile(String((d + "/plain").c_str())));
}

// Sets the modification time of `path` to `seconds` ago.
void age(const std::string& path, int seconds) {
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(DirectoryListing, ACurrentReadingAnswersForTheNamesOfItsDirectory) {
    ASSERT_NE(sharedInterpreter(), nullptr);
    testsupport::TempDir dir;
    std::string d = dir.path("d");
    ::mkdir(d.c_str(), 0755);
    ::mkdir((d + "/sub").c_str(), 0755);
    testsupport::writeFile(d + "/a.txt", "");
    ASSERT_EQ(::symlink("nowhere", (d + "/broken").c_str()), 0);
    // Just changed: the reading may miss a change of the same clock tick.
    EXPECT_FALSE(DirectoryListing(String(d.c_str())).isCurrent());
    age(d, 100);
    DirectoryListing listing{String(d.c_str())};
    ASSERT_TRUE(listing.isCurrent());
    DirectoryListing::Files files(&listing);
    EXPECT_TRUE(files.isRegularFile(String((d + "/a.txt").c_str())));
    EXPECT_TRUE(files.exists(String((d + "/a.txt").c_str())));
    EXPECT_TRUE(files.isDirectory(String((d + "/sub").c_str())));
    EXPECT_FALSE(files.isRegularFile(String((d + "/sub").c_str())));
    EXPECT_FALSE(files.exists(String((d + "/broken").c_str())));
    EXPECT_FALSE(files.exists(String((d + "/missing").c_str())));
    // A file made behind the reading's back (the directory's time put
    // back): the reading answers, not the disk.
    testsupport::writeFile(d + "/late.txt", "");
    age(d, 100);
    EXPECT_FALSE(DirectoryListing::Files(&listing).exists(String((d + "/late.txt").c_str())));
    // Paths elsewhere are asked of the disk.
    EXPECT_TRUE(files.isRegularFile(String((d + "/sub/../late.txt").c_str())));
    EXPECT_FALSE(files.exists(String((d + "/sub/none").c_str())));
    // Any change of the directory ends the reading's word.
    age(d, 50);
    EXPECT_FALSE(listing.isCurrent());
    EXPECT_TRUE(DirectoryListing::Files(nullptr).exists(String((d + "/late.txt").c_str())));
}

// Within a CheckScope (they nest) a reading asks the disk once: a change
// made meanwhile is seen by the next scope and outside any.
TEST(DirectoryListing, ACheckScopeAsksTheDiskOncePerReading) {
    ASSERT_NE(sharedInterpreter(), nullptr);
    testsupport::TempDir dir;
    std::string d = dir.path("d");
    ::mkdir(d.c_str(), 0755);
    age(d, 100);
    DirectoryListing listing{String(d.c_str())};
    DirectoryListing other{String(d.c_str())};
    {
        DirectoryListing::CheckScope fill;
        ASSERT_TRUE(listing.isCurrent());
        age(d, 50);
        EXPECT_TRUE(listing.isCurrent()) << "the answer of the scope";
        {
            DirectoryListing::CheckScope nested;
            EXPECT_TRUE(listing.isCurrent());
        }
        EXPECT_TRUE(listing.isCurrent());
        EXPECT_FALSE(other.isCurrent()) << "each reading asks once for itself";
    }
    EXPECT_FALSE(listing.isCurrent());
    DirectoryListing again{String(d.c_str())};
    {
        DirectoryListing::CheckScope fill;
        EXPECT_FALSE(listing.isCurrent()) << "a new scope asks again";
        EXPECT_TRUE(again.isCurrent());
    }
}

// Every name of a large reading is found with its type, and names that are
// not there (prefixes, extensions, case) are not.
TEST(DirectoryListing, LookupsOverALargeReading) {
    ASSERT_NE(sharedInterpreter(), nullptr);
    testsupport::TempDir dir;
    std::string d = dir.path("d");
    ::mkdir(d.c_str(), 0755);
    const int count = 3000;
    for (int i = 0; i < count; ++i) {
        std::string name = d + "/u" + std::to_string(i);
        if (i % 10 == 0)
            ::mkdir(name.c_str(), 0755);
        else
            testsupport::writeFile(name + ".mb", "");
    }
    DirectoryListing listing{String(d.c_str())};
    DirectoryListing::Type type;
    for (int i = 0; i < count; ++i) {
        std::string name = "u" + std::to_string(i);
        if (i % 10 == 0) {
            ASSERT_TRUE(listing.lookup(String(name.c_str()), type)) << name;
            EXPECT_EQ(type, DirectoryListing::DIRECTORY) << name;
            name += ".mb";
        } else {
            ASSERT_TRUE(listing.lookup(std::string_view(name + ".mb"), type)) << name;
            EXPECT_EQ(type, DirectoryListing::REGULAR_FILE) << name;
        }
        for (const std::string& absent :
             {name + "x", name + ".h", "U" + name.substr(1), name + "/"})
            EXPECT_FALSE(listing.lookup(std::string_view(absent), type)) << absent;
    }
    EXPECT_FALSE(listing.lookup(String(""), type));
    EXPECT_FALSE(DirectoryListing(String((d + "/none").c_str())).lookup(String("u1.mb"), type));
}

// Only what the reading itself lists as a regular file counts; a link
// (even to a directory), a directory, a missing name or a path the reading
// does not answer for does not, and nothing is asked of the disk.
TEST(DirectoryListing, KnownRegularFilesAreOnlyThoseTheReadingLists) {
    ASSERT_NE(sharedInterpreter(), nullptr);
    testsupport::TempDir dir;
    std::string d = dir.path("d");
    ::mkdir(d.c_str(), 0755);
    ::mkdir((d + "/sub").c_str(), 0755);
    testsupport::writeFile(d + "/unit.mb", "");
    testsupport::writeFile(d + "/sub/inner.mb", "");
    ASSERT_EQ(::symlink("sub", (d + "/linked.h").c_str()), 0);
    age(d, 100);
    DirectoryListing listing{String(d.c_str())};
    ASSERT_TRUE(listing.isCurrent());
    DirectoryListing::Files files(&listing);
    struct Case {
        std::string path;
        bool known;
    } cases[] = {
        {d + "/unit.mb", true},     {d + "/sub", false},          {d + "/linked.h", false},
        {d + "/missing.mb", false}, {d + "/sub/inner.mb", false}, {d + "/sub/../unit.mb", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(files.isKnownRegularFile(String(c.path.c_str())), c.known) << c.path;
    EXPECT_FALSE(
        DirectoryListing::Files(nullptr).isKnownRegularFile(String((d + "/unit.mb").c_str())));
    // A file made behind the reading's back is not known.
    testsupport::writeFile(d + "/late.mb", "");
    age(d, 100);
    EXPECT_FALSE(files.isKnownRegularFile(String((d + "/late.mb").c_str())));
}

TEST(DirectoryListing, ExtensionsAndRootNamesAsTclHasThem) {
    ASSERT_NE(sharedInterpreter(), nullptr);
    for (const char* path :
         {".bashrc", "a.b/c", "x.", "/a/.b", "a..b", "..b", "/x/..b", "a.b.c", "/d.x/y", "~x.mb",
          "-a.mb", "a b.c", ".", "plain", "/", "dir/", "a.tar.gz", "/l/power_report.html.txt"}) {
        for (const char* operation : {"extension", "rootname"}) {
            TclObject command;
            command << "file" << operation << path;
            std::string expected = command.eval_ex().getString();
            String ours = std::string(operation) == "extension" ? fileExtension(String(path))
                                                                : fileRootname(String(path));
            EXPECT_EQ(std::string(ours.c_str()), expected) << operation << " " << path;
        }
    }
    EXPECT_TRUE(fileExtension(String()).isNull());
    EXPECT_TRUE(fileRootname(String()).isNull());
}

}  // namespace
}  // namespace library_test
