// The view options: option lines and their error lines, the four levels and
// their file names, lookups and the cache under both query orders, options
// added at run time, writing and reading back hostile patterns, the 5000
// caps, files that cannot be read or written, and the handle-range adviser
// set on the holder's namespaces. Messages are read from the record of the
// script library's ::UI::Message procedures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "systemc/IntrospectionLoader.h"
#include "systemc/NamespaceTestSupport.h"
#include "view_options/ViewOptionsManager.h"

namespace view_options_test {
namespace {

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_v2::design::DesignMemory;
using _jyx_telva_v2::systemc::Handle;
using _jyx_telva_v2::systemc::Introspection;
using _jyx_telva_v2::systemc::IntrospectionHolder;
using _jyx_telva_v2::view_options::ViewOptionInfo;
using _jyx_telva_v2::view_options::ViewOptionsManager;
using _jyx_telva_v2::view_options::ViewOptionType;
using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::writeFile;

// Calls are kept as plain nested vectors of strings so that a test compares a whole record with
// one EXPECT_EQ; a missing, extra or reordered message then fails it.
typedef std::vector<std::string> Pieces;
// One recorded call: its kind ("error", "warning") first, then its pieces.
typedef std::vector<Pieces> Calls;

// A null String has no characters to build a std::string from, so it is shown as "(null)". This
// lets the expectations tell null from the empty string.
std::string text(const String& value) { return value.isNull() ? "(null)" : value.c_str(); }

// Gives each test a temporary folder holding the places of all four option levels: root, home, p
// for the project and sim for the simulation. A level has no file until the test writes one, so
// option counts and positions depend only on what the test itself sets up.
class ViewOptionsTest : public systemc_test::NamespaceTest {
  protected:
    // The base class comes first because run(), result() and eval() need its interpreter.
    // Message.tcl is loaded from the source tree, then puts is replaced by a wrapper that drops
    // calls whose first word is stderr and hands the rest on unchanged. Messages are still
    // checked, through the record and not through printed text.
    void SetUp() override {
        NamespaceTest::SetUp();
        const char* source = std::getenv("V2_TEST_SOURCE_DIR");
        ASSERT_NE(source, nullptr) << "V2_TEST_SOURCE_DIR is not set";
        TclObject command;
        // Each << adds one word to the command, so the path is passed as a single argument.
        command << "source" << (std::string(source) + "/v2home/tcl/UI/Message.tcl").c_str();
        ASSERT_FALSE(command.eval().isNull()) << result();
        // Without Tk the procedures print on standard error: keep it quiet.
        run("rename puts ::UI::Message::realPuts\n"
            "proc puts {args} {if {[lindex $args 0] ne \"stderr\"} {"
            "::UI::Message::realPuts {*}$args}}");
        ::mkdir(home.path("home").c_str(), 0755);
        ::mkdir(home.path("root").c_str(), 0755);
        ::mkdir(home.path("sim").c_str(), 0755);
        ::mkdir(home.path("p").c_str(), 0755);
    }
    // Undoes the renaming of SetUp. The wrapper has to be deleted before the real procedure takes
    // its name back, because Tcl refuses to rename onto an existing command. The base class goes
    // last, as run() still needs the interpreter.
    void TearDown() override {
        run("rename puts {}; rename ::UI::Message::realPuts puts");
        NamespaceTest::TearDown();
    }

    // The recorded calls of the message procedures, then the record emptied.
    Calls messages() {
        TclObject record;
        record.getValueFromVariable("::UI::Message::record");
        Calls calls;
        // An entry of the record is a list of two elements, the kind and the list of arguments.
        // The entry {warning {n 5}} becomes the pieces "warning", "n", "5".
        for (int i = 0; i < record.getElementCount(); ++i) {
            TclObject entry = record.getElement(i);
            Pieces call{entry.getElement(0).getString()};
            TclObject arguments = entry.getElement(1);
            for (int j = 0; j < arguments.getElementCount(); ++j)
                call.push_back(arguments.getElement(j).getString());
            calls.push_back(call);
        }
        // Because the record is emptied, each use of messages() answers only for what happened
        // since the previous one. A test that reads it after loading and again after storing can
        // tell the two steps apart.
        run("set ::UI::Message::record {}");
        return calls;
    }

    std::string simulationDirectory() const { return home.path("sim"); }
    std::string simulationFile() const { return home.path("sim/.telva_view_options"); }

    // A manager over no holder that keeps every option.
    ObjRef<ViewOptionsManager> manager() { return new ViewOptionsManager(nullptr); }

    // A manager loaded with `simulation` as the simulation file's text
    // (and the other levels as set up).
    ObjRef<ViewOptionsManager> loaded(const std::string& simulation) {
        // The file has to be in place before loadOptions reads it. The null project key leaves the
        // project level out, so the list holds root and user options, if the test wrote such
        // files, followed by the lines given here.
        writeFile(simulationFile(), simulation);
        ObjRef<ViewOptionsManager> m = manager();
        m->loadOptions(nullptr, simulationDirectory().c_str());
        return m;
    }

