// The filtering document's builder (see FilteringBuilder.h).
#include "ui/filtering/FilteringBuilder.h"

#include <iterator>

#include "document/Document.h"
#include "document/tcl/StandardCommands.h"
#include "ui/filtering/DesignOptions.h"
#include "ui/filtering/FilteringInterfaces.h"
#include "ui/filtering/ProjectListLinks.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace filtering {

using _jyx_telva_document::Document;
using _jyx_telva_document::tcl::ReadDocumentCommand;
using _jyx_telva_tcl::utl::TclObject;

namespace impl {

// The same identifier type serves the options of Interfaces and of DesignOptions, so one row
// structure fits all three tables below.
typedef _jyx_telva_object::ModelID<Interfaces::BooleanVariableModel> OptionID;

// One kind of row: its item option and its folder option with their
// defaults.
struct FilteringOptionPair {
    // A pointer, not a copy: the row refers to the static identifier itself, which
    // createOwnVariables dereferences when it makes the variable.
    const OptionID* item;
    // The Tcl name of the variable. It is typed by hand next to the identifier, so nothing checks
    // that the two agree; the same spelling must also stand in kFilteringDataList for the option
    // to be saved.
    const char* itemName;
    bool itemDefault;
    const OptionID* folder;
    const char* folderName;
    // Independent of itemDefault: true and false here mean that the items are shown but stand
    // without their folder row.
    bool folderDefault;
};

// One-letter aliases that keep each table row on a single line.
typedef Interfaces F;
typedef DesignOptions D;

// clang-format off
const FilteringOptionPair kLibraryOptionPairs[] = {
    {&F::LibraryViewShowHeaderFiles,         "LibraryViewShowHeaderFiles",         true, &F::LibraryViewShowHeaderFilesFolder,         "LibraryViewShowHeaderFilesFolder",         true},
    {&F::LibraryViewShowSourceFiles,         "LibraryViewShowSourceFiles",         true, &F::LibraryViewShowSourceFilesFolder,         "LibraryViewShowSourceFilesFolder",         true},
    {&F::LibraryViewShowDocumentationFiles,  "LibraryViewShowDocumentationFiles",  true, &F::LibraryViewShowDocumentationFilesFolder,  "LibraryViewShowDocumentationFilesFolder",  true},
    {&F::LibraryViewShowModels,              "LibraryViewShowModels",              true, &F::LibraryViewShowModelsFolder,              "LibraryViewShowModelsFolder",              false},
    {&F::LibraryViewShowModelInterfaces,     "LibraryViewShowModelInterfaces",     true, &F::LibraryViewShowModelInterfacesFolder,     "LibraryViewShowModelInterfacesFolder",     false},
    {&F::LibraryViewShowSchematics,          "LibraryViewShowSchematics",          true, &F::LibraryViewShowSchematicsFolder,          "LibraryViewShowSchematicsFolder",          false},
    {&F::ModelViewShowHeaderFiles,           "ModelViewShowHeaderFiles",           true, &F::ModelViewShowHeaderFilesFolder,           "ModelViewShowHeaderFilesFolder",           true},
    {&F::ModelViewShowSourceFiles,           "ModelViewShowSourceFiles",           true, &F::ModelViewShowSourceFilesFolder,           "ModelViewShowSourceFilesFolder",           true},
    {&F::ModelViewShowDocumentationFiles,    "ModelViewShowDocumentationFiles",    true, &F::ModelViewShowDocumentationFilesFolder,    "ModelViewShowDocumentationFilesFolder",    true},
    {&F::ModelViewShowPorts,                 "ModelViewShowPorts",                 true, &F::ModelViewShowPortsFolder,                 "ModelViewShowPortsFolder",                 false},
    {&F::ModelViewShowSymbols,               "ModelViewShowSymbols",               true, &F::ModelViewShowSymbolsFolder,               "ModelViewShowSymbolsFolder",               false},
    {&F::ModelViewShowLearning,              "ModelViewShowLearning",              true, &F::ModelViewShowLearningFolder,              "ModelViewShowLearningFolder",              true},
    {&F::ModelViewShowSimulationDirectories, "ModelViewShowSimulationDirectories", true, &F::ModelViewShowSimulationDirectoriesFolder, "ModelViewShowSimulationDirectoriesFolder", true},
    {&F::ModelViewShowRTLPower,              "ModelViewShowRTLPower",              true, &F::ModelViewShowRTLPowerFolder,              "ModelViewShowRTLPowerFolder",              true},
};

// The row order is the order in which the variables are made. It is not quite that of
// DesignOptions::getOptionPairs: here ShowAttributes comes before ShowEvents, there after it.
// Match rows of the two tables by identifier or name, not by index.
const FilteringOptionPair kDesignOptionPairs[] = {
    {&D::ShowPortsAndExports,       "ShowPortsAndExports",       true, &D::ShowPortsAndExportsFolder,       "ShowPortsAndExportsFolder",       true},
    {&D::ShowTLMSockets,            "ShowTLMSockets",            true, &D::ShowTLMSocketsFolder,            "ShowTLMSocketsFolder",            true},
    {&D::ShowModules,               "ShowModules",               true, &D::ShowModulesFolder,               "ShowModulesFolder",               false},
    {&D::ShowChannels,              "ShowChannels",              true, &D::ShowChannelsFolder,              "ShowChannelsFolder",              true},
    {&D::ShowProcesses,             "ShowProcesses",             true, &D::ShowProcessesFolder,             "ShowProcessesFolder",             true},
    {&D::ShowAttributes,            "ShowAttributes",            true, &D::ShowAttributesFolder,            "ShowAttributesFolder",            true},
    {&D::ShowEvents,                "ShowEvents",                true, &D::ShowEventsFolder,                "ShowEventsFolder",                true},
    {&D::ShowMbRegisters,           "ShowMbRegisters",           true, &D::ShowMbRegistersFolder,           "ShowMbRegistersFolder",           true},
    {&D::DesignShowGlobalVariables, "DesignShowGlobalVariables", true, &D::DesignShowGlobalVariablesFolder, "DesignShowGlobalVariablesFolder", true},
    {&D::DesignShowBaseClasses,     "DesignShowBaseClasses",     true, &D::DesignShowBaseClassesFolder,     "DesignShowBaseClassesFolder",     true},
    {&D::DesignShowFields,          "DesignShowFields",          true, &D::DesignShowFieldsFolder,          "DesignShowFieldsFolder",          true},
    {&D::DesignShowMethods,         "DesignShowMethods",         true, &D::DesignShowMethodsFolder,         "DesignShowMethodsFolder",         true},
    {&D::DesignShowDerefs,          "DesignShowDerefs",          true, &D::DesignShowDerefsFolder,          "DesignShowDerefsFolder",          false},
    {&D::DesignShowIndexes,         "DesignShowIndexes",         true, &D::DesignShowIndexesFolder,         "DesignShowIndexesFolder",         false},
};

// ShowReturnType is the one item option in the three tables that starts off. Classes, functions
// and variables start with the item on and the folder off, which the folder rule of DetailsFilter
// turns into NODE_HIDDEN for the folder row: its children take its place.
const FilteringOptionPair kCodeOptionPairs[] = {
    {&F::ShowBaseClasses, "ShowBaseClasses", true,  &F::ShowBaseClassesFolder, "ShowBaseClassesFolder", true},
    {&F::ShowFields,      "ShowFields",      true,  &F::ShowFieldsFolder,      "ShowFieldsFolder",      true},
    {&F::ShowMethods,     "ShowMethods",     true,  &F::ShowMethodsFolder,     "ShowMethodsFolder",     true},
    {&F::ShowReturnType,  "ShowReturnType",  false, &F::ShowReturnTypeFolder,  "ShowReturnTypeFolder",  false},
    {&F::ShowClasses,     "ShowClasses",     true,  &F::ShowClassesFolder,     "ShowClassesFolder",     false},
    {&F::ShowFunctions,   "ShowFunctions",   true,  &F::ShowFunctionsFolder,   "ShowFunctionsFolder",   false},
    {&F::ShowVariables,   "ShowVariables",   true,  &F::ShowVariablesFolder,   "ShowVariablesFolder",   false},
};

// The variables the document saves, in the order they are written.
const char* const kFilteringDataList[] = {
    "ShowFullPath", "ShowCodeFiles", "VisibleProjectsNames",
    "ShowPortsAndExports", "ShowTLMSockets", "ShowModules", "ShowChannels", "ShowProcesses",
    "ShowEvents", "ShowAttributes", "ShowMbRegisters",
    "DesignShowGlobalVariables", "DesignShowBaseClasses", "DesignShowFields", "DesignShowMethods",
    "DesignShowDerefs", "DesignShowIndexes",
    "ShowPortsAndExportsFolder", "ShowTLMSocketsFolder", "ShowModulesFolder", "ShowChannelsFolder",
    "ShowProcessesFolder", "ShowEventsFolder", "ShowAttributesFolder", "ShowMbRegistersFolder",
    "DesignShowGlobalVariablesFolder", "DesignShowBaseClassesFolder", "DesignShowFieldsFolder",
    "DesignShowMethodsFolder", "DesignShowDerefsFolder", "DesignShowIndexesFolder",
    "ShowClasses", "ShowFunctions", "ShowVariables", "ShowBaseClasses", "ShowFields", "ShowMethods",
    "ShowReturnType",
    "ShowClassesFolder", "ShowFunctionsFolder", "ShowVariablesFolder", "ShowBaseClassesFolder",
    "ShowFieldsFolder", "ShowMethodsFolder", "ShowReturnTypeFolder",
    "LibraryViewShowHeaderFiles", "LibraryViewShowSourceFiles", "LibraryViewShowDocumentationFiles",
    "ModelViewShowHeaderFiles", "ModelViewShowSourceFiles", "ModelViewShowDocumentationFiles",
    "ModelViewShowHeaderFilesFolder", "ModelViewShowSourceFilesFolder",
    "ModelViewShowDocumentationFilesFolder",
    "LibraryViewShowModels", "LibraryViewShowModelInterfaces", "LibraryViewShowSchematics",
    "ModelViewShowPorts", "ModelViewShowSymbols", "ModelViewShowLearning",
    "ModelViewShowSimulationDirectories", "ModelViewShowRTLPower",
    "ModelViewShowPortsFolder", "ModelViewShowSymbolsFolder", "ModelViewShowLearningFolder",
    "ModelViewShowSimulationDirectoriesFolder", "ModelViewShowRTLPowerFolder",
    "LibraryViewShowHeaderFilesFolder", "LibraryViewShowSourceFilesFolder",
    "LibraryViewShowDocumentationFilesFolder", "LibraryViewShowModelsFolder",
    "LibraryViewShowModelInterfacesFolder", "LibraryViewShowSchematicsFolder",
};
// clang-format on

static_assert(sizeof(kFilteringDataList) / sizeof(kFilteringDataList[0]) == 73,
              "the filtering document saves 73 variables");

}  // namespace impl

