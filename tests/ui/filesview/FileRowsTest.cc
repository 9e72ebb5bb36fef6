// The file rows: icons by extension, columns, names shown as they are
// (hostile ones too), the code folders a file row finds through the
// project's code-file map, the expanded name, the library of a library file
// row, and the "External Headers" folder with its filter and its names
// written through the installation root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "project/CodeFileMap.h"
#include "project/FilesMap.h"
#include "project/Project.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "ui/code/CodeTree.h"
#include "ui/code/CodeTreeTestSupport.h"
#include "ui/filesview/FileRows.h"

namespace code_test {
namespace {

using _jyx_telva_v2::project::CodeFileMapModel;
using _jyx_telva_v2::project::Project;
using _jyx_telva_v2::ui::filesview::ExternalFileNodeObject;
using _jyx_telva_v2::ui::filesview::ExternalFilesFolderNodeObject;
using _jyx_telva_v2::ui::filesview::FileNodeObject;
using _jyx_telva_v2::ui::filesview::LibraryFileNodeObject;

// The external headers of a project whose types database is the test's
// (a project's own database is read from its build; the rule under test is
// the same).
class TestExternalFilesFolder : public ExternalFilesFolderNodeObject {
  public:
    TestExternalFilesFolder(Document* project, TypesData* data)
        : ExternalFilesFolderNodeObject(project), data(data) {}
    TypesData* getTypesData() override { return data; }

  private:
    WeakObjRef<TypesData> data;
};

// A row that stands for a library.
class LibraryRow : public _jyx_telva_v2::ui::tree::ObjectWithLibrary {
  public:
    explicit LibraryRow(const char* name) : name(name) {}
    String getLibraryName() const override { return String(name); }
    String getName() override { return String(name); }
    bool makeChildren(bool onlyCheck) override {
        if (onlyCheck) return true;
        child = new LibraryFileNodeObject(String("unit.h"));
        childNode(child);
        return false;
    }
    WeakObjRef<LibraryFileNodeObject> child;

  private:
    const char* name;
};

class FileRowsTest : public CodeTreeTest {
  protected:
    void SetUp() override {
        CodeTreeTest::SetUp();
        b->builtin(Type::kInt, "i", 4);
        b->compound(Type::kStruct, "1S", "S", 4);
    }

    // A project document named P with a project model and a code-file map.
    Document* makeProject() {
        Document* project = makeDocument(_jyx_telva_v2::project::Interfaces::DocumentTypeProject,
                                         "DocumentTypeProject");
        filtering_test::ProjectBuilder(project, "P").doBuild(nullptr);
        project->addModel(Project::ID, new Project(project));
        codeFiles = new CodeFileMapModel();
        project->addModel(CodeFileMapModel::ID, codeFiles);
        return project;
    }

    // A tree whose root shows file rows of `names`.
    Document* fileTree(std::vector<std::string> names, Document* project = nullptr) {
        return makeSourceTree(
            [names](NodeObject* root) {
                for (const std::string& name : names)
                    root->childNode(new FileNodeObject(String(name.c_str())));
            },
            project);
    }

