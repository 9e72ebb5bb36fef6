#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/ProcessTestSupport.h"
#include "support/TempDir.h"
#include "support/ThrownText.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/LineReader.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_utl {
namespace {

using testsupport::ChildResult;
using testsupport::readFile;
using testsupport::runInChild;
using testsupport::TempDir;
using testsupport::writeFile;

using testsupport::thrownText;

// ---------------------------------------------------------------- stat queries

TEST(FileUtilities, StatQueriesOnEachKindOfPath) {
    TempDir dir;
    std::string file = dir.path("file");
    writeFile(file, "12345");
    std::string sub = dir.path("sub");
    ASSERT_EQ(0, mkdir(sub.c_str(), 0755));
    std::string link = dir.path("link");
    ASSERT_EQ(0, symlink("file", link.c_str()));
    std::string dangling = dir.path("dangling");
    ASSERT_EQ(0, symlink("nowhere", dangling.c_str()));
    std::string fifo = dir.path("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
    std::string missing = dir.path("missing");

    struct Case {
        const char* name;
        const char* path;
        bool exists, existsOrLink, isLink, regular, readableDir, readableExecDir;
    };
    const Case cases[] = {
        {"file", file.c_str(), true, true, false, true, false, false},
        {"dir", sub.c_str(), true, true, false, false, true, true},
        {"link to file", link.c_str(), true, true, true, true, false, false},
        {"dangling link", dangling.c_str(), false, true, true, false, false, false},
        {"fifo", fifo.c_str(), true, true, false, false, false, false},
        {"missing", missing.c_str(), false, false, false, false, false, false},
        {"null", nullptr, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.exists, FileUtilities::fileExists(c.path));
        EXPECT_EQ(c.existsOrLink, FileUtilities::fileExistsOrSymbolicLink(c.path));
        EXPECT_EQ(c.isLink, FileUtilities::fileIsSymbolicLink(c.path));
        EXPECT_EQ(c.regular, FileUtilities::fileExistsAndNotDirectory(c.path));
        EXPECT_EQ(c.readableDir, FileUtilities::fileIsReadableDirectory(c.path));
        EXPECT_EQ(c.readableExecDir, FileUtilities::fileIsReadableAndExecutableDirectory(c.path));
        EXPECT_EQ(c.readableExecDir, FileUtilities::fileIsFullPermissionsDirectory(c.path));
        if (!c.exists) {
            EXPECT_EQ(-1, FileUtilities::getFileMode(c.path));
            EXPECT_EQ(-1, FileUtilities::getFileSize(c.path));
            EXPECT_EQ(0, FileUtilities::getTimestamp(c.path));
        }
    }

    EXPECT_EQ(5, FileUtilities::getFileSize(file.c_str()));
    EXPECT_EQ(5, FileUtilities::getFileSize(link.c_str()));
    EXPECT_EQ(4, FileUtilities::getFileOrLinkSize(link.c_str()));  // the text "file"
    EXPECT_TRUE(S_ISLNK(FileUtilities::getFileOrLinkMode(link.c_str())));
    EXPECT_TRUE(S_ISREG(FileUtilities::getFileMode(link.c_str())));
    EXPECT_TRUE(S_ISDIR(FileUtilities::getFileMode(sub.c_str())));
    EXPECT_EQ(-1, FileUtilities::getFileOrLinkMode(nullptr));
    EXPECT_EQ(0, FileUtilities::getFileOrLinkTimestamp(missing.c_str()));

    struct timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, file.c_str(), times, 0));
    EXPECT_EQ(1234567890, FileUtilities::getTimestamp(file.c_str()));
    EXPECT_EQ(1234567890, FileUtilities::getTimestamp(link.c_str()));
    EXPECT_NE(1234567890, FileUtilities::getFileOrLinkTimestamp(link.c_str()));
}

