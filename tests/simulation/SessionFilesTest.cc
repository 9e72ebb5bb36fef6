// The files of a simulation directory: their names, the stored project and
// design files, the lists of stored paths, the copy, the analysis sessions
// next to the directory, the buffer names, the single-kernel check, and the
// deletion of a closed simulation's directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "simulation/SessionFiles.h"
#include "simulation/SimulationMap.h"
#include "simulation/SimulationTestSupport.h"
#include "support/ScopedEnv.h"

// The symbol the single-kernel check looks for, so that this test program is
// an executable that holds it.
extern "C" __attribute__((used)) void svGetUserData() {}

namespace simulation_test {
namespace {

namespace fs = std::filesystem;
using _jyx_telva_v2::simulation::Interfaces;

class SessionFilesTest : public SimulationTest {
  protected:
    static void writeText(const std::string& path, const std::string& content) {
        // Replaces an existing file. The directory has to exist already, as the stream is not
        // checked; the stream closes on return, so the content can be read right after.
        std::ofstream out(path, std::ios::binary);
        out << content;
    }
    static std::string readText(const std::string& path) {
        // A file that cannot be opened reads as "", the same as an empty one, so tests that care
        // about existence ask fs::exists or namesIn.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The names in `directory`, sorted.
    static std::vector<std::string> namesIn(const std::string& directory) {
        // The order of a directory iterator is unspecified, hence the sort. Names that begin with
        // a dot are included.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> elements(const TclObject& list) {
        std::vector<std::string> all;
        for (int i = 0; i < list.getElementCount(); ++i) all.push_back(text(list.getElement(i)));
        return all;
    }
    // A directory holding one file for each kind of stored path and the
    // recording; its path.
    std::string storedDirectory(const std::string& name) {
        // Each file's content names the file, so a test can tell that a copy came from the right
        // source.
        std::string directory = dir.path(name);
        fs::create_directories(directory);
        for (const char* file : {"JYX_TELVA_SIM_history.data", "JYX_TELVA_SIM_history.data.direct",
                                 "JYX_TELVA_SIM_LastSummaryTime", "top.dgn", "top.db", "wave1.wave",
                                 "r.zq", ".telva_view_options"})
            writeText(directory + "/" + file, std::string("content of ") + file);
        return directory;
    }
};

TEST_F(SessionFilesTest, FileNamesInADirectoryAndWithoutOne) {
    const String d("/a/b");
    // Without a directory the result has to be the bare file name. A leading "/" would make it a
    // path at the root.
    const String none("");
    // clang-format off
    const struct {
        // The pointer's type picks the overload that takes a directory; the forms that take a
        // session are checked separately below.
        String (*name)(const String&);
        const char* file;
    } cases[] = {
        {&_jyx_telva_v2::simulation::getHistoryFileName,                   "JYX_TELVA_SIM_history.data"},
        {&_jyx_telva_v2::simulation::getTLMHistoryFileName,                "JYX_TELVA_SIM_history.data.direct"},
        {&_jyx_telva_v2::simulation::get_transcript_file_name,             "JYX_TELVA_SIM_transcript.tcl"},
        {&_jyx_telva_v2::simulation::getStoragePath_SimulatingProjectName, "JYX_TELVA_SIM_SimulatingProjectName"},
        {&_jyx_telva_v2::simulation::getStoragePath_SimulatingScMain,      "JYX_TELVA_SIM_SimulatingScMain"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(std::string(c.name(d).c_str()), std::string("/a/b/") + c.file);
        EXPECT_STREQ(c.name(none).c_str(), c.file);
    }

    // The session's forms read SimulationDirectory and Executable.
    Document* document = makeSimulation();
    SimulationSession* session = sessionOf(document);
    set(document, SimInterfaces::SimulationDirectory, "/a/b");
    set(document, SimInterfaces::Executable, "/w/obj/top.x86.exe");
    EXPECT_STREQ(getHistoryFileName(session).c_str(), "/a/b/JYX_TELVA_SIM_history.data");
    EXPECT_STREQ(getTLMHistoryFileName(session).c_str(), "/a/b/JYX_TELVA_SIM_history.data.direct");
    EXPECT_STREQ(get_transcript_file_name(session).c_str(), "/a/b/JYX_TELVA_SIM_transcript.tcl");
    EXPECT_STREQ(getStoragePath_SimulatingScMain(session).c_str(),
                 "/a/b/JYX_TELVA_SIM_SimulatingScMain");
    // Only the last suffix is dropped, so top.x86.exe gives top.x86.dgn. The executable's own
    // directory, /w/obj, plays no part.
    EXPECT_STREQ(getDesignMemoryFileName(session).c_str(), "/a/b/top.x86.dgn");
    EXPECT_STREQ(getSimulationTypesDataFilePath(session).c_str(), "/a/b/top.x86.db");
    // The transcript is recognised by its text alone.
    EXPECT_TRUE(file_transcript_p(session, String("/a/b/JYX_TELVA_SIM_transcript.tcl")));
    // The doubled slash names the same file for the system but is another text, so it is not
    // recognised.
    EXPECT_FALSE(file_transcript_p(session, String("/a/b//JYX_TELVA_SIM_transcript.tcl")));
    EXPECT_FALSE(file_transcript_p(session, String()));

    set(document, SimInterfaces::SimulationDirectory, "");
    set(document, SimInterfaces::Executable, "top");
    EXPECT_STREQ(getHistoryFileName(session).c_str(), "JYX_TELVA_SIM_history.data");
    // An executable without a suffix keeps its whole name, and without a directory no slash is put
    // in front.
    EXPECT_STREQ(getDesignMemoryFileName(session).c_str(), "top.dgn");
    EXPECT_STREQ(getSimulationTypesDataFilePath(session).c_str(), "top.db");
}

TEST_F(SessionFilesTest, TheSimulatedProjectAndDesignAreStoredReadAndLoaded) {
    // Blanks, brackets and braces are special to Tcl, so a path that was substituted or split on
    // the way would miss the files.
    std::string directory = dir.path("run [1] {x}");
    fs::create_directories(directory);
    Document* document = makeSimulation(directory);
    SimulationSession* session = sessionOf(document);
    // The lookups at the end of the test need one project that really exists.
    ASSERT_NE(createProject("p"), nullptr);

    // The project name and the sc_main name go through the same steps, each with its own variable
    // and file. store writes the variable to the file, load reads the file back into the variable,
    // and read returns the text for a directory without needing a session.
    const struct {
        const _jyx_telva_object::ModelID<Interfaces::StringVariableModel>* variable;
        void (*store)(SimulationSession*);
        void (*load)(SimulationSession*);
        TclObject (*read)(const String&);
        const char* file;
    } families[] = {
        {&SimInterfaces::SimulatingProjectName,
         &_jyx_telva_v2::simulation::store_SimulatingProjectName,
         &_jyx_telva_v2::simulation::load_SimulatingProjectName,
         &_jyx_telva_v2::simulation::read_SimulatingProjectName,
         "JYX_TELVA_SIM_SimulatingProjectName"},
        {&SimInterfaces::SimulatingScMain, &_jyx_telva_v2::simulation::store_SimulatingScMain,
         &_jyx_telva_v2::simulation::load_SimulatingScMain,
         &_jyx_telva_v2::simulation::read_SimulatingScMain, "JYX_TELVA_SIM_SimulatingScMain"},
    };
    for (const auto& f : families) {
        SCOPED_TRACE(f.file);
        std::string file = directory + "/" + f.file;
        // Longer than the stored value, so an overwrite that did not shorten the file would leave
        // a tail behind the "p".
        writeText(file, "a much longer text than the stored one");
        set(document, *f.variable, "p");
        f.store(session);
        // The file is replaced, not appended to.
        EXPECT_EQ(readText(file), "p");
        EXPECT_EQ(text(f.read(String(directory.c_str()))), "p");
        set(document, *f.variable, "other");
        // The variable was changed to "other" first, so a load that does nothing cannot pass.
        f.load(session);
        EXPECT_EQ(var(document, *f.variable), "p");
        // A missing file reads and loads as the empty value.
        ASSERT_EQ(::unlink(file.c_str()), 0);
        EXPECT_EQ(text(f.read(String(directory.c_str()))), "");
        // Loading without a file empties the variable; the "p" from the previous load does not
        // survive.
        f.load(session);
        EXPECT_EQ(var(document, *f.variable), "");
    }

    set(document, SimInterfaces::SimulatingProjectName, "p");
    // The project is looked up by the stored name, and an unknown or empty name gives null.
    // Callers have to be ready for that.
    EXPECT_NE(getSimulatingProject(session), nullptr);
    set(document, SimInterfaces::SimulatingProjectName, "none");
    EXPECT_EQ(getSimulatingProject(session), nullptr);
    set(document, SimInterfaces::SimulatingProjectName, "");
    EXPECT_EQ(getSimulatingProject(session), nullptr);
}

TEST_F(SessionFilesTest, StorablePathsInPatternOrderWithAWaveFileTwice) {
    // Brackets, braces and blanks in the directory are no glob patterns.
    std::string directory = dir.path("sim [a] {b} c*");
    fs::create_directories(directory);
    // user.txt matches no pattern and must not be listed. waveform matches "wave*" but not the
    // pattern for the suffix .wave, so it appears once while wave1.wave appears twice.
    for (const char* file : {"JYX_TELVA_SIM_a", "top.dgn", "top.db", "wave1.wave", "r.zq",
                             ".telva_view_options", "user.txt", "waveform"})
        writeText(directory + "/" + file, "x");
    // Another directory that the pattern of the name would match.
    fs::create_directories(dir.path("sim a b c"));
    // Read as a glob, "sim [a] {b} c*" would match "sim a b c". Its top.dgn would then turn up in
    // the list.
    writeText(dir.path("sim a b c") + "/top.dgn", "x");

    std::vector<std::string> expected;
    for (const char* file : {"JYX_TELVA_SIM_a", "top.dgn", "top.db", "wave1.wave", "r.zq"})
        expected.push_back(directory + "/" + file);
    // "wave*" lists wave1.wave again; the order within one pattern is the
    // glob's.
    std::vector<std::string> waves = {directory + "/wave1.wave", directory + "/waveform"};
    std::vector<std::string> all =
        elements(_jyx_telva_v2::simulation::getAllStorablePathes(String(directory.c_str())));
    // Five files from the first patterns, two from "wave*" and the view options make eight. It is
    // asserted because the checks below index up to all[7].
    ASSERT_EQ(all.size(), 8u) << testing::PrintToString(all);
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 5), expected);
    // These two are sorted before comparing, since their order within the pattern is not fixed.
    // The five before them are compared in place.
    std::vector<std::string> globbed(all.begin() + 5, all.begin() + 7);
    std::sort(globbed.begin(), globbed.end());
    EXPECT_EQ(globbed, waves);
    EXPECT_EQ(all[7], directory + "/.telva_view_options");