    testsupport::TempDir dir;
    CodeFileMapModel* codeFiles = nullptr;
};

TEST_F(FileRowsTest, IconsByExtension) {
    ::mkdir(dir.path("src").c_str(), 0755);
    ::mkdir(dir.path("inc.h").c_str(), 0755);
    ::mkdir(dir.path("docs.TXT").c_str(), 0755);
    struct Case {
        std::string name;
        const char* icon;
    };
    const std::vector<Case> cases{
        {"main.CPP", "source_file"},
        {"x.c", "source_file"},
        {"x.cxx", "source_file"},
        {"lib/x.cc", "source_file"},
        {"a.H", "header_file"},
        {"b.hh", "header_file"},
        {"b.hpp", "header_file"},
        {"b.hxx", "header_file"},
        // RTL power files: a report by their own extension, unlowered.
        {"power_report.html", "learn_report"},
        {"run/toggle_counts.txt", "file"},
        {"x_learning_report.html", "learn_report"},
        {"notes.txt", "documentation_file"},
        {"spec.PDF", "documentation_file"},
        {"a.doc", "documentation_file"},
        {"a.htm", "documentation_file"},
        {"a.ps", "documentation_file"},
        {"unit.mb", "model-template"},
        {"Makefile", "file"},
        {"a.o", "file"},
        // Directories: no icon of their own, unless their extension says.
        {dir.path("src"), ""},
        {dir.path("inc.h"), "header_file"},
        {dir.path("docs.TXT"), "documentation_file"},
        // Names a shell or Tcl would read specially are only names.
        {"my file.c", "source_file"},
        {"{brace}.h", "header_file"},
        {"$HOME.txt", "documentation_file"},
        {"new\nline.cc", "source_file"},
        {"a[set ::hacked 1].h", "header_file"},
        {"", "file"},
    };
    for (const Case& c : cases) {
        ObjRef<FileNodeObject> row(new FileNodeObject(String(c.name.c_str())));
        EXPECT_EQ(c.icon, icons(row)) << c.name;
        EXPECT_EQ(c.name, row->getName().c_str());
        EXPECT_EQ(c.name, row->getFileName().c_str());
    }
    EXPECT_EQ(run("info exists ::hacked"), "0");
    ObjRef<FileNodeObject> unnamed(new FileNodeObject(String()));
    EXPECT_EQ("file", icons(unnamed));
    EXPECT_FALSE(unnamed->hasChildren());
    ObjRef<ExternalFileNodeObject> external(new ExternalFileNodeObject(String(), String()));
    EXPECT_TRUE(external->getFullPath().isNull());
    EXPECT_TRUE(external->getCodeFileName().isNull());
}

// Columns, and names shown exactly as given.
TEST_F(FileRowsTest, ColumnsAndNamesAsGiven) {
    ::mkdir(dir.path("src").c_str(), 0755);
    const std::vector<std::string> names{"my file.c", "{brace}.h", "$HOME.txt", "new\nline.cc",
                                         dir.path("src")};
    Document* tree = fileTree(names);
    std::string expected;
    for (const std::string& name : names) {
        expected += (expected.empty() ? "" : " ") + name;
        EXPECT_EQ(name, column(tree, {name}, "File"));
        EXPECT_EQ("0", column(tree, {name}, "Line"));
        EXPECT_EQ("file", column(tree, {name}, "Kind"));
        EXPECT_EQ(name, label(tree, {name}));
    }
    EXPECT_EQ(expected, shown(tree));

    Document* project = makeProject();
    Document* headers = makeSourceTree([project](NodeObject* root) {
        root->childNode(new ExternalFilesFolderNodeObject(project));
    });
    EXPECT_EQ("folder", column(headers, {"External Headers"}, "Kind"));
    EXPECT_EQ("<none>", column(headers, {"External Headers"}, "File"));
    EXPECT_EQ("", icons(object(headers, {"External Headers"})));
}

// A file row shows the code folders of what its file declares, in the
// order classes, functions, variables; without a database above it has
// none, and a file the database does not know has none.
TEST_F(FileRowsTest, CodeFoldersOfAFile) {
    const std::string file = dir.path("x.cc");
    b->typeName("S", "1S", file.c_str(), 1);
    b->function("_Z1fv", "f()", "i", file.c_str(), 2, 0x100, 0x110);
    b->variable("g", "g", "i", file.c_str(), 3);
    for (const char* option : {"ShowClassesFolder", "ShowFunctionsFolder", "ShowVariablesFolder"})
        setOption(option, true);
    Document* tree = fileTree({file, dir.path("other.cc")});
    openAll(tree, 1);
    EXPECT_EQ(shown(tree), file + "{Classes Functions Variables} " + dir.path("other.cc"));
    EXPECT_FALSE(object(tree, {dir.path("other.cc")})->hasChildren());

    // No database above: no expander.
    offerTypes = false;
    Document* bare = fileTree({file});
    EXPECT_FALSE(object(bare, {file})->hasChildren());
    // Nor without any row that could offer one.
    ObjRef<FileNodeObject> root(new FileNodeObject(String(file.c_str())));
    Document* alone = makeDocument(tree_test::treeDocumentType(), "FileTree");
    SourceTreeBuilder(alone, root, filter).doBuild(nullptr);
    EXPECT_FALSE(root->hasChildren());
    ObjRef<_jyx_telva_v2::ui::code::ClassesFolderNodeObject> folder(
        new _jyx_telva_v2::ui::code::ClassesFolderNodeObject);
    EXPECT_FALSE(folder->hasChildren());
}

// The project's code-file map names the file the database knows: a row
// listed under its project name shows the code of the mapped file.
TEST_F(FileRowsTest, CodeFileNamesThroughTheProjectMap) {
    const std::string built = dir.path("build/x.cc");
    b->function("_Z1fv", "f()", "i", built.c_str(), 2, 0x100, 0x110);
    Document* project = makeProject();
    codeFiles->insert(String("x.cc"), String(built.c_str()));
    Document* tree = fileTree({"x.cc", "y.cc"}, project);
    openAll(tree, 1);
    EXPECT_EQ(shown(tree), "x.cc{f()} y.cc");
    auto* listed = dynamic_cast<FileNodeObject*>(object(tree, {"x.cc"}));
    auto* unlisted = dynamic_cast<FileNodeObject*>(object(tree, {"y.cc"}));
    ASSERT_TRUE(listed != nullptr && unlisted != nullptr);
    EXPECT_EQ(built, listed->getCodeFileName().c_str());
    EXPECT_EQ("y.cc", std::string(unlisted->getCodeFileName().c_str()));

    // An external row answers the map's entry unchanged: none is null.
    Document* externals = makeSourceTree(
        [](NodeObject* root) {
            root->childNode(
                new ExternalFileNodeObject(String("$TELVA_ROOT/x.cc"), String("/opt/telva/x.cc")));
            root->childNode(new ExternalFileNodeObject(String("/opt/y.h"), String("/opt/y.h")));
        },
        project);
    codeFiles->insert(String("/opt/telva/x.cc"), String(built.c_str()));
    auto* mapped = dynamic_cast<ExternalFileNodeObject*>(object(externals, {"$TELVA_ROOT/x.cc"}));
    auto* unmapped = dynamic_cast<ExternalFileNodeObject*>(object(externals, {"/opt/y.h"}));
    ASSERT_TRUE(mapped != nullptr && unmapped != nullptr);
    EXPECT_EQ("/opt/telva/x.cc", std::string(mapped->getFullPath().c_str()));
    EXPECT_TRUE(unmapped->getFullPath().isNull());
    EXPECT_EQ(built, mapped->getCodeFileName().c_str());
    EXPECT_TRUE(unmapped->getCodeFileName().isNull());
    EXPECT_FALSE(unmapped->hasChildren());
    // Without a project document: the path itself.
    ObjRef<ExternalFileNodeObject> loose(
        new ExternalFileNodeObject(String("$TELVA_ROOT/x.cc"), String("/opt/telva/x.cc")));
    EXPECT_EQ("/opt/telva/x.cc", std::string(loose->getCodeFileName().c_str()));
}

// The expanded name: through the project when there is one, else the
// absolute form from PWD; computed once.
TEST_F(FileRowsTest, ExpandedFileName) {
    testsupport::ScopedEnv pwd("PWD", "/work/here");
    Document* project = makeProject();
    Document* withProject = fileTree({"/abs/x.h", "rel/y.h"}, project);
    auto* absolute = dynamic_cast<FileNodeObject*>(object(withProject, {"/abs/x.h"}));
    auto* relative = dynamic_cast<FileNodeObject*>(object(withProject, {"rel/y.h"}));
    ASSERT_TRUE(absolute != nullptr && relative != nullptr);
    EXPECT_EQ("/abs/x.h", std::string(absolute->getExpandedFileName().c_str()));
    // The project expands variables; without a workspace the name stays.
    EXPECT_EQ("rel/y.h", std::string(relative->getExpandedFileName().c_str()));

    Document* without = fileTree({"rel/y.h"});
    auto* loose = dynamic_cast<FileNodeObject*>(object(without, {"rel/y.h"}));
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ("/work/here/rel/y.h", std::string(loose->getExpandedFileName().c_str()));
    testsupport::ScopedEnv elsewhere("PWD", "/elsewhere");
    EXPECT_EQ("/work/here/rel/y.h", std::string(loose->getExpandedFileName().c_str()));
}

TEST_F(FileRowsTest, LibraryOfALibraryFileRow) {
    ObjRef<LibraryRow> library(new LibraryRow("libA"));
    Document* tree = makeDocument(tree_test::treeDocumentType(), "LibraryTree");
    SourceTreeBuilder(tree, library, nullptr).doBuild(nullptr);
    bindWidget(tree, ".tv");
    open(tree, "");
    ASSERT_NE(library->child, nullptr);
    EXPECT_EQ("libA", std::string(library->child->getLibraryName().c_str()));
    ObjRef<LibraryFileNodeObject> alone(new LibraryFileNodeObject(String("unit.h")));
    EXPECT_TRUE(alone->getLibraryName().isNull());
}

TEST_F(FileRowsTest, WhichExternalFilesAreLeftOut) {
    struct Case {
        const char* path;
        bool hidden;
    };
    const std::vector<Case> cases{
        {"/usr/include/stdio.h", true},
        {"/usr/include2/stdio.h", false},
        {"/opt/gcc/include/c++/4.1.2/vector", true},
        {"/opt/gcc/include/c++/4.10.2/vector", false},
        {"/opt/gcc/include/c++/12/vector", false},
        {"/opt/gcc/include/c++/4.1.2", false},
        // GCC's own headers, by its lib/gcc/TRIPLE/VERSION/ layout.
        {"/usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h", true},
        {"/opt/gcc-12/lib/gcc/i686-linux-gnu/12.2.0/include-fixed/limits.h", true},
        {"/opt/gcc/lib/gcc/x86_64-linux-gnu/12/plugin/include/tree.h", false},
        {"/opt/gcc/lib/gcc/x86_64-linux-gnu/include/x.h", false},
        {"/home/me/lib/gcc/notes.h", false},
        {"/opt/systemc/include/sysc/datatypes/int/sc_int.h", true},
        {"/opt/systemc/include/sysc/datatypes/fx/scfx_rep.h", true},
        {"/opt/systemc/include/tlm.h", false},
        {"/opt/other/sc_int.h", false},
        {"<internal>", true},
        {"/lib/foo.CPP", false},
        {"/lib/foo.C", true},
        {"/lib/foo.c", true},
        {"/lib/foo.cpp", true},
        {"/lib/foo.cxx", true},
        {"/lib/foo.cc", true},
        {"/lib/foo.hh", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.hidden, ExternalFilesFolderNodeObject::isHiddenExternalFile(String(c.path)))
            << c.path;
    }
}

// The external headers of a project: what its database knows besides its
// own files and the system's, each named through the installation root
// when it lies under it (a path prefix taken literally).
TEST_F(FileRowsTest, ExternalHeadersOfAProject) {
    struct Case {
        const char* root;
        std::vector<std::string> paths;
        // Each shown name, then "=" and the kept full path when there is
        // one, in the walk's order (sorted here).
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases{
        {"/opt/telva",
         {"/usr/include/stdio.h", "/opt/gcc/include/c++/4.1.2/vector",
          "/opt/gcc/include/c++/4.10.2/vector", "/opt/systemc/include/sysc/datatypes/int/sc_int.h",
          "/opt/systemc/include/tlm.h", "/home/p/own.h", "/lib/foo.CPP", "/lib/foo.C",
          "/opt/telva/include/api.h", "/opt/telva2/include/x.h"},
         {"$TELVA_ROOT/include/api.h=/opt/telva/include/api.h", "/lib/foo.CPP",
          "/opt/gcc/include/c++/4.10.2/vector", "/opt/systemc/include/tlm.h",
          "/opt/telva2/include/x.h"}},
        // Glob characters in the root match only themselves.
        {"/opt/te[lv]a*",
         {"/opt/te[lv]a*/inc/g.h", "/opt/telva/inc/h.h"},
         {"$TELVA_ROOT/inc/g.h=/opt/te[lv]a*/inc/g.h", "/opt/telva/inc/h.h"}},
    };
    for (const Case& c : cases) {
        testsupport::ScopedEnv root("TELVA_ROOT", c.root);
        b.reset(new TypesBuilder());
        b->compound(Type::kStruct, "1S", "S", 4);
        for (const std::string& path : c.paths) b->typeName("S", "1S", path.c_str(), 1);
        Document* project = makeProject();
        // The project's own header, by the files map of the tree's document.
        auto* files = new _jyx_telva_v2::FilesMapModel();
        _jyx_telva_v2::FilesMapEntry own;
        own.fileName = String("own.h");
        own.directory = String("/home/p");
        own.projectName = String("P");
        own.folder = String("Headers");
        files->addFile(own);
        TypesData* data = b->data();
        Document* tree = makeSourceTree(
            [project, data](NodeObject* parent) {
                parent->childNode(new TestExternalFilesFolder(project, data));
            },
            project, nullptr, true,
            [files](Document* document) {
                document->addModel(_jyx_telva_v2::FilesMapModel::ID, files);
            });
        openAll(tree, 1);
        std::vector<std::string> seen;
        auto folder = at(tree, {"External Headers"});
        for (Blt_TreeNode child = Blt_TreeFirstChild(folder.node); child != nullptr;
             child = Blt_TreeNextSibling(child)) {
            auto* row = dynamic_cast<ExternalFileNodeObject*>(
                _jyx_telva_tcl::dynamic_tree::Node(folder.tree, child).getNodeObject());
            ASSERT_NE(row, nullptr);
            std::string text = row->getName().c_str();
            if (!row->getFullPath().isNull()) text += std::string("=") + row->getFullPath().c_str();
            seen.push_back(text);
        }
        std::sort(seen.begin(), seen.end());
        std::vector<std::string> expected = c.shown;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, seen) << c.root;
        EXPECT_TRUE(object(tree, {"External Headers"})->hasChildren()) << c.root;
    }
}

}  // namespace
}  // namespace code_test