// Permission questions are answered for the running process, so they are
// asked by an unprivileged child (root may read anything).
TEST(FileUtilities, PermissionsAreThoseOfTheRunningProcess) {
    ChildResult r = runInChild([] {
        ASSERT_TRUE(testsupport::dropRootPrivileges());
        TempDir dir;
        struct Entry {
            const char* name;
            bool directory;
            int mode;
            bool readable, executable, readableFile, executableFile, readableDir, readableExecDir,
                fullDir;
        };
        const Entry entries[] = {
            {"f0000", false, 0000, false, false, false, false, false, false, false},
            {"f0400", false, 0400, true, false, true, false, false, false, false},
            {"f0500", false, 0500, true, true, true, true, false, false, false},
            // group and other bits do not help the owner
            {"f0077", false, 0077, false, false, false, false, false, false, false},
            {"d0700", true, 0700, true, true, false, false, true, true, true},
            {"d0500", true, 0500, true, true, false, false, true, true, false},
            {"d0400", true, 0400, true, false, false, false, true, false, false},
            {"d0300", true, 0300, false, true, false, false, false, false, false},
            {"d0077", true, 0077, false, false, false, false, false, false, false},
        };
        for (const Entry& e : entries) {
            std::string path = dir.path(e.name);
            if (e.directory) {
                ASSERT_EQ(0, mkdir(path.c_str(), 0700));
            } else {
                writeFile(path, "x");
            }
            ASSERT_EQ(0, chmod(path.c_str(), mode_t(e.mode)));
            SCOPED_TRACE(e.name);
            const char* p = path.c_str();
            EXPECT_EQ(e.readable, FileUtilities::fileIsReadable(p));
            EXPECT_EQ(e.executable, FileUtilities::fileIsExecutable(p));
            EXPECT_EQ(e.readableFile, FileUtilities::fileIsReadableAndNotDirectory(p));
            EXPECT_EQ(e.executableFile, FileUtilities::fileIsExecutableAndNotDirectory(p));
            EXPECT_EQ(e.readableDir, FileUtilities::fileIsReadableDirectory(p));
            EXPECT_EQ(e.readableExecDir, FileUtilities::fileIsReadableAndExecutableDirectory(p));
            EXPECT_EQ(e.fullDir, FileUtilities::fileIsFullPermissionsDirectory(p));
        }
    });
    EXPECT_CHILD_OK(r);
}

// ---------------------------------------------------------------- opens

TEST(FileUtilities, PlainOpensRefuseMissingArguments) {
    EXPECT_EQ(nullptr, FileUtilities::fopen(nullptr, "r"));
    EXPECT_EQ(nullptr, FileUtilities::fopen("", "r"));
    EXPECT_EQ(nullptr, FileUtilities::fopen("/dev/null", nullptr));
    TempDir dir;
    EXPECT_EQ(nullptr, FileUtilities::fopen(dir.path("never-made").c_str(), "r"));
    EXPECT_EQ(nullptr, FileUtilities::do_popen(nullptr, "r"));
    EXPECT_EQ(nullptr, FileUtilities::do_popen("true", nullptr));
    EXPECT_EQ(nullptr, FileUtilities::open_pipe("true", nullptr, "r", false));
    EXPECT_EQ(nullptr, FileUtilities::open_pipe("true", "true", nullptr, false));
    FILE* f = FileUtilities::fopen("/dev/null", "r");
    ASSERT_NE(nullptr, f);
    fclose(f);
}

std::string readPipe(FILE* pipe) {
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) != 0) text.append(buffer, n);
    return text;
}

