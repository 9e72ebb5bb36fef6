// The base of the application's window and dialog builders, the
// application-level interface identifiers, and three commands every window
// offers (raise the main window, help topics, about).
//
// BaseDocumentBuilder is a document builder (document/tcl/DocumentBuilder.h)
// that creates the standard window variables and commands according to five
// support flags a derived builder answers (all false here):
//
//   createVariables  (replaces the base's: no "DocumentStdout",
//                    "DocumentStderr" or "LastCommandResult"; a builder that
//                    needs them creates them itself)
//                    "WidgetName" ""                always
//                    "Title" ""                     hasTitleSupport
//                    "WindowList" {}                hasWindowListSupport
//                    "ErrorMessage" ""              hasStatusLineSupport
//                    "ParentWidgetName" = the parent document's "WidgetName"
//                                                   hasDialogCommandSupport
//   createConstants  "HelpTopic" "TELVA_HELP_OPENING_SCREEN"  hasHelpSupport
//   createCommands   "HelpCommand", "AboutCommand", "HelpTopicsCommand"
//                                                   hasHelpSupport
//                    "OKCommand", "HideWindowCommand"
//                                                   hasDialogCommandSupport
//                    "RaiseMainWindowCommand"       always
//
// ui::Interfaces adds helpers that raise the main window and show or hide
// the console and compilation views; each takes a document, does nothing for
// null and writes through the models' setValue. Missing models are skipped;
// errors of the script-library procedures are ignored.
//
// Main thread only.
#ifndef DOCUMENT_UI_BASEDOCUMENTBUILDER_H
#define DOCUMENT_UI_BASEDOCUMENTBUILDER_H

#include "document/Command.h"
#include "document/CommandClass.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/StandardInterfaces.h"
#include "document/ui/ApplicationInterfaces.h"

namespace _jyx_telva_v2 {

namespace ui {

class Interfaces : public _jyx_telva_v2::Interfaces {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_document::tcl::BooleanVariableModel BooleanVariableModel;
    typedef _jyx_telva_document::tcl::StringVariableModel StringVariableModel;

    // The vocabulary of the application's trees and panes.
    static InterfaceID FileTree;
    static InterfaceID CurrentFile;
    static InterfaceID CurrentLine;
    static InterfaceID CurrentType;
    static InterfaceID CurrentKind;
    static InterfaceID IsLink;
    static ModelID<StringVariableModel> MainWindowWidgetName;
    static InterfaceID WorkWindowWidgetName;
    static ModelID<StringVariableModel> CurrentCompilationTab;
    static InterfaceID CurrentPane;
    static InterfaceID CurrentTab;
    static InterfaceID ShowTreeView;
    static InterfaceID ShowTextualView;
    static ModelID<BooleanVariableModel> ShowCompilationView;
    static InterfaceID ShowMBConsoleView;
    static InterfaceID HasMBConsole;
    static ModelID<BooleanVariableModel> HasConsole;

    // ::UI::raiseWindow with "MainWindowWidgetName" when it is not empty
    // (true); false otherwise.
    static bool raiseMainWindow(Document* document);
    // raiseMainWindow when "MainWindowWidgetName" is not empty and differs
    // from "CurrentTopWindowWidgetName" (true); false otherwise.
    static bool selectMainWindow(Document* document);
    // "CurrentCompilationTab" := "emacs_compilation", then
    // "ShowCompilationView" := 1. True unless the document is null.
    static bool showCompilationView(Document* document);
    // Only when "HasConsole" is not 0: "CurrentCompilationTab" := "console",
    // then "ShowCompilationView" := 1 (true). False otherwise.
    static bool showConsoleView(Document* document);
    // "ShowCompilationView" := 0. True unless the document is null.
    static bool hideCompilationView(Document* document);
};

class BaseDocumentBuilder : public _jyx_telva_document::tcl::DocumentBuilder,
                            public _jyx_telva_document::tcl::StandardInterfaces {
  public:
    typedef _jyx_telva_document::tcl::DocumentBuilder::InterfaceID InterfaceID;
    typedef _jyx_telva_document::tcl::DocumentBuilder::TclObject TclObject;
    typedef _jyx_telva_document::tcl::DocumentBuilder::String String;

    explicit BaseDocumentBuilder(_jyx_telva_document::Document* document);
    ~BaseDocumentBuilder() override;

  protected:
    void createVariables() override;
    void createConstants() override;
    void createCommands() override;
    void createLinks() override;

    virtual bool hasTitleSupport();
    virtual bool hasWindowListSupport();
    virtual bool hasStatusLineSupport();
    virtual bool hasDialogCommandSupport();
    virtual bool hasHelpSupport();
};

// ui::Interfaces::raiseMainWindow of the document.
class RaiseMainWindowCommand : public _jyx_telva_document::CommandClass<RaiseMainWindowCommand>,
                               public Interfaces {
  public:
    void run(Document* document) override;
};

// The document's help command (HelpCommand::ID, through
// DocumentManager::runCommand) with "TopicArg" bound to
// "TELVA_HELP_OPENING_SCREEN" for the call.
class HelpTopicsCommand : public _jyx_telva_document::CommandClass<HelpTopicsCommand>,
                          public Interfaces {
  public:
    void run(Document* document) override;
};

// ::UI::create_help_about ::UI::HelpAbout.
class AboutCommand : public _jyx_telva_document::CommandClass<AboutCommand>, public Interfaces {
  public:
    void run(Document* document) override;
};

}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // DOCUMENT_UI_BASEDOCUMENTBUILDER_H