    // Declared before the two environment variables because their initialisers call home.path(),
    // and members are built in the order of declaration. They are destroyed in reverse, so the
    // folder outlives both.
    TempDir home;
    // Points the user level into the temporary folder, so the options of whoever runs the tests
    // are neither read nor overwritten.
    ScopedEnv homeVariable{"HOME", home.path("home").c_str()};
    ScopedEnv rootVariable{"TELVA_ROOT", home.path("root").c_str()};
};

// ---- One line at a time --------------------------------------------------------

TEST_F(ViewOptionsTest, OptionLinesTheirErrorsAndHowTheyAreWrittenBack) {
    // The rows fix some less obvious rules. Spaces before '#' are skipped but a tab is not, so
    // "\t# x" is read as pattern '#' with option 'x'; it complains about the name although the
    // value is missing too, so the name is judged first. A bad flag is reported but its option is
    // kept without a type. An empty pattern or an unbalanced brace drops the line silently, and
    // words after the type are ignored.
    struct Row {
        const char* line;
        const char* errors;   // the warning's last piece; null: no warning
        const char* written;  // the simulation file written back
    };
    // clang-format off
    const Row rows[] = {
        {"  # top.* radix h",            nullptr, ""},
        {"!top.* radix h",               nullptr, ""},
        {"\t# x",                        "Unknown option name: x\n", ""},
        {"",                             nullptr, ""},
        {"   ",                          nullptr, ""},
        {"top.mem[3] radix h",           nullptr, "top.mem[3] radix h\n"},
        {"top.* array_index_radix d",    nullptr, "top.* index_radix d\n"},
        {"top.* array_range 0-3",        nullptr, "top.* range 0-3\n"},
        {"top.* Radix h",                "Unknown option name: Radix\n", ""},
        {"top.* radix",                  "No option value specified in line: top.* radix\n", ""},
        {"top.* radix {}",               "No option value specified in line: top.* radix {}\n", ""},
        {"top.*",                        "No option name specified in line: top.*\n", ""},
        {"top.* {} h",                   "No option name specified in line: top.* {} h\n", ""},
        {"{} radix h",                   nullptr, ""},
        {"top.* {radix h",               nullptr, ""},
        {"top.* radix h -tipe int",      "Illegal flag value: -tipe\n", "top.* radix h\n"},
        {"top.* radix h -type",          "No value specified for flag -type in line: top.* radix h -type\n",
                                         "top.* radix h\n"},
        {"top.* radix h {} int",         nullptr, "top.* radix h\n"},
        {"top.* radix h -type int more", nullptr, "top.* radix h -type int\n"},
        {"  top.x  range  {1 - 3}",      nullptr, "top.x range {1 - 3}\n"},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Names the input line in each failure of this round, since all rows share the same
        // expectations.
        SCOPED_TRACE(row.line);
        ObjRef<ViewOptionsManager> m = loaded(std::string(row.line) + "\n");
        // Stays empty for a row without errors, so the comparison below also proves that no
        // warning was given.
        Calls expected;
        if (row.errors != nullptr)
            expected.push_back({"warning", "Options file ", simulationFile(),
                                "loaded with the following errors:\n", row.errors});
        EXPECT_EQ(messages(), expected);
        // Overwrites the file that was just loaded, so the text read next is what the manager
        // kept, not the input. Comment lines are lost this way, and older names such as
        // array_range come back as range.
        m->storeSimulationOptions(simulationDirectory().c_str());
        EXPECT_EQ(readFile(simulationFile()), row.written);
        EXPECT_EQ(messages(), Calls());
    }
}

TEST_F(ViewOptionsTest, AllErrorLinesOfAFileInOneWarning) {
    // The second line is valid: "ok" is its pattern, not an option name. That leaves three errors
    // from four lines, and they have to appear in the order of the file. The manager itself is not
    // needed, only its messages.
    loaded("top.* radix\nok radix h\ntop.* bogus 1\ntop.* range 2 -x\n");
    EXPECT_EQ(messages(), (Calls{{"warning", "Options file ", simulationFile(),
                                  "loaded with the following errors:\n",
                                  "No option value specified in line: top.* radix\n"
                                  "Unknown option name: bogus\n"
                                  "Illegal flag value: -x\n"}}));
}

TEST_F(ViewOptionsTest, BracketsInAPathPatternStandForThemselves) {
    // In a glob pattern "[3]" is a set of characters, so an unescaped top.mem[3] would match
    // "top.mem3" and not the array element. The 'u' answers, the default when no option matches,
    // show that this does not happen.
    ObjRef<ViewOptionsManager> m = loaded("top.mem[3] radix h\ntop.a[1][2] radix o\n");
    EXPECT_EQ(m->getRadix("top.mem[3]", nullptr), 'h');
    EXPECT_EQ(m->getRadix("top.mem3", nullptr), 'u');
    EXPECT_EQ(m->getRadix("top.a[1][2]", nullptr), 'o');
    EXPECT_EQ(m->getRadix("top.a1", nullptr), 'u');
    // The stored pattern is the escaped form, top.mem\[3\]; the other backslash of each pair
    // belongs to the C++ literal.
    EXPECT_EQ(text(m->getOptionAt(0)->pattern), "top.mem\\[3\\]");
}

TEST_F(ViewOptionsTest, Escapes) {
    // An opening bracket is escaped even when nothing closes it, but a closing one only when it
    // has a partner before it. In "a]b[c]" the first ']' therefore stays bare and the last one is
    // escaped.
    struct Row {
        const char* plain;
        const char* escaped;
    };
    const Row rows[] = {{"a[1][2]", "a\\[1\\]\\[2\\]"}, {"a]b", "a]b"},     {"a[b", "a\\[b"},
                        {"a]b[c]", "a]b\\[c\\]"},       {"plain", "plain"}, {"", ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.plain);
        // Both directions are checked on each row, so removeEscapes has to undo exactly what
        // addEscapes did.
        EXPECT_EQ(text(ViewOptionsManager::addEscapes(row.plain)), row.escaped);
        EXPECT_EQ(text(ViewOptionsManager::removeEscapes(row.escaped)), row.plain);
    }
    // A backslash before anything but a bracket stays, also at the end.
    EXPECT_EQ(text(ViewOptionsManager::removeEscapes("a\\b\\")), "a\\b\\");
}

// Names are compared with case, and array_index_radix and array_range are second names for the
// same types. With no option loaded, the lookups show their defaults: 'u' for both radixes and an
// empty, non-null string for the range.
TEST_F(ViewOptionsTest, OptionNamesTypesAndDefaults) {
    struct Row {
        const char* name;
        ViewOptionType type;
    };
    const Row rows[] = {{"radix", _jyx_telva_v2::view_options::RADIX_OPTION},
                        {"index_radix", _jyx_telva_v2::view_options::INDEX_RADIX_OPTION},
                        {"array_index_radix", _jyx_telva_v2::view_options::INDEX_RADIX_OPTION},
                        {"range", _jyx_telva_v2::view_options::RANGE_OPTION},
                        {"array_range", _jyx_telva_v2::view_options::RANGE_OPTION},
                        {"RANGE", _jyx_telva_v2::view_options::NO_OPTION},
                        {"", _jyx_telva_v2::view_options::NO_OPTION}};
    for (const Row& row : rows)
        EXPECT_EQ(ViewOptionsManager::getOptionType(String(row.name)), row.type) << row.name;
    // A null name is a separate case from the empty one in the table and has to be accepted as
    // well.
    EXPECT_EQ(ViewOptionsManager::getOptionType(String()), _jyx_telva_v2::view_options::NO_OPTION);
    EXPECT_EQ(ViewOptionsManager::getOptionName(_jyx_telva_v2::view_options::NO_OPTION), nullptr);

    ObjRef<ViewOptionsManager> m = loaded("");
    EXPECT_EQ(m->getRadix("top.a", "int"), 'u');
    EXPECT_EQ(m->getArrayIndexRadix("top.a", nullptr), 'u');
    EXPECT_EQ(text(m->getRange("top.a", "")), "");
    // An unknown option name gives a null pointer, whereas a known name without a matching option
    // gives a default object, as the next lookup shows. Callers that pass a name of their own have
    // to check for null.
    EXPECT_EQ(m->getOption("top.a", "colour", nullptr), nullptr);
    // The default is made out for the path that was asked, with its brackets escaped as in a
    // loaded pattern, and has an empty value.
    ViewOptionInfo* fallback = m->getOption("top.m[2]", "range", nullptr);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(text(fallback->pattern), "top.m\\[2\\]");
    EXPECT_EQ(text(fallback->value), "");
}

// ---- Levels ----------------------------------------------------------------------

TEST_F(ViewOptionsTest, FileNamesOfTheFourLevels) {
    // File names are worked out from the environment and the arguments alone; none of the files
    // has to exist.
    ObjRef<ViewOptionsManager> m = manager();
    EXPECT_EQ(text(m->getInstallationRootOptionsFileName()),
              home.path("root") + "/.telva_view_options");
    {
        // Limited to this block so that TELVA_ROOT is unset for one check only. Without it the
        // name has no folder part, so it is relative to the current directory.
        ScopedEnv unset("TELVA_ROOT", nullptr);
        EXPECT_EQ(text(m->getInstallationRootOptionsFileName()), ".telva_view_options");
    }
    EXPECT_EQ(text(m->getUserOptionsFileName()), home.path("home") + "/.telva_view_options");
    // The project key gives both the folder and the end of the name: /w/p/cpu.v2p leads to /w/p
    // and "_cpu". A key without the extension leads to the same file.
    EXPECT_EQ(text(m->getProjectOptionsFileName("/w/p/cpu.v2p")), "/w/p/.telva_view_options_cpu");
    EXPECT_EQ(text(m->getProjectOptionsFileName("/w/p/cpu")), "/w/p/.telva_view_options_cpu");
    EXPECT_EQ(text(m->getProjectOptionsFileName(nullptr)), "(null)");
    EXPECT_EQ(text(m->getSimulationOptionsFileName("/s")), "/s/.telva_view_options");
    // A slash already at the end of the directory is not doubled.
    EXPECT_EQ(text(m->getSimulationOptionsFileName("/s/")), "/s/.telva_view_options");
    EXPECT_EQ(text(m->getSimulationOptionsFileName(nullptr)), "(null)");
}

TEST_F(ViewOptionsTest, LaterLevelsAndLaterLinesWin) {
    // The levels are appended in the order root, user, project, simulation, and the last matching
    // option wins. The four files put a conflict between levels (b against d for top.*) and one
    // inside a file (x against h for top.cpu.*).
    writeFile(home.path("root/.telva_view_options"), "top.* radix b\ntop.* range 1\n");
    writeFile(home.path("home/.telva_view_options"), "top.* radix d\n");
    writeFile(home.path("p/.telva_view_options_cpu"), "top.bus.* radix o\n");
    const std::string key = home.path("p/cpu.v2p");
    writeFile(simulationFile(), "top.cpu.* radix x\ntop.cpu.* radix h\n");
    ObjRef<ViewOptionsManager> m = manager();
    m->loadOptions(key.c_str(), simulationDirectory().c_str());
    EXPECT_EQ(m->getOptionsCount(), 6u);
    // Two root options, one user option and one project option come first, so the simulation level
    // starts at index 4 and its two lines bring the count to 6.
    EXPECT_EQ(m->getSimulationOptionsStart(), 4u);
    EXPECT_EQ(m->getRadix("top.cpu.r", nullptr), 'h');
    EXPECT_EQ(m->getRadix("top.mem", nullptr), 'd');
    EXPECT_EQ(m->getRadix("top.bus.x", nullptr), 'o');
    EXPECT_EQ(m->getRadix("other", nullptr), 'u');
    // Only options of the same type compete, so the range from the root level holds although later
    // levels set a radix for the same path.
    EXPECT_EQ(text(m->getRange("top.cpu.r", nullptr)), "1");
    EXPECT_EQ(messages(), Calls());

    // Only the simulation level is stored back; each level's own store
    // writes every option.
    m->addOption("top.z", "radix", "b", nullptr, nullptr);
    // Writes from index 4 onwards. The option just added went to the end of the list and so counts
    // as part of the simulation level.
    m->storeSimulationOptions(simulationDirectory().c_str());
    EXPECT_EQ(readFile(simulationFile()), "top.cpu.* radix x\ntop.cpu.* radix h\ntop.z radix b\n");
    // Writes from index 0, so the project file now also holds the options that came from the root
    // and user files.
    m->storeToProjectOptionsFile(key.c_str());
    EXPECT_EQ(readFile(home.path("p/.telva_view_options_cpu")),
              "top.* radix b\ntop.* range 1\ntop.* radix d\ntop.bus.* radix o\n"
              "top.cpu.* radix x\ntop.cpu.* radix h\ntop.z radix b\n");

    // Without a key the project file is not read; a fresh load starts over.
    m->loadOptions(nullptr, simulationDirectory().c_str());
    // With the project level left out, only the two root options and the one user option come
    // before the simulation level.
    EXPECT_EQ(m->getSimulationOptionsStart(), 3u);
    EXPECT_EQ(m->getRadix("top.bus.x", nullptr), 'd');
    // This answer comes from the file: top.z was added at run time, stored above, and has now been
    // read back after the list was rebuilt.
    EXPECT_EQ(m->getRadix("top.z", nullptr), 'b');
    // Without a directory nothing of the simulation level is read.
    m->loadOptions(nullptr, nullptr);
    EXPECT_EQ(m->getOptionsCount(), 3u);
    EXPECT_EQ(m->getRadix("top.cpu.r", nullptr), 'd');
    m->clearOptions();
    EXPECT_EQ(m->getOptionsCount(), 0u);
    // clearOptions empties the list but leaves this index as the last load set it.
    EXPECT_EQ(m->getSimulationOptionsStart(), 3u);
}

TEST_F(ViewOptionsTest, AnEmptySimulationLevelStillWritesItsFile) {
    writeFile(home.path("home/.telva_view_options"), "top.* radix d\n");
    ObjRef<ViewOptionsManager> m = manager();
    m->loadOptions(nullptr, simulationDirectory().c_str());
    struct stat info;
    // Shows that loading did not create the file, so the empty file read below was made by the
    // store.
    ASSERT_NE(::stat(simulationFile().c_str(), &info), 0);
    m->storeSimulationOptions(simulationDirectory().c_str());
    EXPECT_EQ(readFile(simulationFile()), "");
    // A null directory writes nothing anywhere.
    m->storeSimulationOptions(nullptr);
    m->storeToSimulationOptionsFile(nullptr);
    m->storeToProjectOptionsFile(nullptr);
    EXPECT_EQ(messages(), Calls());
}

// ---- Types and the cache -----------------------------------------------------------

TEST_F(ViewOptionsTest, TypePatterns) {
    // A type pattern has to match the whole type name, so "int" does not cover "integer", but
    // array bounds are dropped first and "int[8]" counts as "int". A null or empty type name
    // leaves the type unchecked and a typed option matches. The braces keep "unsigned *" one word
    // of the line.
    ObjRef<ViewOptionsManager> m =
        loaded("top.* radix h -type int\ntop.* range 0-7 -type {unsigned *}\n");
    EXPECT_EQ(m->getRadix("top.a", "int[8]"), 'h');
    EXPECT_EQ(m->getRadix("top.a", "int"), 'h');
    EXPECT_EQ(m->getRadix("top.a", "char"), 'u');
    EXPECT_EQ(m->getRadix("top.a", "integer"), 'u');
    EXPECT_EQ(m->getRadix("top.a", nullptr), 'h');
    EXPECT_EQ(m->getRadix("top.a", ""), 'h');
    EXPECT_EQ(text(m->getRange("top.a", "unsigned long[4]")), "0-7");
    EXPECT_EQ(text(m->getRange("top.a", "long")), "");
}

TEST_F(ViewOptionsTest, AnswersDoNotDependOnTheOrderOfQueries) {
    // The same questions in both orders: a cached answer for one type name
    // must not answer for another.
    const std::string file = "top.a radix h -type int\n";
    // Asks first for the type that does not match, then for the one that does; the second manager
    // goes the other way round. If the type name were missing from the cache key, one of the two
    // orders would repeat a wrong answer.
    ObjRef<ViewOptionsManager> first = loaded(file);
    EXPECT_EQ(first->getRadix("top.a", "char"), 'u');
    EXPECT_EQ(first->getRadix("top.a", "int"), 'h');
    EXPECT_EQ(first->getRadix("top.a", nullptr), 'h');
    ObjRef<ViewOptionsManager> second = loaded(file);
    EXPECT_EQ(second->getRadix("top.a", nullptr), 'h');
    EXPECT_EQ(second->getRadix("top.a", "int"), 'h');
    EXPECT_EQ(second->getRadix("top.a", "char"), 'u');
    // And the option types do not answer for each other.
    EXPECT_EQ(second->getArrayIndexRadix("top.a", "int"), 'u');
    // Three radix answers, for null, "int" and "char", and one for the index radix. Answers that
    // are only the default are cached as well.
    EXPECT_EQ(second->getCacheSize(), 4u);
}

TEST_F(ViewOptionsTest, TheCacheIsBounded) {
    ObjRef<ViewOptionsManager> m = loaded("p* radix h\n");
    // Indexes 0 to 1000 are 1001 different paths, which gives one entry each.
    for (int i = 0; i < 1001; ++i) m->getRadix(("p" + std::to_string(i)).c_str(), nullptr);
    EXPECT_EQ(m->getCacheSize(), 1001u);
    // A new question that finds more than 1000 entries empties the cache before its own answer
    // goes in, so the size falls from 1001 to 1. The answer itself is unaffected.
    EXPECT_EQ(m->getRadix("p1001", nullptr), 'h');
    EXPECT_EQ(m->getCacheSize(), 1u);
    // Loading drops all cached answers, since they were found in the old list.
    m->loadOptions(nullptr, simulationDirectory().c_str());
    EXPECT_EQ(m->getCacheSize(), 0u);
}

TEST_F(ViewOptionsTest, AddedOptionsAndTheCache) {
    // The name has two letters after the dot for a reason: adding "top.?" below removes earlier
    // simulation-level options that it matches, and this one has to survive until the end of the
    // test.
    ObjRef<ViewOptionsManager> m = loaded("top.xy radix h\n");
    // A literal path: its cached answers follow, the cache stays.
    EXPECT_EQ(m->getRadix("top.b", nullptr), 'u');
    EXPECT_EQ(m->getRadix("top.c", nullptr), 'u');
    m->addOption("top.b", "radix", "x", nullptr, nullptr);
    // Still two entries: the answer for top.b was updated in place and the one for top.c was not
    // touched.
    EXPECT_EQ(m->getCacheSize(), 2u);
    EXPECT_EQ(m->getRadix("top.b", nullptr), 'x');
    EXPECT_EQ(m->getRadix("top.c", nullptr), 'u');

    // Wildcards, "*" or "?", empty the cache and take effect.
    struct Row {
        const char* pattern;
        const char* value;
    };
    const Row rows[] = {{"top.?", "o"}, {"top.c*", "d"}, {"top.[c]", "b"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        // Asking puts an answer for top.c in the cache, so that the size of 0 checked after
        // addOption comes from the new option and not from a cache that was empty anyway.
        EXPECT_EQ(m->getRadix("top.c", nullptr), m->getRadix("top.c", nullptr));
        m->addOption(row.pattern, "radix", row.value, nullptr, nullptr);
        // "top.[c]" is a literal path, so it neither empties the cache nor changes the answer for
        // top.c; both checks would fail for it.
        if (std::string(row.pattern) != "top.[c]") {
            EXPECT_EQ(m->getCacheSize(), 0u);
            EXPECT_EQ(m->getRadix("top.c", nullptr), row.value[0]);
        }
    }
    // Brackets of a path are literal: 'top.[c]' names no 'top.c'.
    EXPECT_EQ(m->getRadix("top.c", nullptr), 'd');
    EXPECT_EQ(m->getRadix("top.[c]", nullptr), 'b');

    // A typed option replaces the cached answers it gives and drops the
    // others of its path, which an option it removed may have given.
    EXPECT_EQ(m->getRadix("top.xy", "char"), 'h');
    EXPECT_EQ(m->getRadix("top.xy", "int"), 'h');
    // The new option replaces the untyped one of the same path, so nothing covers "char" any more.
    // Its cached 'h' has to go, or the old answer would outlive its option.
    m->addOption("top.xy", "radix", "d", "-type", "int");
    EXPECT_EQ(m->getRadix("top.xy", "int"), 'd');
    EXPECT_EQ(m->getRadix("top.xy", "char"), 'u');  // the old option left the list
    // An unknown option adds nothing.
    size_t count = m->getOptionsCount();
    m->addOption("top.x", "colour", "red", nullptr, nullptr);
    EXPECT_EQ(m->getOptionsCount(), count);
}

// A new option takes the place of earlier ones only when these belong to the simulation level,
// have the same option type, and have a path and type that its own patterns match. The user level
// gives index 0 here and the simulation file indexes 1 to 4.
TEST_F(ViewOptionsTest, AddOptionRemovesOnlyEarlierSimulationLevelOptionsOfItsPattern) {
    writeFile(home.path("home/.telva_view_options"), "top.arr radix d\n");
    writeFile(simulationFile(),
              "top.arr radix h\ntop.arr range 3\ntop.arr* radix o\ntop.b radix o -type int\n");
    ObjRef<ViewOptionsManager> m = manager();
    m->loadOptions(nullptr, simulationDirectory().c_str());
    ASSERT_EQ(m->getOptionsCount(), 5u);

    // 'top.arr*' takes the simulation-level 'top.arr*' and 'top.arr' of
    // its type; the range and the user level stay.
    m->addOption("top.arr*", "radix", "b", nullptr, nullptr);
    // Lists the options in their order, without the type patterns, so "top.b radix o" stands for
    // the option limited to int. The lambda refers to m and shows the list as it is at each call.
    auto patterns = [&] {
        std::string all;
        for (size_t i = 0; i < m->getOptionsCount(); ++i) {
            const ViewOptionInfo* o = m->getOptionAt(i);
            all += text(o->pattern) + " " + ViewOptionsManager::getOptionName(o->type) + " " +
                   text(o->value) + ";";
        }
        return all;
    };
    EXPECT_EQ(patterns(), "top.arr radix d;top.arr range 3;top.b radix o;top.arr* radix b;");
    // Again: the user level's 'top.arr' is never removed.
    m->addOption("top.arr", "radix", "x", nullptr, nullptr);
    m->addOption("top.arr", "radix", "y", nullptr, nullptr);
    // The second top.arr replaced the first, so 'x' is gone. The stored "top.arr*" stays, because
    // the matching runs one way: the new pattern is applied to the stored ones, and "top.arr" does
    // not match the text "top.arr*".
    EXPECT_EQ(patterns(),
              "top.arr radix d;top.arr range 3;top.b radix o;top.arr* radix b;"
              "top.arr radix y;");
    // The type rule uses the new type pattern as the type name: "char"
    // does not match the stored "int", so that option stays.
    m->addOption("top.b", "radix", "h", "-type", "char");
    // Five options plus one, as nothing was removed.
    EXPECT_EQ(m->getOptionsCount(), 6u);
    m->addOption("top.b", "radix", "d", "-type", "int");
    // This time the stored int option is replaced while the char option stays, so one goes and one
    // comes and the count does not change.
    EXPECT_EQ(m->getOptionsCount(), 6u);
    EXPECT_EQ(m->getRadix("top.b", "int"), 'd');
    EXPECT_EQ(m->getRadix("top.b", "char"), 'h');
    // A flag other than "-type", or an empty type, gives no type pattern.
    m->addOption("top.c", "radix", "o", "-tipe", "int");
    m->addOption("top.d", "radix", "o", "-type", "");
    // An answer for "char" shows that the word "int" was not taken as a type pattern.
    EXPECT_EQ(m->getRadix("top.c", "char"), 'o');
    EXPECT_EQ(m->getRadix("top.d", "char"), 'o');
}

// ---- Writing and reading back -------------------------------------------------------

TEST_F(ViewOptionsTest, HostilePatternsReadBackAsThemselves) {
    // The fields are in their plain form, before escaping or quoting. A null typePattern means
    // that the option is added without a flag.
    struct Row {
        const char* path;
        const char* value;
        const char* typePattern;
    };
    // clang-format off
    const Row rows[] = {
        {"top.mem[3]",     "2",          nullptr},
        {"top a",          "0-3",        nullptr},
        {"{top}",          "all",        nullptr},
        {"top{",           "1",          "int {x"},
        {"say\"hi\"",      "\"5\"",      nullptr},
        {"\"top",          "1 - 2",      "unsigned int"},
        {"a\\b",           "c\\",        "x\\y"},
        {"#top",           "4",          nullptr},
        {"!top",           "4",          nullptr},
        {"top.m[1][2]",    "[3]",        "int[4]"},
        {"line\nbreak",    "a\nb",       nullptr},
        {"semi;colon",     "$x",         nullptr},
    };
    // clang-format on
    ObjRef<ViewOptionsManager> written = manager();
    // The paths are all different, so no option replaces an earlier one and option i belongs to
    // row i, which the comparisons below rely on.
    for (const Row& row : rows)
        written->addOption(row.path, "range", row.value, row.typePattern ? "-type" : nullptr,
                           row.typePattern);
    written->storeToSimulationOptionsFile(simulationDirectory().c_str());
    std::string file = readFile(simulationFile());
    // Brackets stay bare; only what would not read back is quoted.
    EXPECT_EQ(file.substr(0, file.find('\n') + 1), "top.mem[3] range 2\n");
    // The leading newline ties the text to the start of a line, so a quoted form such as
    // "{top.m[1][2]}" would not be found.
    EXPECT_NE(file.find("\ntop.m[1][2] range [3] -type int[4]\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\n{top a} range 0-3\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\n{#top} range 4\n"), std::string::npos) << file;

    // Writes the same text back to the simulation file and has a second manager parse it, so only
    // what went through the file can be found there.
    ObjRef<ViewOptionsManager> read = loaded(file);
    EXPECT_EQ(messages(), Calls());
    // Stops the test on a mismatch, because the loop uses the index for both managers and for the
    // rows.
    ASSERT_EQ(read->getOptionsCount(), written->getOptionsCount()) << file;
    for (size_t i = 0; i < read->getOptionsCount(); ++i) {
        SCOPED_TRACE(rows[i].path);
        // Patterns are compared between the managers because both hold the escaped form. Values
        // and type patterns are stored as given, so they are compared with the row itself.
        EXPECT_EQ(text(read->getOptionAt(i)->pattern), text(written->getOptionAt(i)->pattern));
        EXPECT_EQ(text(read->getOptionAt(i)->value), rows[i].value);
        EXPECT_EQ(text(read->getOptionAt(i)->typePattern),
                  rows[i].typePattern ? rows[i].typePattern : "(null)");
        // A backslash in a pattern quotes the next character for the
        // matching: 'a\b' names the path 'ab'.
        std::string path = rows[i].path;
        path.erase(std::remove(path.begin(), path.end(), '\\'), path.end());
        // The type name is null, so rows with a type pattern answer too.
        EXPECT_EQ(text(read->getRange(path.c_str(), nullptr)), rows[i].value);
    }
}

// ---- Caps ------------------------------------------------------------------------

TEST_F(ViewOptionsTest, AFileGivesItsLast5000Options) {
    // One user option shows that the cap applies to each file and not to the whole list.
    writeFile(home.path("home/.telva_view_options"), "user radix d\n");
    std::string lines;
    // Produces 5001 lines, p0 to p5000, one more than a file may give.
    for (int i = 0; i <= 5000; ++i) lines += "p" + std::to_string(i) + " radix h\n";
    ObjRef<ViewOptionsManager> m = loaded(lines);
    EXPECT_EQ(messages(), (Calls{{"warning", "Too many options in the file : ", simulationFile(),
                                  ".\n Only last ", "5000", " options were loaded."}}));
    // One user option and the last 5000 lines of the file. As p0 was dropped and the user option
    // is at index 0, index i holds pattern "p" followed by i.
    ASSERT_EQ(m->getOptionsCount(), 5001u);
    EXPECT_EQ(text(m->getOptionAt(0)->pattern), "user");
    EXPECT_EQ(text(m->getOptionAt(1)->pattern), "p1");
    EXPECT_EQ(text(m->getOptionAt(5000)->pattern), "p5000");
    EXPECT_EQ(m->getRadix("p0", nullptr), 'u');
    EXPECT_EQ(m->getRadix("user", nullptr), 'd');

    // Exactly 5000: no warning.
    lines.erase(0, lines.find('\n') + 1);
    // The erase above took the p0 line, which leaves exactly 5000, the largest number loaded
    // without a warning.
    loaded(lines);
    EXPECT_EQ(messages(), Calls());
}

TEST_F(ViewOptionsTest, AWrittenFileHoldsTheLast5000Options) {
    // Adding has no cap of its own here: 5001 options go into the list, and the one warning
    // recorded is about saving.
    ObjRef<ViewOptionsManager> m = manager();
    for (int i = 0; i <= 5000; ++i)
        m->addOption(("p" + std::to_string(i)).c_str(), "radix", "h", nullptr, nullptr);
    m->storeSimulationOptions(simulationDirectory().c_str());
    EXPECT_EQ(messages(), (Calls{{"warning", "Too many options, only last ", "5000",
                                  " options were saved to file ", simulationFile(), "."}}));
    std::string file = readFile(simulationFile());
    // The oldest option, p0, is the one left out.
    EXPECT_EQ(file.substr(0, file.find('\n')), "p1 radix h");
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 5000);
}

// ---- Files that cannot be read or written ---------------------------------------------

TEST_F(ViewOptionsTest, FilesThatCannotBeReadOrWritten) {
    // This option has to survive each failed read below, which shows that a bad simulation file
    // does not spoil the other levels.
    writeFile(home.path("home/.telva_view_options"), "top.* radix d\n");
    // A directory where the simulation file should be: reported, the set
    // unchanged, and the file is not written either.
    ::mkdir(simulationFile().c_str(), 0755);
    ObjRef<ViewOptionsManager> m = manager();
    m->loadOptions(nullptr, simulationDirectory().c_str());
    EXPECT_EQ(messages(),
              (Calls{{"error", "Cannot read file ", simulationFile(), " : not a regular file."}}));
    EXPECT_EQ(m->getOptionsCount(), 1u);
    m->storeSimulationOptions(simulationDirectory().c_str());
    EXPECT_EQ(messages(), (Calls{{"error", "Cannot write to file ", simulationFile(),
                                  " : it is a folder, not a regular file."}}));
    // A FIFO there: neither the read nor the write waits for the other
    // side. A symbolic link there: the run's file is not written through
    // it (its target stays as it was).
    ::rmdir(simulationFile().c_str());
    // Opening a FIFO for reading or writing normally blocks until another process opens the other
    // end. If the manager opened it that way, the test would hang here.
    ASSERT_EQ(::mkfifo(simulationFile().c_str(), 0600), 0);
    m->loadOptions(nullptr, simulationDirectory().c_str());
    m->storeSimulationOptions(simulationDirectory().c_str());
    // Both steps ran before the record was read, so the errors of the read and the write appear
    // together, in that order.
    EXPECT_EQ(messages(),
              (Calls{{"error", "Cannot read file ", simulationFile(), " : not a regular file."},
                     {"error", "Cannot write to file ", simulationFile(),
                      " : it is a FIFO, not a regular file."}}));
    ::unlink(simulationFile().c_str());
    writeFile(home.path("target"), "top.x radix b\n");
    // A store that followed the link would replace the text of the target with this manager's
    // options; the target is read afterwards to show that it did not.
    ASSERT_EQ(::symlink(home.path("target").c_str(), simulationFile().c_str()), 0);
    m->storeSimulationOptions(simulationDirectory().c_str());
    EXPECT_EQ(messages(), (Calls{{"error", "Cannot write to file ", simulationFile(),
                                  " : it is a symbolic link, not a regular file."}}));
    EXPECT_EQ(readFile(home.path("target")), "top.x radix b\n");
    ::unlink(simulationFile().c_str());

    // A missing directory: nothing to read, and a file that cannot be
    // created is reported with the system's reason.
    const std::string missing = home.path("gone");
    m->loadOptions(nullptr, missing.c_str());
    // A file that does not exist is a normal case for a level and is not reported, unlike the
    // directory and the FIFO above.
    EXPECT_EQ(messages(), Calls());
    EXPECT_EQ(m->getOptionsCount(), 1u);
    m->storeSimulationOptions(missing.c_str());
    EXPECT_EQ(messages(),
              (Calls{{"error", "Cannot write to file ", missing + "/.telva_view_options",
                      " : No such file or directory."}}));
}

TEST_F(ViewOptionsTest, FilesWithoutPermission) {
    // The superuser passes the permission checks, so the errors expected here would not occur.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
    writeFile(home.path("home/.telva_view_options"), "top.* radix d\n");
    ObjRef<ViewOptionsManager> m = manager();
    const std::string locked = home.path("locked");
    ::mkdir(locked.c_str(), 0755);
    // Written before chmod takes all permissions from the file. The folder stays open, so the
    // refusal is about the file itself.
    writeFile(locked + "/.telva_view_options", "top.* radix h\n");
    ::chmod((locked + "/.telva_view_options").c_str(), 0);
    m->loadOptions(nullptr, locked.c_str());
    m->storeSimulationOptions(locked.c_str());
    EXPECT_EQ(messages(), (Calls{{"error", "Cannot read file ", locked + "/.telva_view_options",
                                  " : permission denied."},
                                 {"error", "Cannot write to file ", locked + "/.telva_view_options",
                                  " : permission denied."}}));
    EXPECT_EQ(m->getOptionsCount(), 1u);
}

// ---- Printing ----------------------------------------------------------------------

TEST_F(ViewOptionsTest, PrintedLists) {
    ObjRef<ViewOptionsManager> m = loaded("top.m[1] radix h\ntop.* range 2\n");
    // Puts the single entry in the cache that the second list prints.
    m->getRadix("top.m[1]", nullptr);
    // Begins after loading and looking up, so the captured text comes only from the two print
    // calls.
    testing::internal::CaptureStdout();
    m->printOptionsList();
    m->printOptionsCache();
    // The option list shows the stored pattern with its escapes, while the cache shows the path as
    // it was asked.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "---------------VIEW OPTIONS LIST------------\n"
              "  [top.m\\[1\\] radix h]\n"
              "  [top.* range 2]\n"
              "---------------VIEW OPTIONS CACHE------------\n"
              "  [top.m[1] radix h]\n");
}

// ---- The handle-range adviser -------------------------------------------------------

TEST_F(ViewOptionsTest, TheManagerAdvisesEachNamespaceItsHolderLoads) {
    const std::string a = home.path("a.dgn");
    const std::string b = home.path("b.dgn");
    // The same design is written to two files, so both contain top.cpu and the ranges differ only
    // by what the manager advises.
    ObjRef<DesignMemory> design = systemc_test::fromDescription(systemc_test::smallDesign('.'));
    design->write(a.c_str());
    design->write(b.c_str());
    // The radix line comes last for the same path, yet the adviser has to answer with the range.
    writeFile(simulationFile(), "top.cpu range 0-3\ntop.cpu radix h\n");

    ObjRef<IntrospectionHolder> holder = new IntrospectionHolder();
    holder->setDesignFile(String(a.c_str()));
    Introspection* first = holder->getIntrospection();
    ASSERT_NE(first, nullptr);
    // Uses EXPECT and an explicit null check because ASSERT returns without a value and cannot
    // stand in a lambda that returns a string.
    auto rangeOf = [](Introspection* space) {
        const Handle* cpu = space->getDesignNodeBySystemCPath(String("top.cpu"));
        EXPECT_NE(cpu, nullptr);
        return cpu != nullptr ? text(space->getHandleRangeString(cpu)) : std::string();
    };
    // No manager exists yet, so this is the answer of a namespace without advice.
    EXPECT_EQ(rangeOf(first), "(null)");

    // The namespace was loaded before this manager was created, so the manager has to reach what
    // its holder already has as well as later loads. Given a holder, it keeps options of every
    // type.
    ObjRef<ViewOptionsManager> m = new ViewOptionsManager(holder);
    EXPECT_FALSE(m->isRangesOnly());
    m->loadOptions(nullptr, simulationDirectory().c_str());
    EXPECT_EQ(rangeOf(first), "0-3");

    // The holder moves to another file: the manager advises that namespace.
    holder->setDesignFile(String(b.c_str()));
    Introspection* second = holder->getIntrospection();
    ASSERT_NE(second, nullptr);
    // A new object shows that the range below comes from a namespace loaded after the manager, and
    // not from the one already advised.
    ASSERT_NE(second, first);
    EXPECT_EQ(rangeOf(second), "0-3");

    // A gone manager advises nothing.
    m = nullptr;
    // Dropping the reference is followed by a run of the finalizer, so that the manager is gone
    // before the namespace is asked again.
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    EXPECT_EQ(rangeOf(second), "(null)");
}

TEST_F(ViewOptionsTest, AManagerWithoutHolderKeepsOnlyRanges) {
    writeFile(simulationFile(), "top.* radix h\ntop.* bogus 1\ntop.* array_range 5\n");
    // Leaving the argument out is not the same as passing nullptr: manager() in the fixture passes
    // nullptr and gets a manager that keeps every option, while this form keeps ranges only.
    ObjRef<ViewOptionsManager> m = new ViewOptionsManager();
    EXPECT_TRUE(m->isRangesOnly());
    m->loadOptions(nullptr, simulationDirectory().c_str());
    // In this mode the unknown name "bogus" is passed over without a warning.
    EXPECT_EQ(messages(), Calls());
    ASSERT_EQ(m->getOptionsCount(), 1u);
    EXPECT_EQ(text(m->getHandleRangeString("top.a", "int")), "5");
    // The file says 'h' for this path, but the radix line was not kept, so the default answers.
    EXPECT_EQ(m->getRadix("top.a", "int"), 'u');
    // A manager over a holder that is gone, or holds no namespace, has
    // nothing to advise and does not fail.
    ObjRef<IntrospectionHolder> empty = new IntrospectionHolder();
    ObjRef<ViewOptionsManager> over = new ViewOptionsManager(empty);
    empty = nullptr;
    ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    // Called directly to stand for a change notice that arrives after the holder has gone. There
    // is no result to check; the test passes if the call returns.
    over->fire(_jyx_telva_utl::filedata::FileDataChangeEvent());
}

TEST_F(ViewOptionsTest, TheMessageRecordKeepsTheLastHundredCalls) {
    // Calls 0 to 104 alternate, with errors at even and warnings at odd numbers. Keeping the last
    // 100 drops 0 to 4, so the record runs from warning 5 to error 104.
    for (int i = 0; i < 105; ++i) {
        TclObject call;
        call << (i % 2 ? "::UI::Message::warningMessage" : "::UI::Message::errorMessage") << "n"
             << i;
        ASSERT_FALSE(call.eval().isNull()) << result();
    }
    Calls calls = messages();
    // Stops here on a wrong size, since front() and back() need a record that is not empty.
    ASSERT_EQ(calls.size(), 100u);
    EXPECT_EQ(calls.front(), (Pieces{"warning", "n", "5"}));
    EXPECT_EQ(calls.back(), (Pieces{"error", "n", "104"}));
    EXPECT_EQ(messages(), Calls());
}

}  // namespace
}  // namespace view_options_test