TEST(FileUtilities, OpenPipeMergesOrDiscardsStandardError) {
    const char* command = "sh -c 'echo out; echo err >&2'";
    FILE* merged = FileUtilities::open_pipe("echo", command, "r", true);
    ASSERT_NE(nullptr, merged);
    EXPECT_EQ("out\nerr\n", readPipe(merged));
    EXPECT_EQ(0, FileUtilities::pipeclose(merged));

    // Standard error of the child goes to /dev/null, not to ours.
    ChildResult r = runInChild([command] {
        FILE* quiet = FileUtilities::open_pipe("echo", command, "r", false);
        ASSERT_NE(nullptr, quiet);
        EXPECT_EQ("out\n", readPipe(quiet));
        EXPECT_EQ(0, FileUtilities::pipeclose(quiet));
    });
    EXPECT_CHILD_OK(r);
    EXPECT_EQ("", r.err);

    // The suffix comes after the command's own redirection, so it wins.
    FILE* own = FileUtilities::open_pipe("sh", "sh -c 'echo err >&2' 2>&1", "r", false);
    ASSERT_NE(nullptr, own);
    EXPECT_EQ("", readPipe(own));
    FileUtilities::pipeclose(own);

    FILE* status = FileUtilities::do_popen("exit 3", "r");
    ASSERT_NE(nullptr, status);
    EXPECT_EQ(3, WEXITSTATUS(FileUtilities::pipeclose(status)));
}

TEST(FileUtilities, GuardedOpensThrowWithTheirContextLine) {
    TempDir dir;
    std::string missing = dir.path("missing");
    struct Case {
        std::string expected;
        std::function<void()> open;
    };
    const std::vector<Case> cases = {
        {"fopen\npath is NULL\n", [] { FileUtilities::fopen_ex(nullptr, "r"); }},
        {"fopen\nmode is NULL\n", [] { FileUtilities::fopen_ex("x", nullptr); }},
        {"fopen\nCould not open file  in mode r.\nError: No such file or directory\n",
         [] { FileUtilities::fopen_ex("", "r"); }},
        {"fopen\nCould not open file " + missing +
             " in mode r.\nError: No such file or directory\n",
         [&] { FileUtilities::fopen_ex(missing.c_str(), "r"); }},
        {"fdopen\nmode is NULL\n", [] { FileUtilities::fdopen_ex(0, nullptr); }},
        {"fdopen\nCould not open file descriptor -1 in mode r.\nError: Bad file descriptor\n",
         [] { FileUtilities::fdopen_ex(-1, "r"); }},
        {"popen\ncommand is NULL\n", [] { FileUtilities::popen_ex(nullptr, "r"); }},
        {"popen\ntype is NULL\n", [] { FileUtilities::popen_ex("true", nullptr); }},
        {"popen\nCould not run true with type x.\nError: Invalid argument\n",
         [] { FileUtilities::popen_ex("true", "x"); }},
        {"open_pipe\ncommand is NULL\n",
         [] { FileUtilities::open_pipe_ex("true", nullptr, "r", false); }},
        {"open_pipe\ntype is NULL\n",
         [] { FileUtilities::open_pipe_ex("true", "true", nullptr, true); }},
        {"open_pipe\npopen\nCould not run true 2>&1 with type x.\nError: Invalid argument\n",
         [] { FileUtilities::open_pipe_ex("true", "true", "x", true); }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, thrownText(c.open));

    FILE* f = FileUtilities::fopen_ex("/dev/null", "r");
    ASSERT_NE(nullptr, f);
    fclose(f);
    FILE* p = FileUtilities::open_pipe_ex("echo", "echo hi", "r", false);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ("hi\n", readPipe(p));
    pclose(p);
}

TEST(FileUtilities, CheckedTransfersThrowOnShortCounts) {
    TempDir dir;
    std::string path = dir.path("f");
    writeFile(path, "abc");
    FILE* in = fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, in);
    char buffer[8];
    EXPECT_EQ(1u, FileUtilities::checked_fread(buffer, 3, 1, in));
    EXPECT_EQ("Read failed\n", thrownText([&] { FileUtilities::checked_fread(buffer, 1, 1, in); }));
    EXPECT_EQ("Write failed\n", thrownText([&] { FileUtilities::checked_fwrite("x", 1, 1, in); }));
    fclose(in);
    FILE* out = fopen(path.c_str(), "wb");
    EXPECT_EQ(2u, FileUtilities::checked_fwrite("xyzw", 2, 2, out));
    fclose(out);
    EXPECT_EQ("xyzw", readFile(path));
}

