// The filtering document: its options and their defaults, the names it
// saves, a derived builder's values, and reading the options from a file
// through the script library.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "document/DocumentManager.h"
#include "document/tcl/StandardCommands.h"
#include "document/tcl/VariableModels.h"
#include "support/TempDir.h"
#include "ui/design/DesignInterfaces.h"
#include "ui/filtering/FilteringTestSupport.h"

namespace filtering_test {
namespace {

using _jyx_telva_document::DocumentManager;
using _jyx_telva_document::tcl::BasicModel;
using _jyx_telva_document::tcl::ReadDocumentCommand;

// The value of the variable `name` of the document; "<none>" when the
// document has no model of that name.
std::string value(Document* document, const char* name) {
    // Receives the document in which the model was found. The lookup can answer with a model of
    // another document, so the result counts only when this equals the document asked.
    const Document* where = nullptr;
    auto* model = dynamic_cast<BasicModel*>(document->getModel(name, &where));
    if (model == nullptr || where != document) return "<none>";
    TclObject current = model->getValue();
    return current.isNull() ? "<null>" : current.getString();
}

// The names of the document's own models.
std::set<std::string> ownModelNames(Document* document) {
    // The lookup pushes each known name here one at a time. The set absorbs the repeated names,
    // and the ownership check in push drops names whose model is found in another document.
    struct Names : _jyx_telva_utl::OutIterator<String> {
        Document* document;
        std::set<std::string> names;
        void push(String name) override {
            const Document* where = nullptr;
            if (document->getModel(name, &where) != nullptr && where == document)
                names.insert(name.c_str());
        }
    } names;
    // Must be set before the names are requested, since push looks each one up through this
    // pointer.
    names.document = document;
    document->getKnownInterfaceNames_WithRepetitions(names);
    return names.names;
}

// The options whose default is 0; every other option is 1.
const std::set<std::string>& optionsOffByDefault() {
    // Built on the first call and shared afterwards, which also keeps the returned reference
    // valid.
    static const std::set<std::string> names = {
        "ShowFullPath",
        "ShowCodeFiles",
        "ShowModulesFolder",
        "DesignShowDerefsFolder",
        "DesignShowIndexesFolder",
        "ShowReturnType",
        "ShowReturnTypeFolder",
        "ShowClassesFolder",
        "ShowFunctionsFolder",
        "ShowVariablesFolder",
        "LibraryViewShowModelsFolder",
        "LibraryViewShowModelInterfacesFolder",
        "LibraryViewShowSchematicsFolder",
        "ModelViewShowPortsFolder",
        "ModelViewShowSymbolsFolder",
    };
    return names;
}

TEST_F(FilteringTest, DefaultsAndSavedNames) {
    // Added as b, then a, while the lists below are expected as "a b": the check would fail if the
    // names merely kept the order of loading.
    addProject("/p/b.v2p", "b");
    addProject("/p/a.v2p", "a");
    // Set on the main document before the filtering document is built, which is expected to show
    // the same path as its own DocumentFile.
    Interfaces::setStringToModel(main, Interfaces::DocumentFile, "/w/session.doc");
    Document* filtering = makeFiltering();

    TclObject saved = Interfaces::getListFromModel(filtering, Interfaces::DataList);
    // An assertion that stops the test, because the element at index 72 is read below and exists
    // only with 73 entries.
    ASSERT_EQ(saved.getElementCount(), 73);
    std::set<std::string> savedNames;
    for (int i = 0; i < saved.getElementCount(); ++i)
        savedNames.insert(saved.getElement(i).getString());
    // A set drops duplicates, so it matches the list's count only if every saved name is
    // different.
    EXPECT_EQ(savedNames.size(), 73u) << "a name saved twice";
    EXPECT_EQ(saved.lrange(0, 2).getString(),
              std::string("ShowFullPath ShowCodeFiles VisibleProjectsNames"));
    EXPECT_EQ(saved.getElement(72).getString(), std::string("LibraryViewShowSchematicsFolder"));

    // Every own variable is saved except these.
    std::set<std::string> kept = ownModelNames(filtering);
    // erase returns 1 only if the name was present, so this also proves that each unsaved variable
    // exists. What remains must equal the saved names exactly, with none missing on either side.
    for (const char* unsaved :
         {"AllProjectsNames", "IsLoading", "SubDocumentForSaveTag", "SubDocumentForSaveID",
          "SaveOnlySubDocument", "DocumentFile", "DataList", "DocumentStdout", "DocumentStderr",
          "LastCommandResult", "DocumentBuilt"}) {
        EXPECT_EQ(kept.erase(unsaved), 1u) << unsaved;
    }
    EXPECT_EQ(kept, savedNames);

    for (const std::string& name : savedNames) {
        // Holds a list of project names, not a 0 or 1 flag, so it is checked separately below.
        if (name == "VisibleProjectsNames") continue;
        // count is 1 for a name in the set and 0 otherwise: ShowFullPath is expected as "0",
        // ShowModules as "1".
        EXPECT_EQ(value(filtering, name.c_str()), optionsOffByDefault().count(name) ? "0" : "1")
            << name;
    }
    EXPECT_EQ(value(filtering, "AllProjectsNames"), "a b");
    EXPECT_EQ(value(filtering, "VisibleProjectsNames"), "a b");
    EXPECT_EQ(value(filtering, "IsLoading"), "1");
    EXPECT_EQ(value(filtering, "SubDocumentForSaveTag"), "ShowFullPath");
    EXPECT_EQ(value(filtering, "SubDocumentForSaveID"), std::to_string(filtering->getID()));
    EXPECT_EQ(value(filtering, "SaveOnlySubDocument"), "1");
    EXPECT_EQ(value(filtering, "DocumentFile"), "/w/session.doc");
    EXPECT_EQ(filtering->getType().getID(), Interfaces::DocumentTypeFiltering.getID());
    // The design options are the design tree's identifiers.
    EXPECT_EQ(filtering->getModel("ShowModules"),
              filtering->getModel(_jyx_telva_v2::ui::design::Interfaces::ShowModules));
}

// A tree's builder sets its own values last, over the defaults.
class OnlyModulesBuilder : public FilteringBuilderBase {
  public:
    using FilteringBuilderBase::FilteringBuilderBase;