// The workspace is made during construction, before doBuild runs. Virtual calls made at this point
// reach no further than this class, so a derived builder's overrides take no part in this step.
FilteringBuilderBase::FilteringBuilderBase(Document* document) : DocumentBuilder(document) {
    buildDocumentWorkspace();
}

// The exception specification has to agree with the declaration in the header. It lets an
// exception raised while the builder is torn down reach the code that owns the builder.
FilteringBuilderBase::~FilteringBuilderBase() noexcept(false) {}

// Uses this base class directly, so setVariablesValue changes nothing and the table defaults
// stand. A tree that wants other values builds its document with its own derived builder instead.
Document* FilteringBuilderBase::createDefaultDocument(Document* parent) {
    Document* document = Document::recordDocumentCreation(
        new Document(Interfaces::DocumentTypeFiltering, "DocumentTypeFiltering"));
    // Holds a reference across the build, so that references taken and dropped by the build steps
    // are not the last ones. It ends with this function, which hands back a plain pointer: the
    // caller has to take its own reference.
    _jyx_telva_object::ObjRef<Document> keep(document);
    // The builder is a temporary that is destroyed at the end of this statement, so its teardown
    // is over before the document is returned.
    FilteringBuilderBase(document).doBuild(parent);
    return document;
}

// Makes the variables in a fixed order, after those of the base class. The values set here are
// starting values: setVariablesValue can still change them, since it runs from postBuild.
void FilteringBuilderBase::createOwnVariables() {
    DocumentBuilder::createOwnVariables();
    Document* document = getDocument();
    // The builder holds its document weakly, so it may be gone by now. Then the step ends with
    // only the base class's work done; the document is also needed further down for its
    // identifier.
    if (document == nullptr) return;
    addTclBooleanVariable(Interfaces::ShowFullPath, "ShowFullPath", false);
    // Takes the values of the projects map, not its keys, and sorts them, so the lists do not
    // depend on the map's own order.
    TclObject names = Interfaces::getProjectsNamesMap().getValueList().sort();
    // A null result is replaced by an empty list, so both variables below start as proper lists
    // even when there are no projects.
    if (names.isNull()) names.makeEmptyList();
    addTclListVariable(Interfaces::AllProjectsNames, "AllProjectsNames", names);
    // Starts with the same names as AllProjectsNames, so every project known at this moment is
    // visible at first under the project rule of DetailsFilter.
    addTclListVariable(Interfaces::VisibleProjectsNames, "VisibleProjectsNames", names);
    addTclBooleanVariable(Interfaces::ShowCodeFiles, "ShowCodeFiles", false);
    // Makes one table's variables in two passes, all items and then all folders, rather than pair
    // by pair. For the code table this gives ShowBaseClasses to ShowVariables, then
    // ShowBaseClassesFolder to ShowVariablesFolder.
    auto addPairs = [this](const impl::FilteringOptionPair* pairs, size_t count) {
        for (size_t i = 0; i < count; ++i)
            addTclBooleanVariable(*pairs[i].item, pairs[i].itemName, pairs[i].itemDefault);
        for (size_t i = 0; i < count; ++i)
            addTclBooleanVariable(*pairs[i].folder, pairs[i].folderName, pairs[i].folderDefault);
    };
    // The three calls make 28, 28 and 14 variables, 70 in all. With ShowFullPath, ShowCodeFiles
    // and VisibleProjectsNames these are the 73 names of kFilteringDataList, so a new pair in a
    // table adds two names to that list and raises the number in its assertion by two.
    addPairs(impl::kLibraryOptionPairs, std::size(impl::kLibraryOptionPairs));
    addPairs(impl::kDesignOptionPairs, std::size(impl::kDesignOptionPairs));
    addPairs(impl::kCodeOptionPairs, std::size(impl::kCodeOptionPairs));
    // Starts true on each new document and is left out of kFilteringDataList, so the state is not
    // carried over through a saved file.
    addTclBooleanVariable(Interfaces::IsLoading, "IsLoading", true);
    // The tag under which the options stand in the file. It is a fixed string that happens to
    // equal an option's name; reading has to use the same tag as saving, so changing it would
    // leave the options in existing files unfound.
    addTclStringVariable(Interfaces::SubDocumentForSaveTag, "SubDocumentForSaveTag",
                         "ShowFullPath");
    // The document names itself as the sub-document to save, which is why this step needs a live
    // document.
    addTclIntegerVariable(Interfaces::SubDocumentForSaveID, "SubDocumentForSaveID",
                          document->getID());
    addTclIntegerVariable(Interfaces::SaveOnlySubDocument, "SaveOnlySubDocument", 1);
    // Read once, at build time, from the main document and not from the parent the filtering
    // document is built under.
    _jyx_telva_utl::String file =
        Interfaces::getStringFromModel(Document::getMainDocument(), Interfaces::DocumentFile);
    // A null string is turned into an empty one here, so the variable exists with a usable value
    // even when the main document has no file.
    addTclStringVariable(Interfaces::DocumentFile, "DocumentFile",
                         file.isNull() ? "" : file.c_str());
}