TEST(FileUtilities, NonSpaceContent) {
    TempDir dir;
    struct Case {
        const char* content;
        bool expected;
    };
    const Case cases[] = {{"", false}, {" \t\r\n\v\f", false}, {"   x  ", true}};
    for (const Case& c : cases) {
        writeFile(dir.path("f"), c.content);
        EXPECT_EQ(c.expected,
                  FileUtilities::doesFileContainsNonSpaceCharacters(dir.path("f").c_str()))
            << c.content;
    }
    std::string big(5000, ' ');
    big += "y";
    writeFile(dir.path("f"), big);
    EXPECT_TRUE(FileUtilities::doesFileContainsNonSpaceCharacters(dir.path("f").c_str()));
    EXPECT_FALSE(FileUtilities::doesFileContainsNonSpaceCharacters(dir.path("none").c_str()));
    EXPECT_FALSE(FileUtilities::doesFileContainsNonSpaceCharacters(nullptr));
}

class Names : public Collector<String> {
  public:
    explicit Names(const char* refuse = nullptr) : refuse(refuse) {}
    bool collect(String value) override {
        names.push_back(value.c_str());
        return refuse == nullptr || !strstr(value.c_str(), refuse);
    }
    const char* refuse;
    std::vector<std::string> names;
};

TEST(FileUtilities, DocumentationExtensionsInOrderUntilRefused) {
    Names all;
    FileUtilities::getBinaryDocumentationExtensions(all, "m.");
    EXPECT_EQ((std::vector<std::string>{"m.doc", "m.DOC", "m.pdf", "m.PDF", "m.html", "m.HTML",
                                        "m.htm", "m.HTM", "m.ps", "m.PS"}),
              all.names);
    Names refusing("pdf");
    FileUtilities::getBinaryDocumentationExtensions(refusing, "m.");
    EXPECT_EQ((std::vector<std::string>{"m.doc", "m.DOC", "m.pdf"}), refusing.names);
}

class ConstNames : public StringConstCollector {
  public:
    explicit ConstNames(bool answer) : answer(answer) {}
    bool collect(const String& value) const override {
        names.push_back(value.c_str());
        return answer;
    }
    bool answer;
    mutable std::vector<std::string> names;
};

TEST(FileUtilities, CollectExistingFileOffersOnlyExistingPaths) {
    TempDir dir;
    writeFile(dir.path("f"), "");
    ConstNames refusing(false);
    EXPECT_FALSE(FileUtilities::collectExistingFile(dir.path("f").c_str(), refusing));
    EXPECT_TRUE(FileUtilities::collectExistingFile(dir.path("none").c_str(), refusing));
    EXPECT_TRUE(FileUtilities::collectExistingFile("", refusing));
    EXPECT_TRUE(FileUtilities::collectExistingFile(String(), refusing));
    EXPECT_EQ(std::vector<std::string>{dir.path("f")}, refusing.names);
}

// ---------------------------------------------------------------- streams

TEST(FileStreams, OutputModesAndUnknownModeWritesBinaryFromTheStart) {
    EXPECT_STREQ("w", FileOutputStream::mode2str(FileOutputStream::WRITE_TEXT));
    EXPECT_STREQ("wb", FileOutputStream::mode2str(FileOutputStream::WRITE_BINARY));
    EXPECT_STREQ("a", FileOutputStream::mode2str(FileOutputStream::APPEND_TEXT));
    EXPECT_STREQ("ab", FileOutputStream::mode2str(FileOutputStream::APPEND_BINARY));
    EXPECT_STREQ("wb", FileOutputStream::mode2str(FileOutputStream::Mode(7)));

    TempDir dir;
    std::string path = dir.path("f");
    writeFile(path, "old");
    {
        FileOutputStream out(path.c_str(), FileOutputStream::APPEND_BINARY);
        out << "+more";
    }
    EXPECT_EQ("old+more", readFile(path));
    {
        FileOutputStream out(path.c_str(), FileOutputStream::Mode(7));
        out << "new";
    }
    EXPECT_EQ("new", readFile(path));
    {
        FileOutputStream out(path.c_str(), FileOutputStream::WRITE_TEXT, true);
        out << "unbuffered";
        EXPECT_EQ("unbuffered", readFile(path));  // nothing held back
    }
}