    // No directory: nothing, not the working directory's files.
    writeText(dir.path("projects") + "/JYX_TELVA_SIM_here", "x");
    // With an empty directory the patterns would otherwise apply to the working directory, where a
    // matching file has just been written.
    EXPECT_EQ(_jyx_telva_v2::simulation::getAllStorablePathes(String("")).getElementCount(), 0);
    EXPECT_EQ(_jyx_telva_v2::simulation::getAllStorablePathes(String(dir.path("missing").c_str()))
                  .getElementCount(),
              0);
}

TEST_F(SessionFilesTest, CopySkipsTheRecordingAndTheDatabases) {
    std::string directory = storedDirectory("run1");
    Document* document = makeSimulation(directory);
    SimulationSession* session = sessionOf(document);
    // Not one of the stored kinds, so it must not appear in the copy.
    writeText(directory + "/user.txt", "mine");

    // A missing target is made a directory first.
    std::string target = dir.path("copy/nested");
    // Neither copy nor copy/nested exists yet, so both levels have to be made.
    copyToSimulationDirectory(session, String(target.c_str()));
    // Of the eight stored files JYX_TELVA_SIM_history.data, top.dgn and top.db are left behind.
    // The recording is matched by its full name, as the file ending in .data.direct is copied.
    EXPECT_EQ(namesIn(target), (std::vector<std::string>{
                                   ".telva_view_options", "JYX_TELVA_SIM_LastSummaryTime",
                                   "JYX_TELVA_SIM_history.data.direct", "r.zq", "wave1.wave"}));
    EXPECT_EQ(readText(target + "/wave1.wave"), "content of wave1.wave");

    // Onto its own directory, also through a link: nothing changes.
    std::vector<std::string> before = namesIn(directory);
    // The link gives the same directory a different text, so comparing the two paths as strings
    // would not notice that source and target are one.
    fs::create_directory_symlink(directory, dir.path("link"));
    for (const std::string& same : {directory, dir.path("link")}) {
        copyToSimulationDirectory(session, String(same.c_str()));
        EXPECT_EQ(namesIn(directory), before);
        // Copying a file onto itself can truncate it, so the content is checked besides the names.
        EXPECT_EQ(readText(directory + "/r.zq"), "content of r.zq");
    }
    // A target that is a file stays as it was.
    writeText(dir.path("plain"), "plain");
    // The target exists but is no directory, so nothing can be put into it, and it must not be
    // replaced by one either.
    copyToSimulationDirectory(session, String(dir.path("plain").c_str()));
    EXPECT_EQ(readText(dir.path("plain")), "plain");
    // No target: nothing.
    copyToSimulationDirectory(session, String(""));
}

TEST_F(SessionFilesTest, AnalysisSessionsNextToTheDirectory) {
    // The simulation is run1, and the sessions are looked for beside it in runs. An entry counts
    // by its suffix .ans whether it is a directory, like a.ans, or a file, like b.ans; c.txt is
    // passed over.
    fs::create_directories(dir.path("runs/run1"));
    fs::create_directories(dir.path("runs/a.ans"));
    writeText(dir.path("runs/b.ans"), "x");
    writeText(dir.path("runs/c.txt"), "x");
    Document* document = makeSimulation(dir.path("runs/run1"));
    SimulationSession* session = sessionOf(document);
    std::vector<std::string> found = elements(getAllAnalysisSessions(session));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{dir.path("runs/a.ans"), dir.path("runs/b.ans")}));
    set(document, SimInterfaces::SimulationDirectory, "");
    // An empty directory has no place beside it to search, so the list is empty and nothing is
    // taken from the working directory.
    EXPECT_EQ(text(getAllAnalysisSessions(session)), "");
}

