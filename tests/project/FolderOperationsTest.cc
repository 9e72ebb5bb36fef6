// The project's file and folder lookups (folder patterns, same-file tests,
// schematics headers, the model builder's file names) and its folder
// operations on a project document of files in a throw-away directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "project/FilesMap.h"
#include "project/FolderOperations.h"
#include "project/ProjectInterfaces.h"
#include "project/ProjectMaps.h"
#include "project/ProjectTestSupport.h"
#include "support/ProcessTestSupport.h"

namespace project_test {
namespace {

using _jyx_telva_tcl::utl::TclObject;
using Interfaces = _jyx_telva_v2::project::Interfaces;

// Checks two layers: static lookups on Interfaces that need little more than a string or a Tcl
// list, and folder functions that change the list variables of a project document. The lookup
// tests share a bare fixture. The others run on FolderDocumentTest, whose SetUp makes real files,
// sources the Tcl procedures, builds a workspace document and then a project document on top of
// it. A test seeds Folders, Files or Designs, calls one operation with FakeProject as the source
// of expansions, and reads the lists and ErrorMessage back. FakeProject also logs the texts it was
// asked to expand, so a test can prove that a file name was never expanded.
class FolderOperationsTest : public ProjectTest {};

// The answer has three values: 0 for no match, 1 for a real pattern, 2 for the bare "*". Patterns
// are tried from left to right and the first hit decides, so a.h gives 2 against "* *.h" but 1
// against "*.h *".
TEST_F(FolderOperationsTest, PatternsTakeFilesInOrder) {
    struct Case {
        const char* file;
        const char* patterns;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        {"a.cpp",         "*.c *.cpp *.C *.cxx *.cc", 1},
        {"src/a.cc",      "*.c *.cpp *.C *.cxx *.cc", 1},
        {"a.h",           "*.c *.cpp",                0},
        {"a.h",           "* *.h",                    2},  // the catch-all answers first
        {"a.h",           "*.h *",                    1},
        {"notes.txt",     "*",                        2},
        {"x.mb",          "{}",                       0},  // Schematics: one empty pattern
        {"x.mb",          "",                         0},
        {"$PRJDIR/b.cpp", "*.cpp",                    1},
        {"a.CPP",         "*.cpp",                    0},  // case counts
    };
    // clang-format on
    for (const Case& c : cases) {
        // The middle argument is a folder name that must not influence the result. The file and
        // patterns are streamed because the cases share this one expectation and a failure would
        // not show which row broke.
        EXPECT_EQ(Interfaces::doesFileMatchFolder(TclObject(c.file), TclObject("ignored"),
                                                  TclObject(c.patterns)),
                  c.expected)
            << c.file << " against " << c.patterns;
    }
}

// Two names count as the same file when they lead to the same place on disk, whatever their
// spelling, so the test needs real files and a real link rather than made-up paths.
TEST_F(FolderOperationsTest, SameFilesAreFoundThroughLinksAndVariables) {
    writeText(dir.path("a.cpp"), "");
    writeText(dir.path("b.cpp"), "");
    ASSERT_EQ(::symlink(dir.path("a.cpp").c_str(), dir.path("link.cpp").c_str()), 0);
    // The second folder entry is written through this variable, so it has to stay set until the
    // last lookup has run.
    testsupport::ScopedEnv variable("V2_FOLDER_TEST_DIR", dir.path().c_str());
    TclObject folder;
    // a.cpp is listed only through the variable. The lookups of a.cpp and link.cpp can therefore
    // succeed only if the entry is expanded before the comparison.
    folder << dir.path("b.cpp").c_str() << "$V2_FOLDER_TEST_DIR/a.cpp";
    EXPECT_TRUE(Interfaces::existInFolder(folder, String(dir.path("a.cpp").c_str())));
    EXPECT_TRUE(Interfaces::existInFolder(folder, String(dir.path("link.cpp").c_str())));
    EXPECT_TRUE(Interfaces::existInFolder(folder, String(dir.path("./b.cpp").c_str())));
    // A file that is not there, an empty folder and a null name all answer false rather than fail.
    EXPECT_FALSE(Interfaces::existInFolder(folder, String(dir.path("missing.cpp").c_str())));
    EXPECT_FALSE(Interfaces::existInFolder(TclObject(""), String(dir.path("a.cpp").c_str())));
    EXPECT_FALSE(Interfaces::existInFolder(folder, String()));
}

TEST_F(FolderOperationsTest, SchematicsHeadersAreRecognisedByTheLibrary) {
    // This has to run before the source command below: once the Tcl procedure is defined in the
    // interpreter, the case without it can no longer be tested.
    EXPECT_FALSE(Interfaces::isRecognizedSchematicsHfile(String("any.h"))) << "no procedure: false";
    // The braces keep the path one Tcl word even if it holds blanks.
    run(("source {" + sourceDir() + "/v2home/tcl/v2/project.tcl}").c_str());
    // The marker stands on the second line, so a recogniser that read only the first line would
    // miss it.
    writeText(dir.path("drawn.h"), "#pragma once\n// Generated from schematic top.sch\n");
    writeText(dir.path("plain.h"), "// A header written by hand\n");
    EXPECT_TRUE(Interfaces::isRecognizedSchematicsHfile(String(dir.path("drawn.h").c_str())));
    EXPECT_FALSE(Interfaces::isRecognizedSchematicsHfile(String(dir.path("plain.h").c_str())));
    EXPECT_FALSE(Interfaces::isRecognizedSchematicsHfile(String(dir.path("none.h").c_str())));
    // A relative name is a name, never a command pipeline or a home
    // directory.
    const std::string pipe = "|touch " + dir.path("MARK") + ".h";
    // Tcl's open command runs a program when the name begins with "|". Opened as it stands, this
    // name would start touch.
    EXPECT_FALSE(Interfaces::isRecognizedSchematicsHfile(String(pipe.c_str())));
    // The answer false alone would not prove that nothing ran, as the command could run and still
    // give no marker. The file that touch would have left behind is the real test.
    EXPECT_FALSE(exists(dir.path("MARK") + ".h"));
    // Redefining the procedure replaces the sourced one for the rest of the test, so the real
    // recogniser has to be tested above this line. The word "maybe" is no Tcl boolean and counts
    // as false.
    run("proc ::v2::project::recognize_schematics_h_file {file} { return maybe }");
    EXPECT_FALSE(Interfaces::isRecognizedSchematicsHfile(String(dir.path("drawn.h").c_str())))
        << "an answer that is no boolean";
    // A Tcl error inside the procedure also becomes false, even for drawn.h, which the real
    // procedure accepted above.
    run("proc ::v2::project::recognize_schematics_h_file {file} { error broken }");
    EXPECT_FALSE(Interfaces::isRecognizedSchematicsHfile(String(dir.path("drawn.h").c_str())));
}

// The directory and the suffix are cut from the model's path and the rest becomes the stem of ten
// names in a fixed order: "/x/y/cpu.mb" gives "cpu", then "cpu_model.h" and so on.
TEST_F(FolderOperationsTest, ModelFilesAreNamedAfterTheModel) {
    EXPECT_EQ(
        std::string(_jyx_telva_v2::project::get_model_files(String("/x/y/cpu.mb")).getString()),
        "cpu_model.h cpu_model.cpp cpu_power_model.h cpu_power_model.cpp cpu_t.h cpu_t.cpp "
        "cpu_pv.h cpu_pv.cpp cpu_user_pvt.cpp cpu_pvt.h");
    // Only the last suffix is cut, so "bus.v2.mb" keeps "bus.v2" as its stem. The variable in the
    // directory part needs no value, since that part is dropped.
    EXPECT_EQ(std::string(_jyx_telva_v2::project::get_model_files(String("$PRJDIR/bus.v2.mb"))
                              .getElement(0)
                              .getString()),
              "bus.v2_model.h");
}

TEST_F(FolderOperationsTest, ProjectsAreNamedByPathThroughTheWorkspace) {
    writeText(dir.path("a.v2p"), "");
    ASSERT_EQ(::symlink(dir.path("a.v2p").c_str(), dir.path("link.v2p").c_str()), 0);
    // The main document is the process's: built in a child of its own.
    testsupport::ChildResult child = testsupport::runInChild([&] {
        // Without a workspace the answer is null. Once the workspace is built it is an empty text,
        // so callers can tell "no workspace" from "no projects".
        EXPECT_TRUE(Interfaces::getAllProjectsNames().isNull()) << "no workspace";
        EXPECT_TRUE(Interfaces::getProjectNameByPath("/p/a.v2p").isNull());
        Document* main = Document::getMainDocument();
        WorkspaceBuilder(main, dir.path("work")).doBuild(nullptr);
        EXPECT_EQ(str(Interfaces::getAllProjectsNames()), "");
        // The map is a flat list of path and name in turn. The names are the second of each pair,
        // and a name with a blank stays one element: A and {B C}.
        main->getModel(Interfaces::ProjectsNamesMap)
            ->setValue(TclObject("/p/a.v2p A {/p/with blank.v2p} {B C}"));
        EXPECT_EQ(str(Interfaces::getAllProjectsNames()), "A {B C}");

        Document* project = makeDocument(document_test::typeB(), "Project");
        // Deriving from Interfaces as well brings identifiers such as EnvProjectName into scope
        // for the overrides.
        struct Builder : _jyx_telva_document::tcl::DocumentBuilder, Interfaces {
            explicit Builder(Document* d) : DocumentBuilder(d) { buildDocumentWorkspace(); }
            void createVariables() override {
                // The base variables are created first and the project's name is added to them.
                DocumentBuilder::createVariables();
                addTclStringVariable(EnvProjectName, "EnvProjectName", "demo");
            }
        };
        Builder(project).doBuild(main);
        // The document is registered under the path of the real file only. The lookup by link.v2p
        // below has to find it by following the link.
        main->getModel(_jyx_telva_v2::ProjectMapModel::ID)
            ->addProjectDocument(String(dir.path("a.v2p").c_str()), project);
        // The name comes from the project document's own EnvProjectName: "demo" was never put into
        // the names map set above.
        EXPECT_EQ(str(Interfaces::getProjectNameByPath(dir.path("a.v2p").c_str())), "demo");
        EXPECT_EQ(str(Interfaces::getProjectNameByPath(dir.path("link.v2p").c_str())), "demo");
        // No project is registered under b.v2p, and a null path names none, so both answers are
        // null.
        EXPECT_TRUE(Interfaces::getProjectNameByPath(dir.path("b.v2p").c_str()).isNull());
        EXPECT_TRUE(Interfaces::getProjectNameByPath(nullptr).isNull());
    });
    // The expectations above ran in another process, so their failures do not reach this one by
    // themselves. Without this check the test would pass whatever happened in the child.
    EXPECT_CHILD_OK(child);
}

namespace folders = _jyx_telva_v2::project::folders;

// The path with links, "." and ".." resolved; "<none>" for no file.
std::string realPath(const std::string& path) {
    // With a null buffer realpath allocates the result itself, so it has to be copied and then
    // freed here.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return "<none>";
    std::string text = resolved;
    std::free(resolved);
    return text;
}

// The project as the folder operations see it: texts expanded the way the
// project's make file would for $(PRJDIR), $PRJDIR and "$$" (every text
// asked for is recorded), full paths as given.
class FakeProject : public folders::ProjectAccess {
  public:
    explicit FakeProject(std::string directory) : directory(std::move(directory)) {}
    // Gives back one expanded text for each one given, in the same order, so a caller can pair
    // them by index.
    TclObject expandStrings(const TclObject& texts) override {
        TclObject result;
        // Makes the result a list from the start, so that no texts give an empty list and not an
        // unset object.
        result.makeEmptyList();
        for (int i = 0; i < texts.getElementCount(); ++i) {
            asked.push_back(texts.getElement(i).getString());
            result << expand(texts.getElement(i).getString()).c_str();
        }
        return result;
    }
    String getProjectFileDirectory() override { return String(directory.c_str()); }
    // Expands and logs the path but does not make it absolute: a relative path comes back
    // relative.
    String guessExpandedFullPath(const String& path) override {
        asked.push_back(path.c_str());
        return String(expand(path.c_str()).c_str());
    }