TEST(FileStreams, WithoutAFileEverythingFailsQuietly) {
    TempDir dir;
    const std::string absent = dir.path("never-made/f");
    FileOutputStream out(absent.c_str());
    EXPECT_EQ(nullptr, out.getFile());
    EXPECT_EQ(0u, out.write("abc", 3));
    out.flush();
    EXPECT_EQ(-1, out.getCurrentPosition());
    EXPECT_FALSE(out.setCurrentPosition(0));
    EXPECT_FALSE(out.resetStream());
    out.clearError();

    FileInputStream in(absent.c_str());
    char c;
    EXPECT_EQ(0u, in.read(&c, 1));
    StringBuffer line;
    EXPECT_FALSE(in.readLine(&line));
    EXPECT_FALSE(in.readLineWithEOL(&line));
    EXPECT_FALSE(in.resetStream());
}

TEST(FileStreams, PositionInterface) {
    TempDir dir;
    std::string path = dir.path("f");
    writeFile(path, "0123456789");
    FileInputStream in(path.c_str());
    char buffer[4] = {};
    EXPECT_EQ(3u, in.read(buffer, 3));
    EXPECT_EQ(3, in.getCurrentPosition());
    EXPECT_FALSE(in.setCurrentPosition(-1));
    EXPECT_EQ(3, in.getCurrentPosition());
    EXPECT_TRUE(in.setCurrentPosition(7));
    EXPECT_EQ(3u, in.read(buffer, 4));
    EXPECT_STREQ("789", buffer);
    EXPECT_EQ(0u, in.read(buffer, 1));  // at the end
    in.clearError();
    EXPECT_TRUE(in.resetStream());
    EXPECT_EQ(0, in.getCurrentPosition());
    EXPECT_EQ(1u, in.read(buffer, 1));
    EXPECT_EQ('0', buffer[0]);
}

// Whether descriptor `fd` is open.
bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(FileStreams, OwnershipDecidesWhetherTheFileIsClosed) {
    TempDir dir;
    std::string path = dir.path("f");
    int fd;
    {
        FileOutputStream out(path.c_str());
        ASSERT_NE(nullptr, out.getFile());
        fd = fileno(out.getFile());
        EXPECT_TRUE(isOpen(fd));
    }
    EXPECT_FALSE(isOpen(fd));

    FILE* kept = fopen(path.c_str(), "wb");
    {
        FileOutputStream out(kept, false);
        out << "flushed";
    }
    EXPECT_EQ("flushed", readFile(path));  // flushed by the destructor, still open
    EXPECT_EQ(4u, fwrite("more", 1, 4, kept));
    fclose(kept);
    EXPECT_EQ("flushedmore", readFile(path));

    FILE* keptIn = fopen(path.c_str(), "rb");
    { FileInputStream in(keptIn, false); }
    EXPECT_EQ('f', fgetc(keptIn));
    fclose(keptIn);
    FILE* ownedIn = fopen(path.c_str(), "rb");
    fd = fileno(ownedIn);
    { FileInputStream in(ownedIn, true); }
    EXPECT_FALSE(isOpen(fd));
}

TEST(FileStreams, StandardOutputWrappedWithoutOwnershipStaysOpen) {
    ChildResult r = runInChild([] {
        {
            FileOutputStream out(stdout, false);
            out << "first\n";
        }
        // Flushed by the destructor before this write goes straight to fd 1.
        EXPECT_EQ(7, ::write(1, "second\n", 7));
        EXPECT_GE(fprintf(stdout, "third\n"), 0);
    });
    EXPECT_CHILD_OK(r);
    EXPECT_EQ("first\nsecond\nthird\n", r.out);
}

