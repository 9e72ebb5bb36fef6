// The application builder base (see BaseDocumentBuilder.h).
#include "document/ui/BaseDocumentBuilder.h"

#include "document/DocumentManager.h"
#include "document/tcl/StandardCommands.h"
#include "tcl/TclObject.h"
#include "utl/LocalVariable.h"

namespace _jyx_telva_v2 {

namespace ui {

using _jyx_telva_document::commandSingleton;
using _jyx_telva_document::Document;
using _jyx_telva_object::InterfaceID;
using _jyx_telva_object::ModelID;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
namespace doc = _jyx_telva_document::tcl;

namespace {

// Shared by the HelpTopic variable and HelpTopicsCommand, so a document's initial topic and the
// help menu lead to the same text.
const char* const kOpeningScreen = "TELVA_HELP_OPENING_SCREEN";

// A null c_str() and "" both count as empty. The null test has to come first, because the second
// test reads the first character.
bool isEmptyText(const String& text) { return text.c_str() == nullptr || text.c_str()[0] == '\0'; }

}  // namespace

// ---- ui::Interfaces -----------------------------------------------------------------------------

InterfaceID Interfaces::FileTree;
InterfaceID Interfaces::CurrentFile;
InterfaceID Interfaces::CurrentLine;
InterfaceID Interfaces::CurrentType;
InterfaceID Interfaces::CurrentKind;
InterfaceID Interfaces::IsLink;
// The four ModelID members are the ones the helpers below read or write; the type parameter has to
// match the string or boolean accessor used with each.
ModelID<doc::StringVariableModel> Interfaces::MainWindowWidgetName;
InterfaceID Interfaces::WorkWindowWidgetName;
ModelID<doc::StringVariableModel> Interfaces::CurrentCompilationTab;
InterfaceID Interfaces::CurrentPane;
InterfaceID Interfaces::CurrentTab;
InterfaceID Interfaces::ShowTreeView;
InterfaceID Interfaces::ShowTextualView;
ModelID<doc::BooleanVariableModel> Interfaces::ShowCompilationView;
InterfaceID Interfaces::ShowMBConsoleView;
InterfaceID Interfaces::HasMBConsole;
ModelID<doc::BooleanVariableModel> Interfaces::HasConsole;

// True says that the raise command was issued, not that it worked: the outcome of eval is not
// looked at.
bool Interfaces::raiseMainWindow(Document* document) {
    String window = getStringFromModel(document, MainWindowWidgetName);
    if (isEmptyText(window)) return false;
    TclObject raise;
    // Procedure name first, then the window as its one argument.
    raise << "::UI::raiseWindow" << window;
    raise.eval();
    return true;
}

bool Interfaces::selectMainWindow(Document* document) {
    String window = getStringFromModel(document, MainWindowWidgetName);
    if (isEmptyText(window)) return false;
    // A main window that is already on top gives false just as a missing name does, so callers
    // can't tell the two cases apart from the result.
    if (window == getStringFromModel(document, CurrentTopWindowWidgetName)) return false;
    return raiseMainWindow(document);
}

bool Interfaces::showCompilationView(Document* document) {
    if (document == nullptr) return false;
    // The tab is chosen before the view is switched on, so it is already right when
    // ShowCompilationView becomes true.
    setStringToModel(document, CurrentCompilationTab, "emacs_compilation");
    setBooleanToModel(document, ShowCompilationView, true);
    return true;
}

bool Interfaces::showConsoleView(Document* document) {
    // Without a console neither model is touched, so the tab chosen earlier stays selected.
    if (!getBooleanFromModel(document, HasConsole)) return false;
    setStringToModel(document, CurrentCompilationTab, "console");
    setBooleanToModel(document, ShowCompilationView, true);
    return true;
}

bool Interfaces::hideCompilationView(Document* document) {
    if (document == nullptr) return false;
    // CurrentCompilationTab is left alone and still names the tab that was shown last.
    setBooleanToModel(document, ShowCompilationView, false);
    return true;
}

// ---- BaseDocumentBuilder ------------------------------------------------------------------------

BaseDocumentBuilder::BaseDocumentBuilder(Document* document) : DocumentBuilder(document) {}

BaseDocumentBuilder::~BaseDocumentBuilder() {}

// The support flags are virtual and are asked here, not in the constructor, where a derived
// builder's overrides would not be in force yet. A derived builder that overrides this step must
// call it to keep these variables.
void BaseDocumentBuilder::createVariables() {
    addTclStringVariable(WidgetName, "WidgetName", "");
    if (hasTitleSupport()) addTclStringVariable(Title, "Title", "");
    if (hasWindowListSupport()) addTclListVariable(WindowList, "WindowList");
    if (hasStatusLineSupport()) addTclStringVariable(ErrorMessage, "ErrorMessage", "");
    if (hasDialogCommandSupport()) {
        // The parent is known here: doBuild sets it before this step.
        String parentWindow = getStringFromModel(getParent(), WidgetName);
        // The same WidgetName identifier is used as above, but read from the parent document. It
        // is read once, during the build; nothing here follows a later change in the parent.
        addTclStringVariable(ParentWidgetName, "ParentWidgetName", parentWindow);
    }
}

void BaseDocumentBuilder::createConstants() {
    if (hasHelpSupport()) addTclStringVariable(HelpTopic, "HelpTopic", kOpeningScreen);
}

void BaseDocumentBuilder::createCommands() {
    if (hasHelpSupport()) {
        addTclCommand(doc::HelpCommand::singleton(), doc::HelpCommand::ID, "HelpCommand");
        addTclCommand(AboutCommand::singleton(), AboutCommand::ID, "AboutCommand");
        addTclCommand(HelpTopicsCommand::singleton(), HelpTopicsCommand::ID, "HelpTopicsCommand");
    }
    if (hasDialogCommandSupport()) {
        addTclCommand(doc::OKCommand::singleton(), doc::OKCommand::ID, "OKCommand");
        addTclCommand(doc::HideWindowCommand::singleton(), doc::HideWindowCommand::ID,
                      "HideWindowCommand");
    }
    addTclCommand(RaiseMainWindowCommand::singleton(), RaiseMainWindowCommand::ID,
                  "RaiseMainWindowCommand");
}

void BaseDocumentBuilder::createLinks() {}

// With these defaults a document gets just the WidgetName variable and RaiseMainWindowCommand from
// this class.
bool BaseDocumentBuilder::hasTitleSupport() { return false; }
bool BaseDocumentBuilder::hasWindowListSupport() { return false; }
bool BaseDocumentBuilder::hasStatusLineSupport() { return false; }
bool BaseDocumentBuilder::hasDialogCommandSupport() { return false; }
bool BaseDocumentBuilder::hasHelpSupport() { return false; }

// ---- Commands -----------------------------------------------------------------------------------

void RaiseMainWindowCommand::run(Document* document) { raiseMainWindow(document); }

void HelpTopicsCommand::run(Document* document) {
    if (document == nullptr) return;
    // The binding lasts as long as this local object, so runCommand has to stay in its scope. The
    // variable looks unused, but removing it would drop the topic.
    _jyx_telva_utl::Local<String> topic(doc::HelpCommand::TopicArg, String(kOpeningScreen));
    _jyx_telva_document::DocumentManager::runCommand(document, doc::HelpCommand::ID);
}

// The document is not needed: the about window is created by a single Tcl command that takes
// nothing from it.
void AboutCommand::run(Document*) {
    TclObject about;
    about << "::UI::create_help_about"
          << "::UI::HelpAbout";
    about.eval();
}

}  // namespace ui
}  // namespace _jyx_telva_v2
