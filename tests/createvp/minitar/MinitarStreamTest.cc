// The package writer's text: byte-exact small packages on both pointer
// widths with their fingerprints, the element layout, file data against
// zlib's own level-9 stream, the fast byte arrays against the assembly
// stream's, links, directories and what they leave out, empty directories,
// labels of copies, entries that cannot be packed, and the dependencies'
// lister.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "createvp/PackageTestSupport.h"
#include "support/ThrownText.h"
#include "utl/AssemblyOutputStream.h"
#include "utl/DigestStream.h"

namespace createvp_test {
namespace {

using _jyx_telva_utl::AssemblyOutputStream;
using _jyx_telva_utl::SHA256;
using _jyx_telva_utl::SHA256OutputStream;
using _jyx_telva_utl::StringBuffer;
using _jyx_telva_utl::minitar::MinitarStream;
using testsupport::thrownText;

// The values of an array that starts at the line beginning with `label` and
// goes on over the lines that begin with its directive.
std::vector<std::string> arrayValues(const std::string& text, const std::string& label) {
    // With label "s5" the line ".s5 : .long 1,2" is cut by position: the dot and " : " add 4 to
    // the label's length 2, so the directive starts at 6, and the values start at 6 + 5 + 1 = 12.
    std::vector<std::string> lines = linesOf(text);
    std::vector<std::string> values;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("." + label + " : ", 0) != 0) continue;
        std::string directive = lines[i].substr(label.size() + 4);
        directive = directive.substr(0, directive.find(' '));
        std::string rest = lines[i].substr(label.size() + 4 + directive.size() + 1);
        // The values at hand are split before the next line is looked at, so an array that fits on
        // its label line is complete too. A continuation line starts with the bare directive; a
        // comment, another label or the end of the text ends the array.
        for (size_t j = i + 1;; ++j) {
            std::istringstream items(rest);
            for (std::string item; std::getline(items, item, ',');) values.push_back(item);
            if (j >= lines.size() || lines[j].rfind(directive + " ", 0) != 0) break;
            rest = lines[j].substr(directive.size() + 1);
        }
        break;
    }
    // Empty when the label is not found, which the callers notice by the size or by comparing.
    return values;
}

// The digest of `text`, as the writer computes its fingerprint.
SHA256 digestOf(const std::string& text) {
    // The digest stream needs a stream to sit on; what reaches the sink is ignored and just the
    // checksum is used.
    StringBuffer sink(16, true);
    SHA256OutputStream digest(&sink);
    digest.addToChecksum(text.data(), unsigned(text.size()));
    return digest.computeChecksum();
}

