// Line-by-line parsing of scripts, the Lisp form, and whole files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/TclTestSupport.h"
#include "utl/Exception.h"
#include "utl/InputStream.h"
#include "utl/StringBuffer.h"

namespace tcl_test {
namespace {

using _jyx_telva_tcl::utl::LispSymbol;
using _jyx_telva_utl::ByteBlockInputStream;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::StringBuffer;

typedef TclObject::LineBasedParsedInformation Info;

// One acceptor call, as the test compares it.
struct Call {
    unsigned line;
    std::string kind;  // "command", "incomplete", "error" or "comment"
    std::string text;  // the command text, or the comment for "comment"

    // Lets EXPECT_EQ compare whole lists of calls: the vector's own comparison uses this for its
    // elements.
    bool operator==(const Call& o) const {
        return line == o.line && kind == o.kind && text == o.text;
    }
};

// GoogleTest picks this up to print a call when a comparison fails, for example {3 command "set x
// 1"}.
std::ostream& operator<<(std::ostream& out, const Call& c) {
    return out << "{" << c.line << " " << c.kind << " \"" << c.text << "\"}";
}

// Records every call and answers from a list (0 when it runs out).
class Recorder : public TclObject::ParsedInformationAcceptor {
  public:
    // Answer i goes to call i. With {0, 2} the first call gets 0, the second gets 2 and later ones
    // get 0 again.
    explicit Recorder(std::vector<int> answers = {}) : answers(std::move(answers)) {}
    int accept(const Info& info) const override {
        // An error outranks an incomplete command when both flags are set.
        std::string kind = info.error ? "error" : info.incomplete ? "incomplete" : "command";
        // A comment counts as a call of its own only when no command text came with it; this then
        // overrides the kind chosen above.
        if (info.hasComment && info.command.isEmpty()) kind = "comment";
        calls.push_back(Call{info.lineNumber, kind,
                             kind == "comment" ? info.comment.c_str() : info.command.c_str()});
        // Pushed together with the call, so parsed[i] belongs to calls[i].
        parsed.push_back(info.parsedText.c_str());
        // Index of the call just recorded, which is also the index of its answer.
        size_t i = calls.size() - 1;
        return i < answers.size() ? answers[i] : 0;
    }
    // Mutable because accept is const and still has to record what it was given.
    mutable std::vector<Call> calls;
    mutable std::vector<std::string> parsed;
    std::vector<int> answers;
};

class TclObjectTextTest : public TclTest {
  protected:
    // Returns what the parser returns. The size is passed explicitly, so a script may hold NUL
    // bytes. The stream reads the caller's string, which outlives the parse.
    bool parse(const std::string& script, const Recorder& recorder) {
        ByteBlockInputStream in(script.data(), unsigned(script.size()));
        return TclObject::parseStreamLineByLine(in, recorder);
    }
    std::string lisp(const TclObject& value) {
        StringBuffer out(80, true);
        value.getLispForm(out);
        return out.makeString();
    }
    // The process id keeps test runs that go on at the same time from sharing a file. Nothing is
    // created here, and a test that makes the file also has to unlink it.
    std::string tempPath(const char* name) {
        std::string dir = ::testing::TempDir();
        return dir + "/tcl_text_" + std::to_string(getpid()) + "_" + name;
    }
};

TEST_F(TclObjectTextTest, CommandsAreReportedWithTheirLines) {
    Recorder r;
    EXPECT_TRUE(parse("set a 1; set b 2\nputs x\n", r));
    EXPECT_EQ(r.calls,
              (std::vector<Call>{
                  {1, "command", "set a 1"}, {1, "command", "set b 2"}, {2, "command", "puts x"}}));
    // The parsed text of a call runs on to the end of the line, past its own command. The second
    // call starts right after the semicolon and so keeps the leading blank.
    EXPECT_EQ(r.parsed[0], "set a 1; set b 2\n");
    EXPECT_EQ(r.parsed[1], " set b 2\n");

    Recorder none;
    // Empty input and blank lines count as success and produce no call at all.
    EXPECT_TRUE(parse("", none));
    EXPECT_TRUE(parse("\n   \n\n", none));
    EXPECT_TRUE(none.calls.empty());

    Recorder last;
    EXPECT_TRUE(parse("puts end", last));  // no final newline
    EXPECT_EQ(last.calls, (std::vector<Call>{{1, "command", "puts end"}}));
}

TEST_F(TclObjectTextTest, MultiLineCommandsAreReportedAfterEachLine) {
    Recorder r;
    EXPECT_TRUE(
        parse("set a 1\n"
              "\n"
              "proc p {} {\n"
              "    return 1\n"
              "}\n"
              "p\n",
              r));
    EXPECT_EQ(r.calls, (std::vector<Call>{{1, "command", "set a 1"},
                                          {3, "incomplete", "proc p {} "},
                                          {3, "incomplete", "proc p {} "},
                                          {3, "command", "proc p {} {\n    return 1\n}"},
                                          {6, "command", "p"}}));
    EXPECT_EQ(r.parsed[2], "proc p {} {\n    return 1\n");
}

TEST_F(TclObjectTextTest, CommentsAndErrors) {
    Recorder r;
    EXPECT_TRUE(parse("# first\n# second\nset x 1\nset y \"q\"z\nset z 2\n", r));
    // A comment keeps its newline while a command loses it. The text of the failing command ends
    // at the closing quote, before the stray z.
    EXPECT_EQ(r.calls, (std::vector<Call>{{1, "comment", "# first\n"},
                                          {2, "comment", "# second\n"},
                                          {3, "command", "set x 1"},
                                          {4, "error", "set y \"q\""},
                                          {5, "command", "set z 2"}}));
    EXPECT_EQ(result(), "extra characters after close-quote");

    Recorder failing;
    // The same error as above, but now nothing follows it, and the parse returns false.
    EXPECT_FALSE(parse("set ok 1\nset y \"q\"z\n", failing));
}

TEST_F(TclObjectTextTest, AnswersOfTheAcceptor) {
    Recorder stop({1});
    // The answer 1 ends the parse after the first command, and stopping on request still counts as
    // success.
    EXPECT_TRUE(parse("a\nb\nc\n", stop));
    EXPECT_EQ(stop.calls.size(), 1u);

    // 2 drops an incomplete command: the next line starts afresh.
    Recorder drop({0, 2});
    // The first call gets 0 and goes on. The second, for the open brace, gets 2, so "y 2" is read
    // as a command of its own instead of more text inside the brace.
    EXPECT_TRUE(parse("x 1\nopen {\ny 2\n", drop));
    EXPECT_EQ(drop.calls,
              (std::vector<Call>{
                  {1, "command", "x 1"}, {2, "incomplete", "open "}, {3, "command", "y 2"}}));

    // 2 for a complete command stops like any other answer.
    Recorder notIncomplete({2});
    EXPECT_TRUE(parse("a\nb\n", notIncomplete));
    EXPECT_EQ(notIncomplete.calls.size(), 1u);

    Recorder open;
    // Answering 0 keeps the command waiting for its closing brace, which never comes.
    EXPECT_FALSE(parse("list {\n", open)) << "incomplete at the end of the input";
}

// Bytes Tcl does not expect in a script (a NUL) must not stop the parse from
// moving on.
TEST_F(TclObjectTextTest, ScriptsWithNulBytesEnd) {
    Recorder r;
    const char script[] = "set a \0;\0\0\nset b 1\n";
    parse(std::string(script, sizeof script - 1), r);
    ASSERT_FALSE(r.calls.empty());
    EXPECT_EQ(r.calls.back(), (Call{2, "command", "set b 1"}));
}

TEST_F(TclObjectTextTest, LispForm) {
    TclObject list;
    list << 1 << true << "a b";
    // Booleans are "int" objects in Tcl 8.6: true prints as 1.
    EXPECT_EQ(lisp(list), "(1 1 \"a b\")");
    // A symbol prints bare, where a plain string would be put in quotes.
    EXPECT_EQ(lisp(TclObject(LispSymbol("name"))), "name");
    EXPECT_EQ(lisp(TclObject(":S ")), "nil");
    // Only whole numbers print bare; floating-point values come out as quoted strings.
    EXPECT_EQ(lisp(TclObject(2.5)), "\"2.5\"");
    EXPECT_EQ(lisp(TclObject(0.5L)), "\"0.5\"");
    EXPECT_EQ(lisp(TclObject(-7LL)), "-7");
    EXPECT_EQ(lisp(TclObject()), "nil");
    EXPECT_EQ(lisp(TclObject("say \"hi\" \\ now")), "\"say \\\"hi\\\" \\\\ now\"");
    // Quotes inside a symbol are escaped although the symbol itself has none around it.
    EXPECT_EQ(lisp(TclObject(LispSymbol("a\"b"))), "a\\\"b");

    TclObject nested;
    nested << TclObject("x y").getElement(0);
    TclObject inner;
    // Makes the object a real list, which prints as (). An object left as constructed would print
    // as nil.
    inner.makeEmptyList();
    nested << inner;
    TclObject deeper;
    deeper << 3 << LispSymbol("s");
    nested << deeper;
    EXPECT_EQ(lisp(nested), "(\"x\" () (3 s))");

    // A "boolean" object proper prints as t or nil.
    TclObject boolean("true");
    ASSERT_EQ(Tcl_ConvertToType(nullptr, boolean.getTclObj(), TclObject::getBooleanType()), TCL_OK);
    if (boolean.getTclObj()->typePtr == TclObject::getBooleanType()) {
        EXPECT_EQ(lisp(boolean), "t");
    } else {
        EXPECT_EQ(lisp(boolean), "\"true\"");  // Tcl 8.6 converts to its own string boolean
    }
}

TEST_F(TclObjectTextTest, ReadingFiles) {
    std::string path = tempPath("read");
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // 14 bytes: 7 for the first line with its newline, 3 for "bin", the NUL, and 3 for "ary".
    fwrite("line 1\nbin\0ary", 1, 14, f);
    fclose(f);
    TclObject value("old");
    ASSERT_TRUE(value.readFile(path.c_str()));
    int length;
    const char* data = value.getBinaryData(&length);
    // The length is given to both strings, as building them from a plain pointer would stop at the
    // NUL and miss a truncated read.
    EXPECT_EQ(std::string(data, size_t(length)), std::string("line 1\nbin\0ary", 14));

    f = fopen(path.c_str(), "wb");
    fclose(f);
    // An empty file is no failure. It replaces the old value with one that is a list and has empty
    // text.
    EXPECT_TRUE(value.readFile(path.c_str()));
    EXPECT_EQ(typeName(value), "list");
    EXPECT_EQ(text(value), "");
    unlink(path.c_str());

    const std::string fifo = tempPath("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string absent = tempPath("never-made");
    struct Failure {
        const char* name;
        std::string message;
    };
    // The entries point into the strings declared above, so those have to outlive the table.
    const Failure failures[] = {
        {nullptr, "No file to read."},
        {"", "No file to read."},
        {absent.c_str(), "Cannot read file " + absent},
        {"/", "Cannot read file /"},  // a directory: the read fails
        // No size to read: refused unopened (a FIFO's open would wait).
        {"/dev/zero", "Cannot read file /dev/zero: not a regular file"},
        {fifo.c_str(), "Cannot read file " + fifo + ": not a regular file"},
    };
    // Each name is tried through both calls: readFile returns false and fills the buffer,
    // readFile_ex throws the same message with a newline added.
    for (const Failure& c : failures) {
        StringBuffer errors(80, true);
        TclObject v("old");
        EXPECT_FALSE(v.readFile(c.name, &errors)) << c.message;
        EXPECT_EQ(std::string(errors.makeString()), c.message);
        // A failed read does not keep the old value: the object is a list afterwards.
        EXPECT_EQ(typeName(v), "list");
        try {
            v.readFile_ex(c.name);
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (Exception* e) {
            EXPECT_EQ(std::string(e->toString().c_str()), c.message + "\n");
        }
    }
    unlink(fifo.c_str());
}

TEST_F(TclObjectTextTest, WritingFiles) {
    std::string path = tempPath("write");
    TclObject ab("ab");
    // With true the text is appended, and a file that is not there yet is created. Two writes of
    // "ab" therefore give "abab".
    ASSERT_TRUE(ab.writeFile(path.c_str(), true));
    ASSERT_TRUE(ab.writeFile(path.c_str(), true));
    TclObject back;
    ASSERT_TRUE(back.readFile(path.c_str()));
    EXPECT_EQ(text(back), "abab");

    // With false the former content is replaced, so an empty object leaves an empty file.
    EXPECT_TRUE(TclObject().writeFile(path.c_str(), false));
    ASSERT_TRUE(back.readFile(path.c_str()));
    EXPECT_EQ(text(back), "");

    TclObject("xyz").writeFile_ex(path.c_str(), false);
    TclObject("!").writeFile_ex(path.c_str(), true);
    ASSERT_TRUE(back.readFile(path.c_str()));
    EXPECT_EQ(text(back), "xyz!");

    EXPECT_FALSE(ab.writeFile(nullptr, false));
    EXPECT_FALSE(ab.writeFile("", false));
    // A file where a folder is expected.
    const std::string underFile = path + "/file";
    EXPECT_FALSE(ab.writeFile(underFile.c_str(), false));
    ab.writeFile_ex("", false);  // nothing
    try {
        // The same empty object that writeFile accepted above makes writeFile_ex throw.
        TclObject().writeFile_ex(path.c_str(), false);
        ADD_FAILURE() << "no exception";
    } catch (Exception* e) {
        EXPECT_EQ(e->toString(), "Cannot convert to binary data\n");
    }
    try {
        ab.writeFile_ex(underFile.c_str(), false);
        ADD_FAILURE() << "no exception";
    } catch (Exception* e) {
        EXPECT_NE(e->toString().c_str(), std::string());
        // Looks for a part only, since the message may hold more around it. The mode is wb because
        // append is false.
        EXPECT_NE(std::string(e->toString().c_str())
                      .find("Could not open file " + underFile + " in mode wb"),
                  std::string::npos);
    }
    unlink(path.c_str());
}

// Bytes that only reach the file when it is closed: a failing close is a
// failed write, not a success.
TEST_F(TclObjectTextTest, AFailingCloseIsAFailedWrite) {
    // On Linux every write to this device fails with "no space left", which gives a write error
    // without filling a disk.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(TclObject("data").writeFile("/dev/full", false));
    try {
        TclObject("data").writeFile_ex("/dev/full", false);
        ADD_FAILURE() << "no exception";
    } catch (Exception* e) {
        EXPECT_EQ(e->toString(), "Cannot complete write operation\n");
    }
}

}  // namespace
}  // namespace tcl_test
