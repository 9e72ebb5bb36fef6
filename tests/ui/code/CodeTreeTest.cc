// The source-code tree over a small program's types database: what a file
// row shows under each set of options, the texts and columns of every kind
// of row, members without the virtual-table pointer and operators, return
// types, a directory's files, breakpoint marks, and rows that outlive their
// database.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "object/Finalizer.h"
#include "support/TempDir.h"
#include "types/SourceIterators.h"
#include "ui/code/CodeTree.h"
#include "ui/code/CodeTreeTestSupport.h"
#include "ui/filesview/FileRows.h"

namespace code_test {
namespace {

using _jyx_telva_tcl::dynamic_tree::NODE_HIDDEN;
using _jyx_telva_tcl::dynamic_tree::SUBTREE_HIDDEN;
using _jyx_telva_tcl::dynamic_tree::VISIBLE;
using _jyx_telva_v2::types::FunctionPointer;
using _jyx_telva_v2::types::TypePointer;
using _jyx_telva_v2::ui::filesview::FileNodeObject;
namespace code = _jyx_telva_v2::ui::code;

// Method flags: bit 0 not static, bit 1 not virtual, bits 4-6 the kind (0
// constructor, 1 destructor, 2 ordinary).
const uint16_t kConstructor = 0x0F;
const uint16_t kDestructor = 0x0F | (1 << 4);
const uint16_t kMethod = 0x0F | (2 << 4);
const uint16_t kVirtual = 0x0D | (2 << 4);

class CodeTreeRowsTest : public CodeTreeTest {
  protected:
    void SetUp() override {
        CodeTreeTest::SetUp();
        src = dir.path("src");
        ::mkdir(src.c_str(), 0755);
        header = src + "/model.h";
        source = src + "/model.cc";
        makeProgram();
    }

    // model.h declares Point (a struct), Value (a union), Base and Model (a
    // class with a virtual-table pointer, members, methods, operators);
    // model.cc the functions step, reset and Model's methods, and the
    // variables counter (int), origin (Point) and ghost (of a type the
    // database lacks).
    void makeProgram() {
        b->builtin(Type::kInt, "i", 4);
        b->plain(Type::kVoid, "v");
        b->compound(Type::kStruct, "5Point", "Point", 8).field("x", "i", 0).field("y", "i", 4);
        b->compound(Type::kUnion, "5Value", "Value", 4).field("i", "i", 0);
        b->compound(Type::kClass, "4Base", "Base", 4).field("_vptr.Base", "Pi", 0);
        b->pointer("Pi", "i");
        b->pointer("P5Model", "5Model");
        b->functionType("M5ModelFivE", "i", {"P5Model"}, false, "5Model");
        b->functionType("M5ModelFvvE", "v", {"P5Model"}, false, "5Model");
        b->functionType("M5ModelF5PointvE", "5Point", {"P5Model"}, false, "5Model");
        b->functionType("M5ModelFviE", "v", {"P5Model", "i"}, false, "5Model");
        b->functionType("M5ModelFv5PointE", "v", {"P5Model", "5Point"}, false, "5Model");
        b->compound(Type::kClass, "5Model", "Model", 24)
            .base("4Base")
            .base("i")
            .field("_vptr.Model", "Pi", 0)
            .field("count", "i", 4)
            .field("where", "5Point", 8)
            .method("Model", "M5ModelFviE", kConstructor, "_ZN5ModelC1Ei")
            .method("~Model", "M5ModelFvvE", kDestructor, "_ZN5ModelD1Ev")
            .method("size", "M5ModelFivE", kMethod, "_ZN5Model4sizeEv")
            .method("clear", "M5ModelFvvE", kMethod, "_ZN5Model5clearEv")
            .method("place", "M5ModelF5PointvE", kVirtual, "_ZN5Model5placeEv")
            .method("set", "M5ModelFviE", kMethod, "_ZN5Model3setEi")
            .method("set", "M5ModelFv5PointE", kMethod, "_ZN5Model3setE5Point")
            .method("operator==", "M5ModelFivE", kMethod, "_ZN5ModeleqERKS_")
            .method("operator new", "M5ModelFivE", kMethod, "_ZN5ModelnwEj")
            .method("operator", "M5ModelFivE", kMethod, "_ZN5Model8operatorEv")
            .method("operatorCount", "M5ModelFivE", kMethod, "_ZN5Model13operatorCountEv")
            .method("operator_id", "M5ModelFivE", kMethod, "_ZN5Model11operator_idEv");
        b->typeName("Point", "5Point", header.c_str(), 10);
        b->typeName("Value", "5Value", header.c_str(), 20);
        b->typeName("Base", "4Base", header.c_str(), 25);
        b->typeName("Model", "5Model", header.c_str(), 30);
        b->function("_Z4stepv", "step()", "i", source.c_str(), 40, 0x100, 0x110);
        b->function("_Z5resetv", "reset()", "v", source.c_str(), 50, 0x110, 0x120);
        b->function("_ZN5Model4sizeEv", "Model::size()", "i", source.c_str(), 60, 0x120, 0x130);
        b->variable("counter", "counter", "i", source.c_str(), 5);
        b->variable("origin", "origin", "5Point", source.c_str(), 6);
        b->variable("ghost", "ghost", "3Bad", source.c_str(), 7);
    }