// Standard error of a scope, read back.
class StderrCapture {
  public:
    explicit StderrCapture(const std::string& file) : file(file) {
        // Text still buffered belongs to the time before the capture and must go out to the old
        // target.
        std::fflush(stderr);
        // The redirection works on descriptor 2 itself, so it also catches output that does not
        // pass through this process's stdio. The duplicate keeps the original open until restore
        // puts it back.
        saved = ::dup(2);
        // Truncating lets a loop reuse one file name and read just the messages of its own round.
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    // Reading ends the capture: the original standard error is back before the file is opened, and
    // later messages are no longer collected.
    std::string text() {
        restore();
        return readText(file);
    }

  private:
    void restore() {
        // A negative value means already restored, so the destructor does nothing after text() was
        // called.
        if (saved < 0) return;
        // The flush has to come before the descriptor is switched back, or buffered messages would
        // miss the file.
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        saved = -1;
    }
    std::string file;
    int saved = -1;
};

// Adds nothing to the fixture; it gives these tests their own suite and ListerTest its base.
class MinitarStreamTest : public PackageTest {};

TEST_F(MinitarStreamTest, AnEmptyPackageOnEachTargetIsExactlyThisText) {
    struct Case {
        AssemblyOutputStream::AssemblyType target;
        const char* body;     // up to the package line
        const char* zero;     // one null 64-bit value
        const char* pointer;  // the directive
    };
    // clang-format off
    const Case cases[] = {
        {AssemblyOutputStream::X86_GNU,
         ".section .rodata\n.align 8\n"
         "# generateRootEntryList s1\n.s1 : .long 0,0,0,0,0,0,0,0,0,0,0,0\n# FileEntry::finishArray\n"
         ".s2 : .long 0,0,0,0\n# EnvironmentEntry::finishArray\n"
         "# WorkingDirectory s3 =\n.s3 : .byte 0\n# SymbolOutputStream done\n"
         "# Executable s4 =\n.s4 : .byte 0\n# SymbolOutputStream done\n"
         "# CommandLine s5 =\n.s5 : .byte 0\n# SymbolOutputStream done\n"
         "# DefaultBehavior s6 =\n.s6 : .byte 0\n# SymbolOutputStream done\n",
         "0,0", ".long"},
        {AssemblyOutputStream::X86_64_GNU,
         ".section .rodata\n.align 8\n"
         "# generateRootEntryList s1\n.s1 : .quad 0,0,0,0,0,0\n# FileEntry::finishArray\n"
         ".s2 : .quad 0,0\n# EnvironmentEntry::finishArray\n"
         "# WorkingDirectory s3 =\n.s3 : .byte 0\n# SymbolOutputStream done\n"
         "# Executable s4 =\n.s4 : .byte 0\n# SymbolOutputStream done\n"
         "# CommandLine s5 =\n.s5 : .byte 0\n# SymbolOutputStream done\n"
         "# DefaultBehavior s6 =\n.s6 : .byte 0\n# SymbolOutputStream done\n",
         "0", ".quad"},
    };
    // clang-format on
    for (const Case& c : cases) {
        Minitar object;
        object.target = c.target;
        const std::string text = sourceOf(object, true, "the_package");
        // The fingerprint covers every byte before the package's own line, comments included,
        // which is why the expected text is split there. Changing even a comment that the writer
        // emits changes the eight words.
        const SHA256 fingerprint = digestOf(c.body);
        std::string expected =
            std::string(c.body) + ".s7 : " + c.pointer + " .s1,.s2,.s3,.s4,.s5,.s6";
        // The digest's words appear as signed 32-bit decimals: 0xffffffff is written as -1.
        for (uint32_t word : fingerprint.words) expected += "," + std::to_string(int32_t(word));
        expected += std::string(",") + c.zero +
                    "\n# MinitarStream::generate\n"
                    "# declareGlobalSymbol the_package\n.globl the_package\nthe_package = .s7\n";
        // The bodies show the terminators at both widths: a file list ends with six 64-bit nulls,
        // twelve .long values or six .quad values, and an environment list with two, four .long or
        // two .quad.
        EXPECT_EQ(text, expected) << c.pointer;
        // Without roots the text is the same: there are none.
        Minitar again;
        again.target = c.target;
        EXPECT_EQ(sourceOf(again, false, "the_package"), expected);
    }
}

TEST_F(MinitarStreamTest, ElementsStringsAndEnvironmentAreLaidOutAsTheImageExpects) {
    const std::string content = "hello, package\n";
    const std::string file = dir.path("data.txt");
    writeText(file, content);
    ::chmod(file.c_str(), 0640);
    // Read after the content and the mode were set, so that size, time and mode here are those the
    // packer will find.
    struct stat st;
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);

    // zlib's own level-9 stream of the same bytes.
    uLongf length = compressBound(uLong(content.size()));
    std::vector<Bytef> expected(length);
    ASSERT_EQ(compress2(expected.data(), &length, reinterpret_cast<const Bytef*>(content.data()),
                        uLong(content.size()), 9),
              Z_OK);
    expected.resize(length);