    // Reads the text once from left to right and never rescans what it has put in, so a directory
    // that holds a "$" is not expanded again. A "$" that starts none of the three forms, as in
    // "$(SRC)", is copied as it is.
    std::string expand(const std::string& text) const {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            // This test has to come before the variable forms: "a$$PRJDIR.cpp" must become
            // "a$PRJDIR.cpp", whereas matching "$PRJDIR" first would put the directory in. Near
            // the end compare looks only at the characters left.
            if (text.compare(i, 2, "$$") == 0) {
                out += '$';
                ++i;
            } else if (text.compare(i, 9, "$(PRJDIR)") == 0) {
                out += directory;
                // "$(PRJDIR)" has nine characters: eight are skipped here and the ninth by the
                // loop's own step. The shorter form below skips six of its seven in the same way.
                i += 8;
            } else if (text.compare(i, 7, "$PRJDIR") == 0) {
                out += directory;
                i += 6;
            } else {
                out += text[i];
            }
        }
        return out;
    }

    std::string directory;
    // Filled by the two overrides but not by expand, so a test may call expand for its own checks
    // without spoiling the log.
    std::vector<std::string> asked;
};

// A project document with the variables the folder operations use, its
// files map kept by the files-map link.
class FolderDocumentTest : public ProjectTest {
  protected:
    // Order matters here: the directories come before their files, the Tcl procedures before any
    // sorting, and the workspace document before the project document that is built on it.
    void SetUp() override {
        ProjectTest::SetUp();
        prj = dir.path("prj");
        // mkdir makes one level at a time, so a parent has to stand before its children in this
        // list.
        for (const char* sub : {"prj", "prj/src", "prj/inc", "lib", "lib/x"})
            ::mkdir(dir.path(sub).c_str(), 0755);
        // lib lies beside prj and not in it, so its files can be reached from PRJDIR only by
        // climbing through "..".
        for (const char* file : {"prj/src/a.cpp", "prj/src/b.cpp", "prj/src/c.cpp", "prj/inc/a.h",
                                 "prj/inc/b.h", "prj/notes.txt", "prj/run.x", "lib/x/d.cpp"})
            writeText(dir.path(file), "");
        writeText(dir.path("prj/inc/drawn.h"), "// Generated from schematic top\n");
        // Without the sourced procedure no header is recognised as drawn from a schematic, and
        // drawn.h would be sorted by its suffix alone.
        run(("source {" + sourceDir() + "/v2home/tcl/v2/project.tcl}").c_str());
        Document* main = makeWorkspaceDocument();
        // The same directory serves as the project file's directory and as the value FakeProject
        // puts in for PRJDIR.
        project.reset(new FakeProject(prj));
        document = makeDocument(document_test::typeB(), "Project");
        struct Builder : _jyx_telva_document::tcl::DocumentBuilder, Interfaces {
            explicit Builder(Document* d) : DocumentBuilder(d) { buildDocumentWorkspace(); }
            void createVariables() override {
                DocumentBuilder::createVariables();
                addTclStringVariable(EnvProjectName, "EnvProjectName", "demo");
                addTclStringVariable(ErrorMessage, "ErrorMessage", "");
                addTclListVariable(Files, "Files", TclObject(""));
                addTclListVariable(Designs, "Designs", TclObject(""));
                // A flat list of folder name and patterns in turn. Schematics has no pattern, so
                // its headers have to be found by their content.
                addTclListVariable(Folders, "Folders",
                                   TclObject("Sources {*.c *.cpp *.C *.cxx *.cc} "
                                             "{Public Headers} {*.h *.hpp *.H *.hxx *.hh} "
                                             "Schematics {}"));
                // Left empty on purpose: PRJDIR then takes its value from the project file's
                // directory that FakeProject reports.
                addTclListVariable(PathVariables, "PathVariables", TclObject(""));
            }
            void createLinks() override {
                DocumentBuilder::createLinks();
                new _jyx_telva_v2::project::ProjectFilesMapLink(getDocument());
            }
        };
        Builder(document).doBuild(main);
    }

