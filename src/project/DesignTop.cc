// Design tops (see DesignTop.h).
#include "project/DesignTop.h"

#include "document/Document.h"
#include "project/Project.h"
#include "project/ProjectBuilder.h"
#include "shell/Shell.h"
#include "tcl/TclObject.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {

using _jyx_telva_document::Document;
using _jyx_telva_shell::Shell;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

_jyx_telva_object::ModelID<top::Top> top::Top::ID;

// Looks the top up by ID, the key under which createOwnVariables registers it.
top::Top* top::Top::getTop(Document* document) {
    return document != nullptr ? document->getModel(ID) : nullptr;
}

namespace project {

_jyx_telva_object::InterfaceID Top::Interfaces::DocumentTypeDesign;
Top::Interfaces::ModelID<Top::Interfaces::StringVariableModel> Top::Interfaces::ScMainFile;
Top::Interfaces::ModelID<Top::Interfaces::StringVariableModel> Top::Interfaces::ProjectFile;

// ---- Builder ------------------------------------------------------------------------------------

Top::Builder::Builder(const String& design, const String& projectFile)
    : DocumentBuilder(Document::recordDocumentCreation(
          new Document(Interfaces::DocumentTypeDesign, "DocumentTypeDesign"))),
      design(design),
      projectFile(projectFile) {
    // Runs for the new document only; the constructor that is handed a document leaves its
    // workspace as it finds it.
    buildDocumentWorkspace();
}

Top::Builder::Builder(Document* document, const String& design, const String& projectFile)
    : DocumentBuilder(document), design(design), projectFile(projectFile) {}

// Runs the base class's step first, then adds the two variables, and registers the top last, so
// whoever finds the top finds a document that already has ScMainFile and ProjectFile.
void Top::Builder::createOwnVariables() {
    DocumentBuilder::createOwnVariables();
    Document* document = getDocument();
    if (document == nullptr) return;
    addTclStringVariable(Interfaces::ScMainFile, "ScMainFile",
                         design.isNull() ? "" : design.c_str());
    addTclStringVariable(Interfaces::ProjectFile, "ProjectFile",
                         projectFile.isNull() ? "" : projectFile.c_str());
    // getParent() is the project document given to doBuild, so the top can reach its project from
    // the start.
    Top* top = new Top(document, getParent());
    document->addModel(top::Top::ID, top);
}

// ---- Top ----------------------------------------------------------------------------------------

Top::Top(Document* design, Document* project) : design(design), project(project) {}

Project* Top::getProject() const { return Project::getProject(project); }

String Top::getScMainFormalName() const {
    return getStringFromModel(design, Interfaces::ScMainFile);
}

String Top::getWorkingDirectory() const {
    Project* model = getProject();
    return model != nullptr ? model->getWorkingDirectory() : String();
}

// Asks the script procedure for a name, then places it: with the working directory "/w", the
// answer "a.x" becomes "/w/a.x", while "/b/a.x" is returned unchanged.
String Top::executableFrom(const char* procedure) const {
    String name = getScMainFormalName();
    TclObject command;
    // A null name goes in as an empty string, so the procedure still receives its one argument.
    command << procedure << (name.isNull() ? String("") : name);
    TclObject result = command.eval();
    // Covers both a failed evaluation and an empty answer before a path is put together.
    if (result.isNull() || *result.getString() == '\0') return String();
    String executable(result.getString());
    if (Shell::isAbsolutePathName(executable)) return executable;
    StringBuffer path(256, true);
    path.chainPathElement(getWorkingDirectory());
    path.chainPathElement(executable);
    return String(path);
}

String Top::getExecutable() { return executableFrom("::Utilities::exeFileFromCFile"); }
String Top::getWPExecutable() { return executableFrom("::Utilities::wpExeFileFromCFile"); }
String Top::getVPExecutable() { return executableFrom("::Utilities::vpExeFileFromCFile"); }

// The cast is needed because other classes derive from top::Top; for those the answer is null.
Top* Top::getProjectTop(Document* document) {
    return dynamic_cast<Top*>(top::Top::getTop(document));
}

// ---- The designs list's factory
// -------------------------------------------------------------------

Document* buildDesignTop(const String& design, const String& projectFile, Document* project) {
    Top::Builder builder(design, projectFile);
    Document* document = builder.getDocument();
    if (document == nullptr) return nullptr;
    // Holds a reference while doBuild runs, so that the document can still be asked afterwards
    // whether it is being destroyed.
    _jyx_telva_object::ObjRef<Document> keep(document);
    builder.doBuild(project);
    return document->isDestroying() ? nullptr : document;
}

// Only sets the factory; no design top is built by this call itself.
void installDesignTops() { builder::DesignsListLink::setDesignTopFactory(buildDesignTop); }

}  // namespace project
}  // namespace _jyx_telva_v2