    for (auto target : {AssemblyOutputStream::X86_GNU, AssemblyOutputStream::X86_64_GNU}) {
        const bool x86 = target == AssemblyOutputStream::X86_GNU;
        Minitar object;
        object.target = target;
        // Labels are handed out as the object is filled, two for the root and two for the
        // environment pair. The lists and strings get theirs during generation, from s5 on, so the
        // order of these calls decides the labels expected below.
        object.addRoot(String("$VPROOT/data.txt"), String(file.c_str()),
                       false);                              // s1 data, s2 name
        object.addEnvironment(String("A"), String("x y"));  // s3, s4
        object.workingDirectory = String("$VPROOT/w");
        object.executable = String("run me");
        object.commandLine = String("\"a\" \"b\"");
        object.defaultBehavior = String("RUN_VP");
        const std::string text = sourceOf(object);

        // The name, the data, then the list (labels s5 on).
        EXPECT_NE(text.find("# FileEntry::name s2 = $VPROOT/data.txt\n.s2 : .byte 36,86,80,82,"),
                  std::string::npos)
            << text;
        std::vector<std::string> data = arrayValues(text, "s1");
        // The sizes must agree before the loop may index both arrays.
        ASSERT_EQ(data.size(), expected.size());
        for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(data[i], std::to_string(expected[i]));

        // The element: name, data, size, compressed size, time, mode, then
        // the 6-value terminator; 16 values a line.
        auto value64 = [&](long long v) -> std::vector<std::string> {
            // On the 32-bit target a 64-bit value is written as two 32-bit ones, low half first,
            // each signed: the content's 15 bytes become "15","0".
            if (!x86) return {std::to_string(v)};
            uint64_t bits = uint64_t(v);
            return {std::to_string(int32_t(uint32_t(bits))),
                    std::to_string(int32_t(uint32_t(bits >> 32)))};
        };
        // Two pointers, four 64-bit numbers and six nulls make 2 + 8 + 12 = 22 values with .long
        // and 2 + 4 + 6 = 12 with .quad. Pointers take one value at either width.
        std::vector<std::string> element = {".s2", ".s1"};
        for (long long v : {(long long)content.size(), (long long)expected.size(),
                            (long long)st.st_mtime, (long long)st.st_mode}) {
            for (const std::string& part : value64(v)) element.push_back(part);
        }
        for (int i = 0; i < 6; ++i) {
            for (const std::string& part : value64(0)) element.push_back(part);
        }
        EXPECT_EQ(arrayValues(text, "s5"), element);
        if (x86) {
            // 22 values: 16 on the label line, 6 on a ".long" line.
            EXPECT_NE(text.find("\n.long 0,0,0,0,0,0\n# FileEntry::finishArray\n"),
                      std::string::npos)
                << text;
        }
        // The environment pair and its strings.
        EXPECT_NE(text.find("# EnvironmentEntry::key s3 = A\n.s3 : .byte 65,0\n"),
                  std::string::npos);
        EXPECT_NE(text.find("# EnvironmentEntry::value s4 = x y\n.s4 : .byte 120,32,121,0\n"),
                  std::string::npos);
        // One pair of pointers, then the terminator of two 64-bit nulls.
        std::vector<std::string> pairs = {".s3", ".s4"};
        for (int i = 0; i < 2; ++i) {
            for (const std::string& part : value64(0)) pairs.push_back(part);
        }
        EXPECT_EQ(arrayValues(text, "s6"), pairs);
        // The four strings and the package array.
        EXPECT_NE(text.find("# DefaultBehavior s10 = RUN_VP\n.s10 : .byte 82,85,78,95,86,80,0\n"),
                  std::string::npos);
        std::vector<std::string> package = arrayValues(text, "s11");
        // Six pointers, eight fingerprint words and one 64-bit null, which takes two values on the
        // 32-bit target: 16 there, 15 on the other.
        ASSERT_EQ(package.size(), x86 ? 16u : 15u);
        EXPECT_EQ(std::vector<std::string>(package.begin(), package.begin() + 6),
                  (std::vector<std::string>{".s5", ".s6", ".s7", ".s8", ".s9", ".s10"}));
        // The digest is taken from the emitted text itself, up to the package's label, so it holds
        // for whatever the file's time made of the element.
        const SHA256 fingerprint = digestOf(text.substr(0, text.find(".s11 : ")));
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(package[6 + i], std::to_string(int32_t(fingerprint.words[i])));
    }
}

TEST_F(MinitarStreamTest, TheFastByteArraysAreTheAssemblyStreamsOwnText) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (auto target : {AssemblyOutputStream::X86_GNU, AssemblyOutputStream::X86_64_GNU}) {
        // Lines hold 16 values, so the lengths sit on both sides of 16 and 32, where a line is
        // begun or just filled. Length 0 checks the array without bytes, and 70000 takes fourteen
        // pieces, the last of 3440 bytes.
        for (size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 255, 1000, 70000}) {
            std::string bytes(length, '\0');
            for (char& b : bytes) b = char(random() & 0xff);
            StringBuffer slow(1024, true);
            {
                // The inner block ends both streams before their text is read. The symbol stream
                // is declared second and so is destroyed first, while the assembly stream under it
                // still exists.
                std::unique_ptr<AssemblyOutputStream> assembly(
                    AssemblyOutputStream::createAssemblyOutputStream(&slow, target));
                AssemblyOutputStream::SymbolOutputStream symbol(
                    assembly.get(), AssemblyOutputStream::LocalSymbol(String("s42")));
                symbol.writeBuffer(bytes.data(), unsigned(bytes.size()));
            }
            StringBuffer fast(1024, true);
            // The same label and target as above, so that the two texts can be compared whole,
            // label line and closing comment included.
            _jyx_telva_utl::minitar::impl::ByteArrayWriter writer(&fast, String("s42"), target);
            // In pieces, as the compressor hands them over.
            for (size_t at = 0; at < bytes.size(); at += 5120)
                writer.writeBuffer(bytes.data() + at,
                                   unsigned(std::min<size_t>(5120, bytes.size() - at)));
            // For length 0 the loop above never runs, and whatever text there is comes from the
            // constructor and this call.
            writer.finish();
            EXPECT_EQ(std::string(fast.makeString()), std::string(slow.makeString())) << length;
            // The count is in bytes written, not in characters of text.
            EXPECT_EQ(writer.getCount(), length);
        }
    }
}