std::vector<std::string> readLines(const std::string& content, bool withEol) {
    TempDir dir;
    writeFile(dir.path("f"), content);
    FileInputStream in(dir.path("f").c_str(), FileInputStream::READ_TEXT);
    std::vector<std::string> lines;
    for (;;) {
        StringBuffer line;
        bool more = withEol ? in.readLineWithEOL(&line) : in.readLine(&line);
        if (!more) break;
        lines.push_back(std::string(line.getBuffer(), line.getLength()));
        if (lines.size() > 100) break;
    }
    return lines;
}

TEST(FileStreams, ReadLineDropsTheCarriageReturnThatEndsItAndNeverLosesText) {
    using Lines = std::vector<std::string>;
    std::string long250(250, 'x');
    std::string long99(99, 'y');
    std::string cr98 = std::string(98, 'z') + "\r\n" + "next\n";  // "\r" ends a 99-byte chunk
    std::string cr99 = std::string(99, 'w') + "\r\n" + "next\n";  // "\r" starts a chunk
    struct Case {
        std::string content;
        Lines expected;
    };
    const Case cases[] = {
        {"", {}},
        {"one\r\ntwo\n", {"one", "two"}},
        {"one\ntwo", {"one", "two"}},
        {"\n\nx\n", {"", "", "x"}},
        {"a\rb\n", {"a\rb"}},          // a carriage return inside the line stays
        {"a\r\r\nb\n", {"a\r", "b"}},  // only the last one ends it, and never makes lines
        {"a\r", {"a"}},                // the end of the file ends the line too
        {long250 + "\n", {long250}},
        {long99, {long99}},
        {long99 + "\n" + "tail", {long99, "tail"}},
        {cr98, {std::string(98, 'z'), "next"}},
        {cr99, {std::string(99, 'w'), "next"}},
        {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, readLines(c.content, false)) << c.content;
    }
}