TEST_F(SessionFilesTest, BufferNamesAndTheEditorFrame) {
    Document* document = makeSimulation();
    SimulationSession* session = sessionOf(document);
    set(document, SimInterfaces::SimulationDirectory, "/a/b");
    EXPECT_STREQ(generateCompilationBufferName(session).c_str(), "Simulation: /a/b");
    // The generated name has to pass the recogniser, so the two must be changed together if the
    // prefix ever changes.
    EXPECT_TRUE(_jyx_telva_v2::simulation::isItSimulationBufferName(
        generateCompilationBufferName(session)));
    // clang-format off
    const struct {
        // The prefix is "Simulation: " with its blank, compared by case. Nothing needs to follow
        // it, but a text without the blank, or shorter than the prefix, is refused.
        const char* name;
        bool simulation;
    } cases[] = {
        {"Simulation: ",        true},
        {"Simulation: /x/y",    true},
        {"Simulation:",         false},
        {"Simulation:/x/y",     false},
        {"simulation: /x",      false},
        {"Sim",                 false},
        {"",                    false},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(_jyx_telva_v2::simulation::isItSimulationBufferName(String(c.name)), c.simulation)
            << c.name;
    EXPECT_FALSE(_jyx_telva_v2::simulation::isItSimulationBufferName(String()));

    setEmacsCompileFramePath(session, String(".frame.f1"));
    EXPECT_EQ(var(document, SimInterfaces::EmacsCompileFramePath), ".frame.f1");
}

TEST_F(SessionFilesTest, SingleKernelSimulator) {
    // The path of this running test program, which holds the svGetUserData symbol defined above.
    // It serves as the executable for which the symbol check can answer true.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    fs::create_directories(dir.path("kernels"));
    std::string drupk = dir.path("kernels/drupk");
    std::string drupkExe = dir.path("kernels/drupk.exe");
    std::string other = dir.path("kernels/other");
    // None of these can be run or holds a symbol, so a true answer for drupk or drupk.exe can come
    // from the name alone.
    for (const std::string& file : {drupk, drupkExe, other}) writeText(file, "not a program");
    // A relative name that Tcl's exec would read as a redirection of the
    // standard error into "junk".
    writeText(dir.path("projects/2>junk"), "not a program");
    // The source tree's own V2_HOME, where the script that looks for the symbol is found.
    std::string home = project_test::sourceDir() + "/v2home";
    // clang-format off
    const struct {
        // TELVA_KRELLWORKS for the row, nullptr meaning unset. When it is set, even to an empty
        // text, a file called drupk counts, with or without .exe; when it is unset the same file
        // does not.
        const char* krellworks;
        // TELVA_WITH_NC for the row. "0" and also "0yes" turn the symbol check off like an unset
        // variable, while "1" and an empty value turn it on.
        const char* withNc;
        // Here nullptr does not mean unset: the loop puts the source tree's directory in its
        // place. "/none" makes sure that no script can be found, which shows that the drupk rows
        // need none.
        const char* home;
        // "2>junk" is relative and is found in the projects directory, where the file of that name
        // was written.
        std::string executable;
        bool single;
    } cases[] = {
        // Not a readable file.
        {"1",     "1",  nullptr,     "",                     false},
        {"1",     "1",  nullptr,     dir.path("missing"),    false},
        {"1",     "1",  nullptr,     dir.path("kernels"),    false},
        // The kernel named drupk, nothing run.
        {"",      nullptr, "/none",  drupk,                  true},
        {"1",     nullptr, "/none",  drupkExe,               true},
        {"1",     nullptr, "/none",  other,                  false},
        {nullptr, nullptr, "/none",  drupk,                  false},
        // The symbol asked of the script.
        {nullptr, nullptr, nullptr,  self,                   false},
        {nullptr, "0",     nullptr,  self,                   false},
        {nullptr, "0yes",  nullptr,  self,                   false},
        {nullptr, "1",     nullptr,  self,                   true},
        {nullptr, "",      nullptr,  self,                   true},
        {nullptr, "1",     nullptr,  "/bin/true",            false},
        {nullptr, "1",     nullptr,  other,                  false},
        {nullptr, "1",     nullptr,  "2>junk",               false},
        // No script: false.
        {nullptr, "1",     "/none",  self,                   false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable + " krellworks " + (c.krellworks ? c.krellworks : "unset") +
                     " nc " + (c.withNc ? c.withNc : "unset"));
        // The three variables are put back at the end of each round, so no row sees the settings
        // of another.
        testsupport::ScopedEnv krellworks("TELVA_KRELLWORKS", c.krellworks);
        testsupport::ScopedEnv withNc("TELVA_WITH_NC", c.withNc);
        testsupport::ScopedEnv v2Home("V2_HOME", c.home != nullptr ? c.home : home.c_str());
        EXPECT_EQ(
            _jyx_telva_v2::simulation::is_single_kernel_simulator(String(c.executable.c_str())),
            c.single);
    }
    // If the name had been taken as a redirection, running the script would have created this
    // file.
    EXPECT_FALSE(fs::exists(dir.path("projects/junk")));

    // Root can read a file whatever its mode, so the unreadable case is tried only for other
    // users. Both variables are on, so it is the missing read right that gives false.
    if (::geteuid() != 0) {
        ::chmod(other.c_str(), 0);
        testsupport::ScopedEnv krellworks("TELVA_KRELLWORKS", "1");
        testsupport::ScopedEnv withNc("TELVA_WITH_NC", "1");
        EXPECT_FALSE(_jyx_telva_v2::simulation::is_single_kernel_simulator(String(other.c_str())));
    }
}

// ---- Deleting a simulation directory ------------------------------------------

TEST_F(SessionFilesTest, DeletingRemovesOnlyStoredFilesAndThenTheDirectory) {
    // Only stored files: all gone, and the directory.
    std::string only = storedDirectory("only");
    // true means that the directory is gone, which takes every kind of stored file being matched,
    // the hidden .telva_view_options among them.
    EXPECT_TRUE(Interfaces::deleteSimulationDirectory(String(only.c_str())));
    EXPECT_FALSE(fs::exists(only));

    // A directory that does not exist: nothing to do.
    EXPECT_TRUE(Interfaces::deleteSimulationDirectory(String(dir.path("missing").c_str())));
    // No directory named: nothing, not the working directory.
    writeText(dir.path("projects/JYX_TELVA_SIM_x"), "x");
    EXPECT_FALSE(Interfaces::deleteSimulationDirectory(String("")));
    // The file's name fits a stored pattern, so it would be lost if an empty name were taken as
    // the working directory.
    EXPECT_TRUE(fs::exists(dir.path("projects/JYX_TELVA_SIM_x")));

    // An extra file of the user's: the stored files go, the user's file
    // and the directory stay.
    std::string extra = storedDirectory("extra");
    writeText(extra + "/notes.txt", "mine");
    // false reports that the directory is still there, not that nothing was done: the eight stored
    // files have been deleted by then.
    EXPECT_FALSE(Interfaces::deleteSimulationDirectory(String(extra.c_str())));
    EXPECT_EQ(namesIn(extra), std::vector<std::string>{"notes.txt"});

    // A stored link goes, what it points to stays.
    std::string linked = storedDirectory("linked");
    writeText(dir.path("target.zq"), "kept");
    // The link's name matches "*.zq" and its target lies outside the directory, so deleting has to
    // remove the link without following it.
    fs::create_symlink(dir.path("target.zq"), linked + "/results.zq");
    // The same for a link to a directory: it matches "wave*" and leads to extra, which still holds
    // notes.txt from the step before. It is removed like a file, unlike a real subdirectory.
    fs::create_directory_symlink(dir.path("extra"), linked + "/wavelink");
    EXPECT_TRUE(Interfaces::deleteSimulationDirectory(String(linked.c_str())));
    EXPECT_FALSE(fs::exists(linked));
    EXPECT_EQ(readText(dir.path("target.zq")), "kept");
    EXPECT_EQ(namesIn(dir.path("extra")), std::vector<std::string>{"notes.txt"});
}

TEST_F(SessionFilesTest, AMatchingSubdirectoryIsKeptWholeAndTheRestStillTried) {
    std::string directory = storedDirectory("sub");
    // "wave*" and "*.db" match these directories, which no run makes.
    for (const char* sub : {"waves", "cache.db"}) {
        // Each one gets a file that would itself match a pattern, so a deletion that descends into
        // subdirectories would be noticed.
        fs::create_directories(directory + "/" + sub);
        writeText(directory + "/" + sub + "/inside.wave", "mine");
    }
    EXPECT_FALSE(Interfaces::deleteSimulationDirectory(String(directory.c_str())));
    // The stored files around them are gone, so meeting a directory that cannot be deleted does
    // not end the work early.
    EXPECT_EQ(namesIn(directory), (std::vector<std::string>{"cache.db", "waves"}));
    EXPECT_EQ(readText(directory + "/waves/inside.wave"), "mine");
    EXPECT_EQ(readText(directory + "/cache.db/inside.wave"), "mine");
}

TEST_F(SessionFilesTest, DeletingNothingOfAnOpenSimulationOrOfWhatIsNoDirectory) {
    // The directory of an open simulation, also named through a link.
    std::string running = storedDirectory("open");
    Document* document = makeSimulation(running);
    ASSERT_NE(document, nullptr);
    std::vector<std::string> before = namesIn(running);
    fs::create_directory_symlink(running, dir.path("open-link"));
    // An open simulation still uses these files, so the call refuses before deleting anything; the
    // listing below has to be unchanged.
    EXPECT_FALSE(Interfaces::deleteSimulationDirectory(String(running.c_str())));
    // Refused as well through the link, whose text differs from the directory the document holds.
    EXPECT_FALSE(Interfaces::deleteSimulationDirectory(String(dir.path("open-link").c_str())));
    EXPECT_EQ(namesIn(running), before);

    // A link to a closed simulation's directory: neither the link nor the
    // files behind it.
    std::string closed = storedDirectory("closed");
    before = namesIn(closed);
    fs::create_directory_symlink(closed, dir.path("closed-link"));
    // No simulation is open here, so this refusal is about the link itself: the same directory
    // under its own name could be deleted.
    EXPECT_FALSE(Interfaces::deleteSimulationDirectory(String(dir.path("closed-link").c_str())));
    EXPECT_TRUE(fs::is_symlink(dir.path("closed-link")));
    EXPECT_EQ(namesIn(closed), before);

    // A file of the user's named as the directory.
    writeText(dir.path("notes.zq"), "mine");
    // notes.zq fits the pattern of a stored file, yet it is given as the directory and is none, so
    // it stays.
    EXPECT_FALSE(Interfaces::deleteSimulationDirectory(String(dir.path("notes.zq").c_str())));
    EXPECT_EQ(readText(dir.path("notes.zq")), "mine");
}

TEST_F(SessionFilesTest, AStoredFileThatCannotBeDeletedKeepsTheDirectory) {
    // The write permission taken away below does not bind root, so the deletion would succeed and
    // the test would fail for no good reason.
    if (::geteuid() == 0) GTEST_SKIP() << "root deletes in a read-only directory";
    std::string directory = storedDirectory("locked");
    std::vector<std::string> before = namesIn(directory);
    // Deleting a file needs write permission on its directory, not on the file. Mode 0555 still
    // allows listing, so the files are found but none can be removed.
    ASSERT_EQ(::chmod(directory.c_str(), 0555), 0);
    EXPECT_FALSE(Interfaces::deleteSimulationDirectory(String(directory.c_str())));
    ::chmod(directory.c_str(), 0755);
    // Read after the mode is restored: all eight stored files are still there.
    EXPECT_EQ(namesIn(directory), before);
}

}  // namespace
}  // namespace simulation_test
