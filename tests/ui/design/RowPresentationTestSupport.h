// The fixture of the design-row presentation and watch tests: the project
// model's main document with a workspace, a simulation document (no
// debugger) whose design is read from description text and typed by a types
// database made in memory, and a tree document whose root row shows the rows
// a test puts under it, so that rows have tree entries (columns, tooltips,
// relevance) without a widget.
#ifndef TESTS_UI_DESIGN_ROWPRESENTATIONTESTSUPPORT_H
#define TESTS_UI_DESIGN_ROWPRESENTATIONTESTSUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/Document.h"
#include "dynamic_tree/DynamicTreeBuilder.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/NodeObject.h"
#include "object/Finalizer.h"
#include "project/ProjectModelSupport.h"
#include "simulation/CurrentProcessModel.h"
#include "simulation/Interfaces.h"
#include "simulation/SimulationDocumentBuilder.h"
#include "simulation/SimulationSession.h"
#include "simulation/WatcherModel.h"
#include "systemc/DesignNodeHandle.h"
#include "systemc/Introspection.h"
#include "systemc/IntrospectionLoader.h"
#include "systemc/NamespaceTestSupport.h"
#include "types/SetCurrentTypesData.h"
#include "types/build/TypesBuilder.h"
#include "ui/design/HandleNodeObject.h"

extern "C" int Blt_Init(Tcl_Interp* interp);

namespace design_row_test {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_v2::simulation::SimulationSession;
using _jyx_telva_v2::systemc::Handle;
using _jyx_telva_v2::types::build::Type;
using _jyx_telva_v2::types::build::TypesBuilder;
using _jyx_telva_v2::ui::design::HandleNodeObject;

inline std::string text(const String& value) {
    return value.isNull() ? std::string("<null>") : std::string(value.c_str());
}
inline std::string text(const TclObject& value) {
    return value.isNull() ? std::string("<null>") : std::string(value.getString());
}

// The root row of the test trees: its children are the rows the test gave
// it, in order, each made a row of the tree when the root is first filled.
// From then on the tree holds them (a row holds its logical parent, so the
// root holding them too would be a cycle).
class HostRow : public _jyx_telva_tcl::dynamic_tree::DefaultNodeObject {
  public:
    String getName() override { return String("rows"); }
    bool makeChildren(bool onlyCheck) override {
        if (onlyCheck) return !rows.empty();
        for (const ObjRef<NodeObject>& row : rows) childNode(row);
        rows.clear();
        return false;
    }
    std::vector<ObjRef<NodeObject>> rows;
};

// A current-process model that answers what the test sets.
class FixedCurrentProcess : public _jyx_telva_v2::simulation::CurrentProcessModelInterface {
  public:
    String getLogicalCurrentProcessHierarchicalPath() const override { return actual; }
    String getActualCurrentProcessHierarchicalPath() const override { return actual; }
    String actual;
};

inline _jyx_telva_object::InterfaceID& testTreeType() {
    static _jyx_telva_object::InterfaceID type;
    return type;
}

class RowTreeBuilder : public _jyx_telva_tcl::dynamic_tree::DynamicTreeBuilder {
  public:
    RowTreeBuilder(Document* document, HostRow* root) : DynamicTreeBuilder(document), root(root) {
        buildDocumentWorkspace();
    }

  protected:
    void createOwnVariables() override {
        DynamicTreeBuilder::createOwnVariables();
        createTree(root);
    }

  private:
    HostRow* root;
};

class DesignRowTest : public project_test::ProjectModelTest {
  protected:
    void SetUp() override {
        project_test::ProjectModelTest::SetUp();
        run(("package require Tclx 8.4\nsource {" + project_test::sourceDir() +
             "/v2home/tcl/Basics/init.tcl}")
                .c_str());
        ASSERT_EQ(Blt_Init(interp), TCL_OK) << Tcl_GetStringResult(interp);
        types.reset(new TypesBuilder);
        types->objectFile("/build/a.out");
        types->builtin(Type::kInt, "i", 4);
        bind.reset(new _jyx_telva_v2::types::SetCurrentTypesData(types->data()));
    }