TEST(FileStreams, ReadLineWithEndKeepsTheLineEnds) {
    using Lines = std::vector<std::string>;
    std::string long2000(2000, 'q');
    std::string exact1023(1022, 'e');
    struct Case {
        std::string content;
        Lines expected;
    };
    const Case cases[] = {
        {"", {}},
        {"one\r\ntwo\n", {"one\r\n", "two\n"}},
        {"last", {"last"}},
        {"\n", {"\n"}},
        {long2000 + "\nz", {long2000 + "\n", "z"}},
        {exact1023 + "\n" + "b\n", {exact1023 + "\n", "b\n"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, readLines(c.content, true)) << c.content;
    }
}

TEST(FileStreams, ReadLineIntoNothingSkipsTheLine) {
    TempDir dir;
    writeFile(dir.path("f"), "skip\nkeep\n");
    FileInputStream in(dir.path("f").c_str());
    EXPECT_TRUE(in.readLine(nullptr));
    StringBuffer line;
    EXPECT_TRUE(in.readLine(&line));
    EXPECT_STREQ("keep", line.makeString());
    EXPECT_FALSE(in.readLine(&line));
}

// A target that accepts nothing.
class RefusingStream : public OutputStream {
  public:
    unsigned write(const char*, unsigned) override { return 0; }
};

TEST(FileStreams, ReadLineReportsAFailedWriteAndMovesOn) {
    TempDir dir;
    writeFile(dir.path("f"), "first\nsecond\n");
    FileInputStream in(dir.path("f").c_str());
    RefusingStream refusing;
    EXPECT_FALSE(in.readLine(&refusing));
    StringBuffer line;
    EXPECT_TRUE(in.readLine(&line));
    EXPECT_STREQ("second", line.makeString());
}

TEST(FileStreams, RegularFileHolderClosesAndPositions) {
    TempDir dir;
    writeFile(dir.path("f"), "abcdef");
    FILE* f = fopen(dir.path("f").c_str(), "rb");
    int fd = fileno(f);
    {
        RegularFileHolder holder(f);
        EXPECT_EQ(f, holder.getFile());
        EXPECT_TRUE(holder.setCurrentPosition(4));
        EXPECT_EQ(4, holder.getCurrentPosition());
        EXPECT_EQ('e', fgetc(f));
        EXPECT_TRUE(holder.resetStream());
        EXPECT_EQ(0, holder.getCurrentPosition());
    }
    EXPECT_FALSE(isOpen(fd));
    RegularFileHolder empty;
    EXPECT_EQ(-1, empty.getCurrentPosition());
    EXPECT_FALSE(empty.resetStream());
}

// Only a regular file is opened, and the open never waits: a FIFO without a
// writer, a directory and a device are refused at once and told apart from a
// path that cannot be opened.
TEST(FileUtilities, OpenRegularFileRefusesAnythingElseAtOnce) {
    TempDir dir;
    const std::string file = dir.path("file"), fifo = dir.path("fifo");
    ASSERT_TRUE(writeFile(file, "x"));
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    struct Case {
        std::string path;
        int flags;
        bool opens;
        bool notRegular;
    };
    const Case cases[] = {
        {file, O_RDONLY, true, false},
        {fifo, O_RDONLY, false, true},
        {fifo, O_RDWR, false, true},
        {dir.path(""), O_RDONLY, false, true},
        {"/dev/null", O_RDONLY, false, true},
        {dir.path("missing"), O_RDONLY, false, false},
        {dir.path("new"), O_RDWR | O_CREAT, true, false},
    };
    for (const Case& c : cases) {
        bool notRegular = !c.notRegular;
        const int fd = FileUtilities::openRegularFile(c.path.c_str(), c.flags, &notRegular);
        EXPECT_EQ(c.opens, fd >= 0) << c.path;
        EXPECT_EQ(c.notRegular, notRegular) << c.path;
        if (fd >= 0) {
            EXPECT_EQ(0, fcntl(fd, F_GETFL) & O_NONBLOCK) << c.path;
            close(fd);
        }
        FILE* f = FileUtilities::fopenRegularFile(c.path.c_str());
        EXPECT_EQ(c.opens, f != nullptr) << c.path;  // "new" exists by now
        if (f != nullptr) fclose(f);
    }
}

// A file a program keeps in a folder of its own: what stands at its name
// and is no regular file is refused as what it is, never opened (a device's
// open may act, a FIFO's waits) nor written through (a link's target stays
// as it was); a regular file or a new one opens.
TEST(FileUtilities, OpenOwnFileNeverFollowsALinkNorWaits) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.path("target"), "kept"));
    ASSERT_TRUE(writeFile(dir.path("file"), "old"));
    ASSERT_EQ(0, symlink(dir.path("target").c_str(), dir.path("link").c_str()));
    ASSERT_EQ(0, symlink(dir.path("nowhere").c_str(), dir.path("dangling").c_str()));
    ASSERT_EQ(0, mkfifo(dir.path("fifo").c_str(), 0600));
    ASSERT_EQ(0, mkdir(dir.path("folder").c_str(), 0700));
    struct Case {
        std::string path;
        const char* refused;  // null: opens
    };
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    const Case cases[] = {
        {dir.path("file"), nullptr},
        {dir.path("new"), nullptr},
        {dir.path("link"), "a symbolic link"},
        {dir.path("dangling"), "a symbolic link"},
        {dir.path("fifo"), "a FIFO"},
        {dir.path("folder"), "a folder"},
        {"/dev/null", "a device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const char* refused = "unset";
        const int fd = FileUtilities::openOwnFile(c.path.c_str(), flags, &refused);
        EXPECT_EQ(fd >= 0, c.refused == nullptr);
        EXPECT_STREQ(refused, c.refused);
        EXPECT_STREQ(FileUtilities::notRegularKind(c.path.c_str()), c.refused);
        if (fd >= 0) close(fd);
    }
    EXPECT_EQ("kept", readFile(dir.path("target")));
    EXPECT_FALSE(FileUtilities::fileExists(dir.path("nowhere").c_str()));
    EXPECT_EQ("", readFile(dir.path("file")));
    // A path that cannot be opened is no refusal: errno tells why.
    const char* refused = "unset";
    EXPECT_EQ(-1, FileUtilities::openOwnFile(dir.path("missing/x").c_str(), flags, &refused));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_EQ(nullptr, refused);
}