// Publishes kFilteringDataList as a Tcl list, keeping its order, which is the order of writing.
// The assertion beside that array checks only the number of names: a misspelt name still compiles,
// so compare each new one with the name in its option table.
void FilteringBuilderBase::createConstants() {
    DocumentBuilder::createConstants();
    TclObject names;
    // Made an empty list first, so that each << below appends one element to a list.
    names.makeEmptyList();
    for (const char* name : impl::kFilteringDataList) names << name;
    addTclListVariable(Interfaces::DataList, "DataList", names);
}

void FilteringBuilderBase::createCommands() {
    DocumentBuilder::createCommands();
    // Registers the command's shared singleton rather than a new object, so the command keeps
    // nothing that belongs to one filtering document.
    addTclCommand(ReadDocumentCommand::singleton(), ReadDocumentCommand::ID, "ReadDocumentCommand");
}

// createOwnVariables fills the project lists only once; these links are what keeps them current
// afterwards. If the document is already gone, no link is made.
void FilteringBuilderBase::createLinks() {
    DocumentBuilder::createLinks();
    if (Document* document = getDocument()) {
        // The pointers are not kept here: each link is given the document in its constructor, and
        // the builder does not refer to it again.
        new UpdateVisibleProjectsListLink(document);
        new UpdateAllProjectsListLink(document);
    }
}

// Unlike the create steps, this does not call the base class's version. By now the variables
// exist, so an override of setVariablesValue can set them by identifier.
void FilteringBuilderBase::postBuild() { setVariablesValue(); }

// Deliberately empty and not pure, so that createDefaultDocument can use this class as it is. An
// override changes values only; variables belong in createOwnVariables.
void FilteringBuilderBase::setVariablesValue() {}

}  // namespace filtering
}  // namespace ui
}  // namespace _jyx_telva_v2