TEST_F(MinitarStreamTest, LinksAreFollowedForPlainRootsAndKeptEverywhereElse) {
    ::mkdir(dir.path("tree").c_str(), 0755);
    writeText(dir.path("outside.txt"), "outside");
    ::symlink("../outside.txt", dir.path("tree/to-outside").c_str());
    ::symlink("/etc/hostname", dir.path("tree/global").c_str());
    ::symlink("outside.txt", dir.path("plain-link").c_str());

    Minitar object;
    // The same link is packed twice, once with keepLinks off and once with it on, so the
    // difference in the output comes from that flag alone.
    object.addRoot(String("$VPROOT/followed"), String(dir.path("plain-link").c_str()), false);
    object.addRoot(String("$VPROOT/kept"), String(dir.path("plain-link").c_str()), true);
    object.addRoot(String("$VPROOT/tree"), String(dir.path("tree").c_str()), false);
    // Set up before the generation because the warning about links is printed while the tree is
    // being walked.
    StderrCapture err(dir.path("err.txt"));
    const std::string text = sourceOf(object);
    const std::string warnings = err.text();

    // The plain root became the file it names: data, its size.
    EXPECT_EQ(str(object.getRoots()[0].path), dir.path("outside.txt"));
    // Generating fills in the object's own roots: the path now names the link's target and the
    // compressed size is known. An object is therefore not the same after sourceOf as before.
    EXPECT_GT(object.getRoots()[0].compressedSize, 0u);
    // The first root took s1 and s2, so the kept link's text carries s3. The text is stored as the
    // link has it, relative and unresolved.
    EXPECT_NE(text.find("# FileEntry::linkPath s3 = outside.txt\n"), std::string::npos) << text;
    // Members of a directory stay links, even to a file outside it.
    EXPECT_NE(text.find("= ../outside.txt\n"), std::string::npos);
    EXPECT_NE(text.find("= /etc/hostname\n"), std::string::npos);
    // A link with an absolute target is still packed; the warning tells that it will point to a
    // place on the machine where the package is unpacked.
    EXPECT_NE(warnings.find("Global link " + dir.path("tree/global") + " => /etc/hostname\n"),
              std::string::npos)
        << warnings;
}

TEST_F(MinitarStreamTest, DirectoriesLeaveOutVersionControlBackupsAndLocksOnly) {
    ::mkdir(dir.path("d").c_str(), 0755);
    ::mkdir(dir.path("d/CVS").c_str(), 0755);
    // "a~b" and "..hidden" are near misses of the patterns: a tilde counts at the end of a name,
    // and a leading dot alone does not exclude a file.
    for (const char* name : {".cvsignore", "backup~", ".#lock", "a~b", "..hidden", "kept"})
        writeText(dir.path("d/") + name, name);
    Minitar object;
    object.addRoot(String("$VPROOT/d"), String(dir.path("d").c_str()), false);
    const std::string text = sourceOf(object);
    std::vector<std::string> names;
    for (const std::string& line : linesOf(text)) {
        if (line.rfind("# FileEntry::name ", 0) == 0)
            names.push_back(line.substr(line.find("= ") + 2));
    }
    // The order in which a directory lists its members depends on the file system, so the names
    // are sorted before they are compared.
    std::sort(names.begin(), names.end());
    // The root carries its full package name, the members just their own names.
    EXPECT_EQ(names, (std::vector<std::string>{"$VPROOT/d", "..hidden", "a~b", "kept"}));
    EXPECT_NE(text.find("# generateDirectoryDataEntries " + dir.path("d") + " s1\n"),
              std::string::npos);
}