// A whole file appears complete or not at all: what is written goes to
// "<path>.partial", renamed onto the path by the commit. A failed write
// (here past the file-size limit, SIGXFSZ ignored), a fill that
// throws, or a stream dropped without a commit leaves the old file as it
// was and no temporary file. Something that is not a regular file is never
// replaced.
TEST(WholeFileOutputStream, TheFileIsWholeOrAsItWas) {
    TempDir dir;
    const std::string path = dir.path("whole");
    auto fill = [](const std::string& text) {
        return [text](OutputStream& out) {
            out.checkedWriteBuffer(text.data(), unsigned(text.size()));
        };
    };
    WholeFileOutputStream::writeWhole(path.c_str(), fill("first"));
    EXPECT_EQ("first", readFile(path));
    EXPECT_FALSE(FileUtilities::fileExists((path + ".partial").c_str()));

    ChildResult child = runInChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {1024, 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        EXPECT_EQ("Cannot write \"" + path + "\": File too large\n", thrownText([&] {
                      WholeFileOutputStream::writeWhole(path.c_str(), fill(std::string(5000, 'x')));
                  }));
    });
    EXPECT_EQ(0, child.exitCode()) << child.describe();
    EXPECT_EQ("first", readFile(path));
    EXPECT_FALSE(FileUtilities::fileExists((path + ".partial").c_str()));

    EXPECT_EQ("Read failed\n", thrownText([&] {
                  WholeFileOutputStream::writeWhole(path.c_str(), [](OutputStream& out) {
                      out << "half";
                      Exception::throwException("Read failed");
                  });
              }));
    {
        WholeFileOutputStream dropped(path.c_str());
        dropped << "never committed";
    }
    EXPECT_EQ("first", readFile(path));
    EXPECT_FALSE(FileUtilities::fileExists((path + ".partial").c_str()));

    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const std::string& target : {fifo, std::string("/dev/null")}) {
        EXPECT_EQ("Cannot write \"" + target + "\": not a regular file\n", thrownText([&] {
                      WholeFileOutputStream::writeWhole(target.c_str(), fill("x"));
                  }));
        EXPECT_FALSE(FileUtilities::fileExists((target + ".partial").c_str()));
    }
    EXPECT_EQ("Cannot write \"" + dir.path("no/such") + "\": No such file or directory\n",
              thrownText([&] {
                  WholeFileOutputStream::writeWhole(dir.path("no/such").c_str(), fill("x"));
              }));
    WholeFileOutputStream::writeWhole(path.c_str(), fill("second"));
    EXPECT_EQ("second", readFile(path));
    // A link (or a FIFO) standing at the temporary file's name: nothing is
    // written through it, it stays, and the file stays as it was.
    ASSERT_TRUE(writeFile(dir.path("target"), "kept"));
    ASSERT_EQ(0, symlink(dir.path("target").c_str(), (path + ".partial").c_str()));
    EXPECT_EQ("Cannot write \"" + path + "\": " + path +
                  ".partial is a symbolic link, not a regular file\n",
              thrownText([&] { WholeFileOutputStream::writeWhole(path.c_str(), fill("third")); }));
    EXPECT_EQ("kept", readFile(dir.path("target")));
    EXPECT_EQ("second", readFile(path));
    EXPECT_TRUE(FileUtilities::fileIsSymbolicLink((path + ".partial").c_str()));
}

// The tools' error line names the file once.
TEST(ToolText, MessagesNameTheFileOnceAndQuoteWordsShort) {
    EXPECT_EQ("tool: a.db: Read failed", toolMessage("tool", "a.db", "Read failed"));
    EXPECT_EQ("tool: File database \"a.db\" is truncated",
              toolMessage("tool", "a.db", "File database \"a.db\" is truncated"));
    EXPECT_EQ("ab\\n\\x01", shown("ab\n\x01"));
    EXPECT_EQ(std::string(64, 'w') + "...", shown(std::string(100, 'w')));
}

}  // namespace
}  // namespace _jyx_telva_utl