    // A tree whose root shows the file rows of `paths`.
    Document* fileTree(std::vector<std::string> paths, Document* simulation = nullptr) {
        return makeSourceTree(
            [paths](NodeObject* root) {
                for (const std::string& path : paths)
                    root->childNode(new FileNodeObject(String(path.c_str())));
            },
            nullptr, simulation);
    }

    testsupport::TempDir dir;
    std::string src, header, source;
};

// What a file row shows as the options change: by default the items stand
// directly under it; a folder option gathers them; an item option off hides
// them with their folder.
TEST_F(CodeTreeRowsTest, AFileRowShowsWhatTheOptionsAsk) {
    struct Case {
        std::vector<std::pair<const char*, bool>> options;
        const char* shown;
    };
    const std::vector<Case> cases{
        {{}, "step() reset() Model::size() int counter Point origin{Data Members}  ghost"},
        {{{"ShowFunctionsFolder", true}},
         "Functions{step() reset() Model::size()} int counter Point origin{Data Members}  ghost"},
        {{{"ShowFunctionsFolder", true}, {"ShowFunctions", false}},
         "int counter Point origin{Data Members}  ghost"},
        {{{"ShowVariables", false}}, "step() reset() Model::size()"},
        {{{"ShowVariablesFolder", true}},
         "step() reset() Model::size() Variables{int counter Point origin  ghost}"},
    };
    for (const Case& c : cases) {
        for (const auto& option : c.options) setOption(option.first, option.second);
        Document* tree = fileTree({source});
        openAll(tree, 2);
        EXPECT_EQ(shown(tree), source + "{" + c.shown + "}") << c.shown;
        for (const auto& option : c.options) {
            setOption(option.first, option.first == std::string("ShowFunctions") ||
                                        option.first == std::string("ShowVariables"));
        }
    }

    // The header's classes, with their member folders (open by hand).
    Document* tree = fileTree({header});
    openAll(tree, 1);
    EXPECT_EQ(shown(tree), header + "{Point Value Base Model}");
    setOption("ShowClassesFolder", true);
    update(tree, "");
    EXPECT_EQ(shown(tree), header + "{Classes{Point Value Base Model}}");
    setOption("ShowClasses", false);
    update(tree, "");
    EXPECT_EQ(shown(tree), header);
}

// Every kind of row: name (its tree entry), label, icon, columns and
// whether it has an expander, with return types shown.
TEST_F(CodeTreeRowsTest, RowTextsColumnsAndExpanders) {
    setOption("ShowReturnType", true);
    setOption("ShowReturnTypeFolder", true);
    Document* tree = fileTree({header, source});
    openAll(tree, 6);
    struct Case {
        std::vector<std::string> path;
        const char* label;
        const char* icon;
        const char* kind;
        const char* type;
        std::string file;
        const char* line;
        bool expander;
    };
    const std::string h = header, cc = source;
    const std::vector<Case> cases{
        {{h, "5Point"}, "Point", "class", "class", "5Point", h, "10", true},
        // A union is a class row with its own icon.
        {{h, "5Value"}, "Value", "union", "class", "5Value", h, "20", true},
        {{h, "5Model"}, "Model", "class", "class", "5Model", h, "30", true},
        // Only the compound base is listed.
        {{h, "5Model", "Base classes", "4Base"},
         "Base",
         "class",
         "base_class",
         "4Base",
         h,
         "25",
         true},
        {{h, "5Model", "Data Members", "int count"},
         "int count",
         "data_member",
         "member",
         "",
         "<none>",
         "<none>",
         false},
        // A member of a struct type: the struct's declaration in the file
        // of the file row above.
        {{h, "5Model", "Data Members", "Point where"},
         "Point where",
         "class",
         "member",
         "5Point",
         h,
         "10",
         true},
        {{h, "5Model", "Methods", "_ZN5ModelC1Ei"},
         "Constructor(int)",
         "constructor",
         "method",
         "Model",
         "<none>",
         "<none>",
         false},
        {{h, "5Model", "Methods", "_ZN5ModelD1Ev"},
         "Destructor",
         "destructor",
         "method",
         "~Model",
         "<none>",
         "<none>",
         false},
        // Implemented in model.cc: its file and line.
        {{h, "5Model", "Methods", "_ZN5Model4sizeEv"},
         "size()",
         "method",
         "method",
         "size",
         cc,
         "60",
         true},
        {{h, "5Model", "Methods", "_ZN5Model5clearEv"},
         "clear()",
         "method",
         "method",
         "clear",
         "<none>",
         "<none>",
         false},
        {{h, "5Model", "Methods", "_ZN5Model5placeEv"},
         "place()",
         "virtual_method",
         "method",
         "place",
         "<none>",
         "<none>",
         true},
        {{h, "5Model", "Methods", "_ZN5Model3setEi"},
         "set(int)",
         "method",
         "method",
         "set",
         "<none>",
         "<none>",
         false},
        {{h, "5Model", "Methods", "_ZN5Model3setE5Point"},
         "set(Point)",
         "method",
         "method",
         "set",
         "<none>",
         "<none>",
         false},
        // A returned class is named by its visible name, with its own
        // member folders; a returned int is a plain row.
        {{h, "5Model", "Methods", "_ZN5Model5placeEv", "Return Type"},
         "Return Type",
         "",
         "unknown",
         "<none>",
         "<none>",
         "<none>",
         true},
        {{h, "5Model", "Methods", "_ZN5Model5placeEv", "Return Type", "Point"},
         "Point",
         "class",
         "class",
         "5Point",
         h,
         "10",
         true},
        {{h, "5Model", "Methods", "_ZN5Model4sizeEv", "Return Type", "int"},
         "int",
         "data_member",
         "unknown",
         "<none>",
         "<none>",
         "<none>",
         false},
        {{cc, "_Z4stepv"}, "step()", "method", "function", "_Z4stepv", cc, "40", true},
        {{cc, "_Z4stepv", "Return Type", "int"},
         "int",
         "data_member",
         "unknown",
         "<none>",
         "<none>",
         "<none>",
         false},
        // A function returning void has no expander.
        {{cc, "_Z5resetv"}, "reset()", "method", "function", "_Z5resetv", cc, "50", false},
        {{cc, "int counter"}, "int counter", "data_member", "variable", "", cc, "5", false},
        // A variable of a struct type: the struct's children and icon, the
        // variable's own place.
        {{cc, "Point origin"}, "Point origin", "class", "variable", "5Point", cc, "6", true},
        // A type the database lacks: no type name before the blank.
        {{cc, " ghost"}, " ghost", "data_member", "variable", "", cc, "7", false},
    };
    for (const Case& c : cases) {
        const std::string where = c.path.back();
        NodeObject* rowObject = object(tree, c.path);
        if (rowObject == nullptr) continue;
        EXPECT_EQ(c.label, label(tree, c.path)) << where;
        EXPECT_EQ(c.icon, icons(rowObject)) << where;
        EXPECT_EQ(c.kind, column(tree, c.path, "Kind")) << where;
        EXPECT_EQ(c.type, column(tree, c.path, "Type")) << where;
        EXPECT_EQ(c.file, column(tree, c.path, "File")) << where;
        EXPECT_EQ(c.line, column(tree, c.path, "Line")) << where;
        EXPECT_EQ(c.expander, rowObject->hasChildren()) << where;
    }
}

// Members leave out the virtual-table pointer and operators; a folder whose
// entries are all left out stays, without an expander; return types are
// hidden with the defaults.
TEST_F(CodeTreeRowsTest, MembersWithoutVirtualTablePointersAndOperators) {
    Document* tree = fileTree({header});
    openAll(tree, 4);
    EXPECT_EQ(shown(tree, {header}),
              "Point{Data Members{int x int y}} Value{Data Members{int i}} "
              "Base{Data Members} "
              "Model{Base classes{Base{Data Members}} Data Members{int count Point where{Data "
              "Members}} Methods{Constructor(int) Destructor size() clear() place() set(int) "
              "set(Point) operatorCount() operator_id()}}");
    NodeObject* vptrOnly = object(tree, {header, "4Base", "Data Members"});
    ASSERT_NE(vptrOnly, nullptr);
    EXPECT_FALSE(vptrOnly->hasChildren());

    struct Case {
        const char* name;
        bool isOperator;
    };
    for (const Case& c : std::vector<Case>{{"operator==", true},
                                           {"operator new", true},
                                           {"operator", true},
                                           {"operator()", true},
                                           {"operatorCount", false},
                                           {"operators", false},
                                           {"operator_id", false},
                                           {"operator2", false},
                                           {"operate", false},
                                           {"", false}}) {
        EXPECT_EQ(c.isOperator, code::MethodsFolderNodeObject::isOperatorName(c.name)) << c.name;
    }
}

// The code folders read their options through the visitor: the items
// option off hides a folder with its items, the folder option off lifts the
// items, both on show both; a missing document shows everything.
TEST_F(CodeTreeRowsTest, CodeFoldersFollowTheirOptions) {
    TypePointer model(b->data(), String("5Model"));
    struct Case {
        const char* items;
        const char* folder;
        ObjRef<code::CodeFolderNodeObject> row;
        int byDefault;
    };
    std::vector<Case> cases{
        {"ShowClasses", "ShowClassesFolder", new code::ClassesFolderNodeObject, NODE_HIDDEN},
        {"ShowFunctions", "ShowFunctionsFolder", new code::FunctionsFolderNodeObject, NODE_HIDDEN},
        {"ShowVariables", "ShowVariablesFolder", new code::VariablesFolderNodeObject, NODE_HIDDEN},
        {"ShowBaseClasses", "ShowBaseClassesFolder", new code::BaseClassesFolderNodeObject(model),
         VISIBLE},
        {"ShowFields", "ShowFieldsFolder", new code::FieldsFolderNodeObject(model), VISIBLE},
        {"ShowMethods", "ShowMethodsFolder", new code::MethodsFolderNodeObject(model), VISIBLE},
        {"ShowReturnType", "ShowReturnTypeFolder", new code::ReturnTypeFolderNodeObject(model),
         SUBTREE_HIDDEN},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.byDefault, int(filter->getChildNodeVisibility(c.row))) << c.items;
        setOption(c.items, true);
        setOption(c.folder, true);
        EXPECT_EQ(VISIBLE, int(filter->getChildNodeVisibility(c.row))) << c.items;
        setOption(c.folder, false);
        EXPECT_EQ(NODE_HIDDEN, int(filter->getChildNodeVisibility(c.row))) << c.items;
        setOption(c.items, false);
        setOption(c.folder, true);
        EXPECT_EQ(SUBTREE_HIDDEN, int(filter->getChildNodeVisibility(c.row))) << c.items;
    }
    // Options of another kind of document read as false: every folder
    // hidden with its items.
    DetailsFilter* elsewhere = hold(new DetailsFilter(makeSimulation("")));
    EXPECT_EQ(SUBTREE_HIDDEN, int(elsewhere->getChildNodeVisibility(cases[0].row)));
    DetailsFilter* orphan = hold(new DetailsFilter(nullptr));
    EXPECT_EQ(VISIBLE, int(orphan->getChildNodeVisibility(cases[0].row)));
}

// A directory row lists what the files the index records directly in it
// declare, in the index's order of files: a class declared by two files
// shows once, two like variables of two files as one row (the place of the
// last file met), and a subdirectory's file not at all.
TEST_F(CodeTreeRowsTest, ADirectoryListsItsOwnFilesInTheIndexOrder) {
    const std::string lib = src + "/lib";
    ::mkdir(lib.c_str(), 0755);
    ::mkdir((lib + "/sub").c_str(), 0755);
    b->compound(Type::kStruct, "4Pair", "Pair", 8);
    b->compound(Type::kStruct, "4Deep", "Deep", 8);
    b->function("_Z5applyv", "apply()", "i", (lib + "/a.cc").c_str(), 3, 0x200, 0x210);
    b->variable("twin", "twin", "i", (lib + "/a.cc").c_str(), 1);
    b->typeName("Pair", "4Pair", (lib + "/b.h").c_str(), 4);
    b->typeName("Pair", "4Pair", (lib + "/c.h").c_str(), 9);
    b->variable("twin2", "twin", "i", (lib + "/c.h").c_str(), 2);
    b->typeName("Deep", "4Deep", (lib + "/sub/d.h").c_str(), 1);

    // The order the walk meets the files in, and the kinds they give.
    std::vector<std::string> order;
    std::string lastTwin;
    {
        auto& index = b->data()->getTypesDataByDirectory();
        const auto& record = index.getSourceDirectoryTypesData(String(lib.c_str()));
        for (_jyx_telva_v2::types::SourceFilesIterator files(b->data(), String(lib.c_str()),
                                                             record);
             !files.atEnd(); ++files) {
            const std::string file = files.getFileName().c_str();
            if (file == "a.cc") {
                order.push_back("Functions{apply()}");
                order.push_back("Variables{int twin}");
            }
            if (file != "a.cc") order.push_back("Classes{Pair}");
            if (file == "c.h") order.push_back("Variables{int twin}");
            if (file == "a.cc" || file == "c.h") lastTwin = lib + "/" + file;
        }
    }
    // Each kind once, at its first file.
    std::vector<std::string> expected;
    for (const std::string& kind : order) {
        if (std::find(expected.begin(), expected.end(), kind) == expected.end())
            expected.push_back(kind);
    }
    std::string folders;
    for (const std::string& kind : expected) folders += (folders.empty() ? "" : " ") + kind;

    for (const char* option : {"ShowClassesFolder", "ShowFunctionsFolder", "ShowVariablesFolder"})
        setOption(option, true);
    Document* tree = fileTree({lib});
    openAll(tree, 3);
    EXPECT_EQ(shown(tree), lib + "{" + folders + "}");
    EXPECT_EQ(lastTwin, column(tree, {lib, "Variables", "int twin"}, "File"));

    // With the defaults the items stand under the directory row.
    setOption("ShowClassesFolder", false);
    setOption("ShowFunctionsFolder", false);
    setOption("ShowVariablesFolder", false);
    Document* plain = fileTree({lib});
    openAll(plain, 1);
    const std::string items = shown(plain);
    for (const char* item : {"Pair", "apply()", "int twin"})
        EXPECT_NE(items.find(item), std::string::npos) << items;
    EXPECT_EQ(items.find("Deep"), std::string::npos) << items;
}

// Function and method rows carry the mark of a breakpoint on their
// function, as the simulation of the root row lists them.
TEST_F(CodeTreeRowsTest, BreakpointMarksFromTheSimulationAbove) {
    Document* simulation = makeSimulation("");
    Document* tree = fileTree({header, source}, simulation);
    openAll(tree, 3);
    NodeObject* step = object(tree, {source, "_Z4stepv"});
    NodeObject* size = object(tree, {header, "5Model", "Methods", "_ZN5Model4sizeEv"});
    NodeObject* place = object(tree, {header, "5Model", "Methods", "_ZN5Model5placeEv"});
    ASSERT_TRUE(step != nullptr && size != nullptr && place != nullptr);
    struct Case {
        std::string list;
        const char* step;
        const char* size;
    };
    const std::vector<Case> cases{
        {"", "method", "method"},
        {breakpointRecord("_Z4stepv", "1"), "0breakpoint_small method", "method"},
        {breakpointRecord("_Z4stepv", "0") + " " + breakpointRecord("_ZN5Model4sizeEv", "yes"),
         "0disabled_breakpoint method", "0breakpoint_small method"},
        // An enabled flag that is no boolean reads as disabled.
        {breakpointRecord("_ZN5Model4sizeEv", "maybe"), "method", "0disabled_breakpoint method"},
        {breakpointRecord("_Z5otherv", "1"), "method", "method"},
    };
    for (const Case& c : cases) {
        setList(simulation, _jyx_telva_v2::simulation::Interfaces::FunctionBreakpointList,
                c.list.c_str());
        EXPECT_EQ(c.step, icons(step)) << c.list;
        EXPECT_EQ(c.size, icons(size)) << c.list;
    }
    setList(simulation, _jyx_telva_v2::simulation::Interfaces::FunctionBreakpointList,
            breakpointRecord("_ZN5Model5placeEv", "1").c_str());
    EXPECT_EQ("0breakpoint_small virtual_method", icons(place));

    // Without a simulation above, no mark.
    Document* alone = fileTree({source});
    openAll(alone, 1);
    NodeObject* unmarked = object(alone, {source, "_Z4stepv"});
    setList(simulation, _jyx_telva_v2::simulation::Interfaces::FunctionBreakpointList,
            breakpointRecord("_Z4stepv", "1").c_str());
    EXPECT_EQ("method", icons(unmarked));
}

// Rows outlive their database: once it is gone they answer empty, and the
// rebuilt tree shows the files without code.
TEST_F(CodeTreeRowsTest, RowsOutliveTheirDatabase) {
    Document* tree = fileTree({header, source});
    openAll(tree, 3);
    ObjRef<NodeObject> step(object(tree, {source, "_Z4stepv"}));
    ObjRef<NodeObject> model(object(tree, {header, "5Model"}));
    ObjRef<NodeObject> methods(object(tree, {header, "5Model", "Methods"}));
    ASSERT_TRUE(step != nullptr && model != nullptr && methods != nullptr);

    b.reset();
    _jyx_telva_object::Finalizer::run();
    EXPECT_TRUE(step->getName().isNull());
    EXPECT_TRUE(step->getLabel().isNull());
    EXPECT_FALSE(step->hasChildren());
    EXPECT_EQ("method", icons(step));
    EXPECT_TRUE(model->getName().isNull());
    EXPECT_FALSE(model->hasChildren());
    EXPECT_FALSE(methods->hasChildren());
    step->updateView();
    model->updateView();

    update(tree, "");
    EXPECT_EQ(shown(tree), header + " " + source);
    EXPECT_FALSE(object(tree, {source})->hasChildren());
}

// Made again with nothing changed, the tree finds every row again under its
// name and keeps its entry: the same rows, the same entries.
TEST_F(CodeTreeRowsTest, AnUpdateKeepsEveryEntry) {
    Document* tree = fileTree({header, source});
    openAll(tree, 4);
    auto entries = [&]() {
        std::vector<std::string> found;
        std::vector<std::pair<std::string, Blt_TreeNode>> pending{{"", at(tree, {}).node}};
        while (!pending.empty()) {
            auto [path, node] = pending.back();
            pending.pop_back();
            for (Blt_TreeNode child = Blt_TreeFirstChild(node); child != nullptr;
                 child = Blt_TreeNextSibling(child)) {
                std::string name = path + "/" + Blt_TreeNodeLabel(child);
                found.push_back(name + "#" + std::to_string(Blt_TreeNodeId(child)));
                pending.push_back({name, child});
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<std::string> before = entries();
    const std::string shownBefore = shown(tree);
    ASSERT_GT(before.size(), 40u);
    ObjRef<NodeObject> oldRow(object(tree, {header, "5Model", "Methods", "_ZN5Model4sizeEv"}));
    update(tree, "");
    // New rows, in the old entries.
    EXPECT_NE(oldRow.operator->(), object(tree, {header, "5Model", "Methods", "_ZN5Model4sizeEv"}));
    EXPECT_EQ(before, entries());
    EXPECT_EQ(shownBefore, shown(tree));
}

}  // namespace
}  // namespace code_test