TEST_F(MinitarStreamTest, AnEmptyPathIsAnEmptyDirectoryWithTheStatusOfTheCurrentOne) {
    Minitar object;
    // At this width each number is one value, so the element can be indexed by field: name, data,
    // size, compressed size, time, mode.
    object.target = AssemblyOutputStream::X86_64_GNU;
    object.addRoot(String("$VPROOT/empty"), String(""), false);
    const std::string text = sourceOf(object);
    // The directory's list of members consists of the terminator alone, six nulls.
    EXPECT_NE(text.find("# generateMKDIR s1\n.s1 : .quad 0,0,0,0,0,0\n# FileEntry::finishArray\n"),
              std::string::npos)
        << text;
    struct stat st;
    ASSERT_EQ(::lstat(".", &st), 0);
    // The root took s1 for its data and s2 for its name, so the list of roots is s3.
    std::vector<std::string> element = arrayValues(text, "s3");
    ASSERT_GE(element.size(), 6u);
    // Size and mode come from "." although the path is empty; the time at index 4 is not compared.
    EXPECT_EQ(element[2], std::to_string((long long)st.st_size));
    EXPECT_EQ(element[3], "0");
    EXPECT_EQ(element[5], std::to_string((long long)st.st_mode));
}

TEST_F(MinitarStreamTest, CopiesGoOnNumberingWhereTheirObjectStood) {
    Minitar object;
    object.addEnvironment(String("K"), String("V"));  // s1, s2
    // A copy takes over the counter, here 2, along with the entries. Both copies then hand out s3
    // on their own, so labels are unique within one object but not between copies.
    Minitar first(object), second(object);
    first.addRoot(String("$VPROOT/a"), String(""), false);
    second.addRoot(String("$VPROOT/b"), String(""), false);
    EXPECT_EQ(str(first.getRoots()[0].dataLabel), "s3");
    EXPECT_EQ(str(second.getRoots()[0].dataLabel), "s3");
    // The copied entry keeps the label it was given in the original.
    EXPECT_EQ(str(second.getEnvironment()[0].valueLabel), "s2");
    // Adding to the copies must not advance the original's counter.
    EXPECT_EQ(object.getCounter(), 2u);
}

TEST_F(MinitarStreamTest, WhatIsNeitherLinkFileNorDirectoryCannotBePacked) {
    ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0);
    ::mkdir(dir.path("d").c_str(), 0755);
    ASSERT_EQ(::mkfifo(dir.path("d/fifo").c_str(), 0600), 0);
    // A FIFO and a missing path fail as roots; the directory is fine itself but holds a FIFO, so
    // the failure comes from the walk through its members.
    for (const std::string& path : {dir.path("fifo"), dir.path("missing"), dir.path("d")}) {
        Minitar object;
        object.addRoot(String("$VPROOT/x"), String(path.c_str()), false);
        StderrCapture err(dir.path("err.txt"));
        const std::string thrown = thrownText([&] { sourceOf(object); });
        // For the directory both messages must name the member that could not be packed, not the
        // root.
        const std::string named = path == dir.path("d") ? dir.path("d/fifo") : path;
        EXPECT_EQ(thrown, "Cannot generate file entry for " + named + "\n");
        EXPECT_EQ(err.text(), "Don't know what to do with " + named + "\n");
    }
}

TEST_F(MinitarStreamTest, SymbolNamesEscapeEveryByteButLettersAndDigits) {
    struct Case {
        const char* name;
        const char* symbol;
    };
    // Each other byte becomes "_" and two upper-case hex digits: "$" is 24, "/" is 2F, "." is 2E.
    // The underscore is escaped too, as 5F, so that a bare one can always be read as the start of
    // an escape and two names cannot meet in one symbol. The byte E9 must be treated as unsigned,
    // or its digits would come out wrong.
    const Case cases[] = {{"abcXYZ09", "_jyx_telva___MINITAR_DATA__abcXYZ09"},
                          {"$VPROOT/a.b", "_jyx_telva___MINITAR_DATA___24VPROOT_2Fa_2Eb"},
                          {"\xe9 _", "_jyx_telva___MINITAR_DATA___E9_20_5F"},
                          {"", "_jyx_telva___MINITAR_DATA__"}};
    for (const Case& c : cases)
        EXPECT_EQ(str(MinitarStream::getFileDataEntrySymbolName(c.name)), c.symbol) << c.name;
    // Without the leading dot, which the written text puts before a label.
    EXPECT_EQ(str(MinitarStream::getInternalSymbol(12)), "s12");
}