  protected:
    // Both values are the reverse of the defaults, 1 to 0 for ShowProcesses and 0 to 1 for
    // ShowReturnType, so a default applied after this step would show up in the test.
    void setVariablesValue() override {
        Document* document = getDocument();
        Interfaces::setBooleanToModel(document,
                                      _jyx_telva_v2::ui::design::Interfaces::ShowProcesses, false);
        Interfaces::setBooleanToModel(document, Interfaces::ShowReturnType, true);
    }
};

TEST_F(FilteringTest, ADerivedBuilderSetsItsValuesLast) {
    // The document is made by hand because makeFiltering would build it with the base builder
    // instead of the derived one.
    Document* filtering = makeDocument(Interfaces::DocumentTypeFiltering, "DocumentTypeFiltering");
    OnlyModulesBuilder(filtering).doBuild(main);
    EXPECT_EQ(value(filtering, "ShowProcesses"), "0");
    EXPECT_EQ(value(filtering, "ShowReturnType"), "1");
    // Not touched by the derived builder, so the default must survive.
    EXPECT_EQ(value(filtering, "ShowModules"), "1");
    EXPECT_EQ(value(filtering, "DocumentBuilt"), "1");
}

// The options are read from the document's file as the sub-document
// tagged "ShowFullPath": untagged entries belong to the file's own
// document and are left alone.
TEST_F(FilteringTest, ReadDocumentCommandReadsTheTaggedOptions) {
    testsupport::TempDir dir;
    std::string file = dir.path("session.doc");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the command reads it.
    std::ofstream(file) << run("set ::Document::fileHeader") << "\n"
                        << "{ShowFullPath ShowModules} 0\n"
                        << "{ShowFullPath VisibleProjectsNames} {x y}\n"
                        << "{ShowFullPath ShowFullPath} 1\n"
                        << "ShowEvents 0\n";
    Interfaces::setStringToModel(main, Interfaces::DocumentFile, file.c_str());
    Document* filtering = makeFiltering();
    ASSERT_NE(filtering->getCommand(ReadDocumentCommand::ID), nullptr);
    EXPECT_TRUE(DocumentManager::runCommand(filtering, ReadDocumentCommand::ID));
    EXPECT_EQ(value(filtering, "ShowModules"), "0");
    // No project is added in this test, so these names can come only from the file.
    EXPECT_EQ(value(filtering, "VisibleProjectsNames"), "x y");
    EXPECT_EQ(value(filtering, "ShowFullPath"), "1");
    // The untagged entry says 0, so a 1 here shows that it was passed over.
    EXPECT_EQ(value(filtering, "ShowEvents"), "1");
}

}  // namespace
}  // namespace filtering_test