    void TearDown() override {
        hosts.clear();
        trees.clear();
        discharge();
        introspection = nullptr;
        documents.clear();
        _jyx_telva_object::Finalizer::run();
        _jyx_telva_object::Finalizer::run();
        project_test::ProjectModelTest::TearDown();
        bind.reset();
        types.reset();
    }

    // A simulation document (no debugger) with the design `description`
    // loaded and typed by `types`; its introspection in `introspection`.
    // `elaborated`: the run has passed its post-elaboration step.
    Document* simulation(const std::string& description, bool elaborated = true) {
        const std::string directory = dir.path("run" + std::to_string(documents.size() + 1));
        run(("file mkdir {" + directory + "}").c_str());
        _jyx_telva_v2::simulation::SimulationDocumentSettings settings;
        settings.directory = String(directory.c_str());
        settings.debuggerTimeout = 120000;  // only ends a companion that never connects
        Document* document = _jyx_telva_v2::simulation::createSimulationDocument(main, settings);
        EXPECT_NE(document, nullptr);
        if (document == nullptr) return nullptr;
        documents.emplace_back(document);
        const std::string file = dir.path("design" + std::to_string(documents.size()) + ".dgn");
        ObjRef<_jyx_telva_v2::design::DesignMemory> memory =
            systemc_test::fromDescription(description);
        memory->write(file.c_str());
        auto* holder = dynamic_cast<_jyx_telva_v2::systemc::IntrospectionHolder*>(
            document->getModel(_jyx_telva_v2::systemc::IntrospectionHolder::ID));
        EXPECT_NE(holder, nullptr);
        if (holder == nullptr) return document;
        holder->setDesignFile(String(file.c_str()));
        introspection = holder->getIntrospection();
        EXPECT_NE(introspection, nullptr);
        if (introspection == nullptr) return document;
        introspection->getDesignMemory()->setTypesData(types->data());
        if (elaborated) session(document)->markElaborated();
        return document;
    }

    static SimulationSession* session(Document* document) {
        return SimulationSession::getSimulationSession(document);
    }

    // The design node at a SystemC path (must exist).
    const _jyx_telva_v2::systemc::DesignNodeHandle* node(const char* path) {
        const auto* found = introspection == nullptr
                                ? nullptr
                                : introspection->getDesignNodeBySystemCPath(String(path));
        EXPECT_NE(found, nullptr) << path;
        return found;
    }

    // A tree document whose root row shows `rows` as its children, filled.
    // The rows then have tree entries.
    Document* showRows(const std::vector<NodeObject*>& rows) {
        auto* host = new HostRow;
        hosts.emplace_back(host);
        for (NodeObject* row : rows) host->rows.emplace_back(row);
        Document* document =
            Document::recordDocumentCreation(new Document(testTreeType(), "DesignRowTest"));
        trees.emplace_back(document);
        RowTreeBuilder builder(document, host);
        builder.doBuild(nullptr);
        _jyx_telva_tcl::dynamic_tree::Node root(document);
        root.createChildren(root.getNodeObject());
        return document;
    }

    // A row for `handle` of `document`, shown in a tree of its own.
    HandleNodeObject* shownRow(Document* document, const Handle* handle) {
        auto* row = new HandleNodeObject(document, handle);
        showRows({row});
        return row;
    }

    // The row's open icons as a Tcl list text.
    static std::string icons(NodeObject* row) { return text(row->getIcon().getOpenIcons()); }
    static std::string column(NodeObject* row, const char* key) {
        return text(row->getNodeData(key));
    }

    std::unique_ptr<TypesBuilder> types;
    std::unique_ptr<_jyx_telva_v2::types::SetCurrentTypesData> bind;
    ObjRef<_jyx_telva_v2::systemc::Introspection> introspection;
    std::vector<ObjRef<Document>> documents;
    std::vector<ObjRef<Document>> trees;
    std::vector<ObjRef<HostRow>> hosts;
};

}  // namespace design_row_test

#endif  // TESTS_UI_DESIGN_ROWPRESENTATIONTESTSUPPORT_H