// A stand-in installation whose lister prints, for each file, the lines of
// FILE.libraries and fails for a file named "bad"; each call is logged.
class ListerTest : public MinitarStreamTest {
  protected:
    void SetUp() override {
        MinitarStreamTest::SetUp();
        ::mkdir(dir.path("root").c_str(), 0755);
        ::mkdir(dir.path("root/bin").c_str(), 0755);
        // The script checks the first two arguments and exits with 9 on any other call, so a
        // changed way of calling the lister fails the tests. The call is logged before the "bad"
        // case, so failing calls are recorded as well.
        writeText(
            dir.path("root/bin/telva_invoke"),
            "#!/bin/sh\n"
            "[ \"$1 $2\" = \"-v2-generic-perl-script perl/get_required_libraries.pl\" ] || exit 9\n"
            "echo \"$3\" >> \"" +
                dir.path("lister.log") +
                "\"\n"
                "case $3 in */bad) echo oops >&2; exit 1 ;; esac\n"
                "cat \"$3.libraries\"\n");
        ::chmod(dir.path("root/bin/telva_invoke").c_str(), 0755);
        // Set after the base SetUp, which points TELVA_ROOT at the real installation; this value
        // has to lie on top of it.
        listerRoot.reset(new testsupport::ScopedEnv("TELVA_ROOT", dir.path("root").c_str()));
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, so that each scope puts back the value it found.
        listerRoot.reset();
        MinitarStreamTest::TearDown();
    }
    std::unique_ptr<testsupport::ScopedEnv> listerRoot;
};

TEST_F(ListerTest, LibrariesBecomeRootsOncePerNameLastOneWinsIgnoredOnesNever) {
    // The empty line in the listing must not turn into a root.
    writeText(dir.path("one.libraries"), "/lib/a/libx.so\n/lib/libignored.so\n\n/lib/liby.so\n");
    writeText(dir.path("two.libraries"), "/other/libx.so\n");
    Minitar object;
    object.addDependencies(String(dir.path("one").c_str()));
    object.addDependencies(String(dir.path("two").c_str()));
    object.addDependencies(String(dir.path("one").c_str()));  // once
    object.ignoreDependency(String("libignored.so"));
    object.resolveRunnables();
    std::vector<std::string> roots;
    for (const auto& root : object.getRoots())
        roots.push_back(str(root.name) + " " + str(root.path));
    // Roots are named by the file name below $VPROOT, so both libx.so files compete for one name
    // and the path from the second listing replaces /lib/a/libx.so. The ignored library is matched
    // by its file name, without the directory.
    EXPECT_EQ(roots, (std::vector<std::string>{"$VPROOT/libx.so /other/libx.so",
                                               "$VPROOT/liby.so /lib/liby.so"}));
    // Two lines for three addDependencies calls: the repeated program is listed once.
    EXPECT_EQ(readText(dir.path("lister.log")), dir.path("one") + "\n" + dir.path("two") + "\n");
    // Resolving uses the dependencies up, so they are not pending any more once their libraries
    // are roots.
    EXPECT_TRUE(object.getDependencies().empty());
}

TEST_F(ListerTest, TheListerRunsWithoutRootsTooAndItsFailureEndsTheWriting) {
    // An empty listing is a success without libraries; without this file the script's cat would
    // fail.
    writeText(dir.path("one.libraries"), "");
    Minitar object;
    object.addDependencies(String(dir.path("one").c_str()));
    // Leaving the roots out does not skip the dependencies: the log shows that the lister ran.
    sourceOf(object, false);
    EXPECT_EQ(readText(dir.path("lister.log")), dir.path("one") + "\n");

    Minitar failing;
    failing.addDependencies(String(dir.path("bad").c_str()));
    // The exit status of the lister becomes an exception that names the program; the "oops" it
    // printed is not part of the message.
    EXPECT_EQ(thrownText([&] { sourceOf(failing); }),
              "Cannot list required libraries of " + dir.path("bad") + "\n");

    testsupport::ScopedEnv empty("TELVA_ROOT", "");
    Minitar unrooted;
    unrooted.addDependencies(String(dir.path("one").c_str()));
    EXPECT_EQ(thrownText([&] { sourceOf(unrooted); }),
              "TELVA_ROOT is empty: the library lister of the installation cannot be found\n");
}

}  // namespace
}  // namespace createvp_test