    TclObject list(const _jyx_telva_object::InterfaceID& id) {
        return Interfaces::getValueFromModel(document, id);
    }
    std::string files(const char* folder) {
        TclObject value = list(Interfaces::Files).getKeyedValue(TclObject(folder));
        return value.isNull() ? "<none>" : value.getString();
    }
    std::string message() {
        return str(Interfaces::getStringFromModel(document, Interfaces::ErrorMessage));
    }
    // Replaces the whole list, so a test can set up a state without going through the operations
    // it checks.
    void set(const _jyx_telva_object::InterfaceID& id, const char* value) {
        Interfaces::setListToModel(document, id, TclObject(value));
    }
    // Appends each name as one element, whatever blanks or "$" it holds. An empty call gives an
    // empty list.
    TclObject given(std::initializer_list<std::string> names) {
        TclObject result;
        result.makeEmptyList();
        for (const std::string& name : names) result << name.c_str();
        return result;
    }

    std::string prj;
    std::unique_ptr<FakeProject> project;
    Document* document = nullptr;
};

// The arguments after the names are, in order, whether the files must exist, the entry to insert
// after, and the path variable to write the entries with. The last one stays empty here.
TEST_F(FolderDocumentTest, FilesAreAddedThroughThePathVariableInOrder) {
    folders::addFilesToFolder(document, project.get(), String("Sources"),
                              given({prj + "/src/a.cpp", prj + "/src/c.cpp"}), true, String(),
                              String("PRJDIR"), String());
    // The braces come from Tcl's list quoting, which protects an element holding a "$"; they are
    // not part of the entry.
    EXPECT_EQ(files("Sources"), "{$PRJDIR/src/a.cpp} {$PRJDIR/src/c.cpp}");
    EXPECT_EQ(message(), "");
    // After an element: the new files keep their order right after it.
    folders::addFilesToFolder(document, project.get(), String("Sources"),
                              given({prj + "/src/b.cpp", dir.path("lib/x/d.cpp")}), true,
                              String("$PRJDIR/src/a.cpp"), String("PRJDIR"), String());
    // b.cpp and d.cpp land between a.cpp and c.cpp in the order given. d.cpp lies outside prj, so
    // its entry goes up one level: "$PRJDIR/../lib/x/d.cpp".
    EXPECT_EQ(files("Sources"),
              "{$PRJDIR/src/a.cpp} {$PRJDIR/src/b.cpp} {$PRJDIR/../lib/x/d.cpp} "
              "{$PRJDIR/src/c.cpp}");
    // Already there (another spelling of the same file): skipped silently;
    // an unknown insert-after appends; no path variable stores as given.
    Interfaces::setStringToModel(document, Interfaces::ErrorMessage, "earlier");
    folders::addFilesToFolder(document, project.get(), String("Sources"),
                              given({prj + "/src/../src/a.cpp", "$PRJDIR/notes.txt"}), true,
                              String("nowhere"), String(), String());
    EXPECT_EQ(files("Sources"),
              "{$PRJDIR/src/a.cpp} {$PRJDIR/src/b.cpp} {$PRJDIR/../lib/x/d.cpp} "
              "{$PRJDIR/src/c.cpp} {$PRJDIR/notes.txt}");
    EXPECT_EQ(message(), "") << "every call rewrites the message";
    // The same source in a second folder is allowed.
    folders::addFilesToFolder(document, project.get(), String("Others"),
                              given({prj + "/src/a.cpp"}), true, String(), String(), String());
    // The folder had no key before and gets one with its first file. The plain path holds nothing
    // that needs quoting, so it shows no braces.
    EXPECT_EQ(files("Others"), prj + "/src/a.cpp");
}

// Names of the file system are data: whatever they hold, they are tested
// and stored as they are named (a "$" doubled in the entry), none is handed
// to the expansion, and each entry reads back as its file.
TEST_F(FolderDocumentTest, NamesOfTheFileSystemAreStoredAsNamed) {
    for (const char* sub : {"prj/d$(X)", "lib/~l$"}) ::mkdir(dir.path(sub).c_str(), 0755);
    struct Case {
        const char* file;  // under the test's directory
        const char* entry;
    };
    // clang-format off
    const Case cases[] = {
        {"prj/src/$(shell touch MARK).cpp", "$PRJDIR/src/$$(shell touch MARK).cpp"},
        {"prj/src/a$PRJDIR.cpp",            "$PRJDIR/src/a$$PRJDIR.cpp"},
        {"prj/src/end$",                    "$PRJDIR/src/end$$"},
        {"prj/src/~t.cpp",                  "$PRJDIR/src/~t.cpp"},   // no home directory
        {"prj/src/b\\x.cpp",               "$PRJDIR/src/b\\x.cpp"},  // no separator
        {"prj/src/ t.cpp ",                 "$PRJDIR/src/ t.cpp "},  // blanks kept
        {"prj/d$(X)/in.cpp",                "$PRJDIR/d$$(X)/in.cpp"},
        {"lib/~l$/out.cpp",                 "$PRJDIR/../lib/~l$$/out.cpp"},
    };
    // clang-format on
    TclObject names;
    names.makeEmptyList();
    for (const Case& c : cases) {
        // The names are collected in the order of the table, so entry i can be checked against
        // case i below.
        writeText(dir.path(c.file), "");
        names << dir.path(c.file).c_str();
    }
    folders::addFilesToFolder(document, project.get(), String("Sources"), names, true, String(),
                              String("PRJDIR"), String());
    EXPECT_EQ(message(), "");
    TclObject stored = list(Interfaces::Files).getKeyedValue(TclObject("Sources"));
    // This has to stop the test on a mismatch, as the loop below uses the index of a stored entry
    // to read the table.
    ASSERT_EQ(stored.getElementCount(), int(sizeof cases / sizeof cases[0])) << files("Sources");
    for (int i = 0; i < stored.getElementCount(); ++i) {
        EXPECT_EQ(std::string(stored.getElement(i).getString()), cases[i].entry);
        // The round trip shows that the doubling is right: "$$(shell touch MARK).cpp" expands to
        // "$(shell touch MARK).cpp", which has to be the very file made above.
        EXPECT_EQ(realPath(project->expand(stored.getElement(i).getString())),
                  realPath(dir.path(cases[i].file)));
    }
    for (const std::string& text : project->asked)
        EXPECT_EQ(text, prj) << "only the path variable's value is expanded";

    // The same names again: the same files, skipped.
    folders::addFilesToFolder(document, project.get(), String("Sources"), names, true, String(),
                              String("PRJDIR"), String());
    // The comparison has to see through the doubled "$" in the stored entries; otherwise the eight
    // names would be added a second time.
    EXPECT_EQ(list(Interfaces::Files).getKeyedValue(TclObject("Sources")).getElementCount(),
              stored.getElementCount());
    // Without a path variable the entry is the whole name.
    folders::addFilesToFolder(document, project.get(), String("Others"),
                              given({dir.path(cases[0].file)}), true, String(), String(), String());
    EXPECT_EQ(files("Others"), "{" + prj + "/src/$$(shell touch MARK).cpp}");
    // A relative name is taken from PWD.
    {
        // The base for relative names is the environment variable, not the process's current
        // directory, which the test leaves alone. The block ends the override before the later
        // cases.
        testsupport::ScopedEnv pwd("PWD", prj.c_str());
        // The file does not exist, so the existence check is switched off to test the spelling of
        // the entry alone.
        folders::addFilesToFolder(document, project.get(), String("Relative"),
                                  given({"src/$(X)~.cpp"}), false, String(), String("PRJDIR"),
                                  String());
    }
    EXPECT_EQ(files("Relative"), "{$PRJDIR/src/$$(X)~.cpp}");

    // Missing names are reported as given, names a make file cannot hold
    // with the make file's refusal; none is stored or expanded.
    writeText(dir.path("prj/src/nl\nx.cpp"), "");
    writeText(dir.path("prj/src/cr\rx.cpp"), "");
    // Drops what the earlier calls logged, so the last loop judges only the call that refuses its
    // names.
    project->asked.clear();
    folders::addFilesToFolder(document, project.get(), String("Refused"),
                              given({prj + "/src/gone$(X).cpp", "$(shell touch MARK)/x.cpp",
                                     prj + "/src/nl\nx.cpp", prj + "/src/cr\rx.cpp"}),
                              true, String(), String("PRJDIR"), String());
    // Missing names are gathered in one block closed by a full stop, then each refused name
    // follows on its own line with its reason. The texts show the names as given, without doubling
    // the "$".
    EXPECT_EQ(message(), "File does not exist: \n" + prj + "/src/gone$(X).cpp\n" +
                             "$(shell touch MARK)/x.cpp.\n" + "The name " + prj +
                             "/src/nl\nx.cpp cannot be used in a make file: a line end\n" +
                             "The name " + prj +
                             "/src/cr\rx.cpp cannot be used in a make file: a carriage return");
    EXPECT_EQ(files("Refused"), "");
    for (const std::string& text : project->asked) EXPECT_EQ(text, prj);
}

// Moving entries (from an unnamed folder) keeps them as written: an
// expression stays one, a "$$" stays doubled, and a header the project
// lists already (it is that very entry) is moved, not refused.
TEST_F(FolderDocumentTest, MovedEntriesKeepTheirForm) {
    set(Interfaces::Folders, "Docs *.txt");
    set(Interfaces::Files, "{} {{$PRJDIR/src/$$(X).cpp} {$PRJDIR/inc/a.h} {$(SRC)/b.cpp}} Docs {}");
    // The empty key stands for the unnamed folder. Its entries go to Sources whatever their
    // suffix, a.h included, and the empty key disappears.
    folders::fixEmptyNameFolder(document, project.get());
    // There was no Sources folder, so it is appended after Docs. "$(SRC)/b.cpp" survives although
    // FakeProject cannot expand it and no such file exists.
    EXPECT_EQ(std::string(list(Interfaces::Files).getString()),
              "Docs {} Sources {{$PRJDIR/src/$$(X).cpp} {$PRJDIR/inc/a.h} {$(SRC)/b.cpp}}");
    set(Interfaces::Files, "Sources {} {} {{$PRJDIR/inc/a.h} {$PRJDIR/src/$$(X).cpp}}");
    folders::fixEmptyNameFolder(document, project.get());
    EXPECT_EQ(std::string(list(Interfaces::Files).getString()),
              "Sources {{$PRJDIR/inc/a.h} {$PRJDIR/src/$$(X).cpp}}");
    EXPECT_EQ(message(), "");
}

// Designs say nothing of missing or listed files, but a name refused for
// the make file is said.
TEST_F(FolderDocumentTest, DesignsSayOnlyWhyANameIsRefused) {
    writeText(dir.path("prj/src/$(X).cpp"), "");
    writeText(dir.path("prj/src/nl\nx.cpp"), "");
    // A seed text makes an untouched message differ from one rewritten as empty.
    Interfaces::setStringToModel(document, Interfaces::ErrorMessage, "kept");
    folders::addDesigns(document, project.get(), given({prj + "/none.cpp", prj + "/src/$(X).cpp"}),
                        true, String(), String("PRJDIR"));
    EXPECT_EQ(std::string(list(Interfaces::Designs).getString()), "{$PRJDIR/src/$$(X).cpp}");
    EXPECT_EQ(message(), "kept");
    // The folder name "Designs" leads to the Designs list. The second name is listed already and
    // is skipped, so the message speaks of the refused name alone.
    folders::addFilesToFolder(document, project.get(), String("Designs"),
                              given({prj + "/src/nl\nx.cpp", prj + "/src/$(X).cpp"}), true,
                              String(), String("PRJDIR"), String());
    EXPECT_EQ(std::string(list(Interfaces::Designs).getString()), "{$PRJDIR/src/$$(X).cpp}");
    EXPECT_EQ(message(),
              "The name " + prj + "/src/nl\nx.cpp cannot be used in a make file: a line end");
}

TEST_F(FolderDocumentTest, MissingFilesAndDuplicateHeadersAreReported) {
    folders::addFilesToFolder(document, project.get(), String("Public Headers"),
                              given({prj + "/inc/a.h"}), true, String(), String("PRJDIR"),
                              String());
    ASSERT_EQ(files("Public Headers"), "{$PRJDIR/inc/a.h}");
    // Another file with the same last name as the listed inc/a.h. The clash is on the bare name,
    // whatever the directory.
    writeText(dir.path("lib/a.h"), "");
    folders::addFilesToFolder(
        document, project.get(), String("Other Headers"),
        given({"$PRJDIR/src/none.cpp", dir.path("lib/a.h"), prj + "/inc/b.h", "gone.h"}), true,
        String(), String(), String());
    // A refused name does not stop the rest: of the four names given, only b.h is new and present.
    EXPECT_EQ(files("Other Headers"), prj + "/inc/b.h");
    // Missing files are shown as given, duplicate headers by their bare name. The clash counts
    // across folders: a.h is listed in Public Headers but refused for Other Headers.
    EXPECT_EQ(message(),
              "File does not exist: \n$PRJDIR/src/none.cpp\ngone.h.\n"
              "Project cannot contain multiple header files with the same file name: \na.h.");
    // Without the existence check a missing file is stored.
    folders::addFilesToFolder(document, project.get(), String("Other Headers"), given({"later.h"}),
                              false, String(), String(), String());
    EXPECT_EQ(files("Other Headers"), prj + "/inc/b.h later.h");
    EXPECT_EQ(message(), "");
}

TEST_F(FolderDocumentTest, DesignsIgnoreTheFolderArgumentsAndReportNothing) {
    set(Interfaces::Designs, "{$PRJDIR/src/a.cpp}");
    Interfaces::setStringToModel(document, Interfaces::ErrorMessage, "kept");
    folders::addFilesToFolder(
        document, project.get(), String("Designs"),
        given({prj + "/src/b.cpp", prj + "/src/a.cpp", prj + "/missing.cpp", prj + "/src/c.cpp"}),
        true, String("$PRJDIR/src/a.cpp"), String("PRJDIR"), String("TELVA_ROOT"));
    // a.cpp is listed already and missing.cpp does not exist, so only b.cpp and c.cpp are new.
    EXPECT_EQ(std::string(list(Interfaces::Designs).getString()),
              "{$PRJDIR/src/a.cpp} {$PRJDIR/src/b.cpp} {$PRJDIR/src/c.cpp}")
        << "appended: the insert-after of addFilesToFolder is not passed on";
    EXPECT_EQ(message(), "kept");
    // Designs live in a variable of their own, so no key of that name may turn up in Files.
    EXPECT_EQ(files("Designs"), "<none>");
    // addDesigns itself honours its insert-after.
    folders::addDesigns(document, project.get(), given({prj + "/inc/a.h"}), true,
                        String("$PRJDIR/src/a.cpp"), String());
    // The new entry goes right after a.cpp. With no path variable it is stored as its full path.
    EXPECT_EQ(std::string(list(Interfaces::Designs).getString()),
              "{$PRJDIR/src/a.cpp} " + prj + "/inc/a.h {$PRJDIR/src/b.cpp} {$PRJDIR/src/c.cpp}");
}

TEST_F(FolderDocumentTest, FilesAreSortedByTheFoldersPatterns) {
    // The five files cover the ways a folder is chosen: a matching suffix, a header known by its
    // content, and no match at all.
    folders::addFilesByExtention(document, project.get(),
                                 given({prj + "/src/a.cpp", prj + "/inc/drawn.h",
                                        prj + "/notes.txt", prj + "/inc/a.h", prj + "/run.x"}),
                                 true, String("PRJDIR"), String());
    EXPECT_EQ(files("Sources"), "{$PRJDIR/src/a.cpp}");
    // The content decides before the suffix: drawn.h would also match "*.h" of Public Headers.
    EXPECT_EQ(files("Schematics"), "{$PRJDIR/inc/drawn.h}");
    EXPECT_EQ(files("Public Headers"), "{$PRJDIR/inc/a.h}");
    EXPECT_EQ(files("Others"), "{$PRJDIR/notes.txt} {$PRJDIR/run.x}");
    EXPECT_EQ(std::string(list(Interfaces::Folders).getKeyedValue(TclObject("Others")).getString()),
              "*");
    // Three folders of two elements each, plus Others and its "*", make eight, although two files
    // went there.
    EXPECT_EQ(list(Interfaces::Folders).getElementCount(), 8) << "Others added once";
    // A catch-all folder takes what no pattern takes; the last one wins.
    set(Interfaces::Folders, "All * Sources *.cpp Rest *");
    set(Interfaces::Files, "");
    folders::addFilesByExtention(document, project.get(),
                                 given({prj + "/notes.txt", prj + "/src/b.cpp"}), true, String(),
                                 String());
    // Only All and Rest take notes.txt, and the later one gets it. b.cpp goes to Sources although
    // All stands before it, as a real pattern beats a catch-all.
    EXPECT_EQ(files("Rest"), prj + "/notes.txt");
    EXPECT_EQ(files("Sources"), prj + "/src/b.cpp");
    EXPECT_EQ(files("All"), "<none>");
}

TEST_F(FolderDocumentTest, SortingReportsTheRefusalsOfEveryFolder) {
    set(Interfaces::Files, "{Public Headers} {{$PRJDIR/inc/a.h}}");
    writeText(dir.path("lib/a.h"), "");
    folders::addFilesByExtention(
        document, project.get(),
        given({prj + "/src/none.cpp", dir.path("lib/a.h"), prj + "/gone.txt"}), true, String(),
        String());
    // The files belong to different folders, yet the missing ones share one heading, followed by
    // the duplicate header. The message must not keep only the last folder's refusals.
    EXPECT_EQ(message(),
              "File does not exist: \n" + prj + "/src/none.cpp\n" + prj +
                  "/gone.txt.\nProject cannot contain multiple header files with the same file "
                  "name: \na.h.");
}

TEST_F(FolderDocumentTest, FoldersAreCreatedUnderUniqueNames) {
    set(Interfaces::Folders, "Src *.cpp Docs *.txt");
    set(Interfaces::Files, "Src {} Docs {}");
    // The name is taken, so a number is added and "Src" becomes "Src1". The last argument puts the
    // new folder right after Src in both lists.
    folders::addFolder(document, project.get(), String("Src"), String("*.cc"),
                       given({prj + "/src/a.cpp", prj + "/none.cpp"}), String("Src"));
    EXPECT_EQ(std::string(list(Interfaces::Folders).getString()), "Src *.cpp Src1 *.cc Docs *.txt");
    EXPECT_EQ(std::string(list(Interfaces::Files).getString()),
              "Src {} Src1 " + prj + "/src/a.cpp Docs {}");
    EXPECT_EQ(message(), "File does not exist: \n" + prj + "/none.cpp.");
    // Src and Src1 are both taken now, so the next free name is Src2. Without an insert-after the
    // folder goes to the end.
    folders::addFolder(document, project.get(), String("Src"), String("*.c"), given({}), String());
    EXPECT_EQ(std::string(list(Interfaces::Folders).getString()),
              "Src *.cpp Src1 *.cc Docs *.txt Src2 *.c");
}

TEST_F(FolderDocumentTest, UnnamedFolderFilesMoveToSourcesEvenWhenAbsent) {
    set(Interfaces::Folders, "Docs *.txt");
    set(Interfaces::Files, "{} {{$PRJDIR/src/a.cpp} {$PRJDIR/not_yet.cpp}} Docs {}");
    folders::fixEmptyNameFolder(document, project.get());
    // The missing Sources folder is created together with its source patterns, so later files can
    // be sorted into it.
    EXPECT_EQ(std::string(list(Interfaces::Folders).getString()),
              "Docs *.txt Sources {*.c *.cpp *.C *.cxx *.cc}");
    EXPECT_EQ(std::string(list(Interfaces::Files).getString()),
              "Docs {} Sources {{$PRJDIR/src/a.cpp} {$PRJDIR/not_yet.cpp}}");
    // With a Sources folder, the files join it.
    set(Interfaces::Files, "Sources {{$PRJDIR/src/a.cpp}} {} {{$PRJDIR/src/a.cpp} b.cpp}");
    folders::fixEmptyNameFolder(document, project.get());
    // a.cpp stood in both folders and is kept once; only b.cpp is added, after the entries already
    // there.
    EXPECT_EQ(std::string(list(Interfaces::Files).getString()),
              "Sources {{$PRJDIR/src/a.cpp} b.cpp}");
}

TEST_F(FolderDocumentTest, BinaryFoldersAreAddedToOldFolderLists) {
    set(Interfaces::Folders, "Sources *.cpp {Other Binaries} *.exe");
    // The list lacks Linked Binaries, and that alone decides: both binary folders are appended.
    // The second list below has that folder and stays as it is.
    Interfaces::fixProjectFolders(document);
    EXPECT_EQ(std::string(list(Interfaces::Folders).getString()),
              "Sources *.cpp {Other Binaries} *.exe {Linked Binaries} {*.o *.a *.so} "
              "{Other Binaries} {*.exe *.x}");
    set(Interfaces::Folders, "Sources *.cpp {Linked Binaries} *.o");
    Interfaces::fixProjectFolders(document);
    EXPECT_EQ(std::string(list(Interfaces::Folders).getString()),
              "Sources *.cpp {Linked Binaries} *.o");
    // A null document is accepted and nothing is done.
    Interfaces::fixProjectFolders(nullptr);
}

TEST_F(FolderDocumentTest, DirectoriesAreWrittenThroughPathVariables) {
    set(Interfaces::PathVariables, "PRJDIR /home/u/prj LIB /p/prj");
    // This variable is not in PathVariables, so its value has to come from the environment.
    testsupport::ScopedEnv root("TELVA_ROOT", "/opt/telva");
    struct Case {
        const char* directory;
        const char* variable;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {"/home/u/prj/src",  "PRJDIR",     "$PRJDIR/src"},
        {"/home/u/prj/src/", "PRJDIR",     "$PRJDIR/src/"},
        {"/home/u/prj",      "PRJDIR",     "$PRJDIR"},
        {"/home/u/lib/x",    "PRJDIR",     "$PRJDIR/../lib/x"},
        {"/home/v/x",        "PRJDIR",     "$PRJDIR/../../v/x"},
        {"/other/x",         "PRJDIR",     "/other/x"},   // only the root in common
        {"/p/prj2/x",        "LIB",        "$LIB/../prj2/x"},  // not "$LIB/2/x"
        {"/p/prj/x",         "LIB",        "$LIB/x"},
        {"/opt/telva/lib",   "TELVA_ROOT", "$TELVA_ROOT/lib"},
        {"/opt/other",       "TELVA_ROOT", "/opt/other"},  // never climbs out
        {"/home/u/prj/src",  "NONE",       "/home/u/prj/src"},
        {"",                 "PRJDIR",     ""},
        // The directory's text is its own: shown as it is named.
        {"/home/u/prj/d$(X)", "PRJDIR",    "$PRJDIR/d$(X)"},
        {"/home/u/~l$/x",    "PRJDIR",     "$PRJDIR/../~l$/x"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Paths are compared by whole parts. "/home/v/x" shares only "/home" with "/home/u/prj",
        // so the two parts left of the value become "../..", giving "$PRJDIR/../../v/x". An
        // unknown variable leaves the directory unchanged. The result is for display, so a "$" is
        // not doubled as it is in a stored entry.
        EXPECT_EQ(str(folders::expressDirectoryThroughPathVariable(
                      document, project.get(), String(c.directory), String(c.variable))),
                  c.expected)
            << c.directory << " through " << c.variable;
    }
    // A relative directory is taken from PWD.
    {
        testsupport::ScopedEnv pwd("PWD", "/home/u/prj");
        for (const Case& c :
             {Case{"src", "PRJDIR", "$PRJDIR/src"}, Case{"./src/", "PRJDIR", "$PRJDIR/src/"},
              Case{"$(X)", "PRJDIR", "$PRJDIR/$(X)"}}) {
            // A leading "./" is dropped while a closing slash is kept: "./src/" becomes
            // "$PRJDIR/src/".
            EXPECT_EQ(str(folders::expressDirectoryThroughPathVariable(
                          document, project.get(), String(c.directory), String(c.variable))),
                      c.expected)
                << c.directory << " from PWD";
        }
    }
    // PRJDIR without a value of its own: the project file's directory.
    set(Interfaces::PathVariables, "");
    EXPECT_EQ(str(folders::expressDirectoryThroughPathVariable(
                  document, project.get(), String((prj + "/src").c_str()), String("PRJDIR"))),
              "$PRJDIR/src");
    // Without a project there is nowhere to take PRJDIR's value from, so the directory comes back
    // as given.
    EXPECT_EQ(str(folders::expressDirectoryThroughPathVariable(
                  document, nullptr, String((prj + "/src").c_str()), String("PRJDIR"))),
              prj + "/src");
}

}  // namespace
}  // namespace project_test
