// The builder of a tree's filtering document: the options that decide which
// rows of a browser tree are shown (FilteringInterfaces.h), with their
// defaults, the list of the variables the document saves, the command that
// reads them from a file and the links that keep the project lists current.
//
// A tree makes the document (type DocumentTypeFiltering, its creation
// recorded), builds it with a builder derived from this one under the tree
// document, and reaches it through a DocumentHolder of the tree document
// under DocumentTypeFiltering. A derived builder sets the option values its
// tree wants in setVariablesValue, which runs last, in postBuild.
//
// Variables, in the order createOwnVariables makes them:
//
//   ShowFullPath                    boolean  0
//   AllProjectsNames                list     the values of the main
//   VisibleProjectsNames            list     document's ProjectsNamesMap,
//                                            sorted (both)
//   ShowCodeFiles                   boolean  0
//   the library tree's 14 item options, then their 14 folder options
//   the design tree's 14 item options, then their 14 folder options
//   the code tree's 7 item options, then their 7 folder options
//   IsLoading                       boolean  1
//   SubDocumentForSaveTag           string   "ShowFullPath"
//   SubDocumentForSaveID            integer  the document's own identifier
//   SaveOnlySubDocument             integer  1
//   DocumentFile                    string   the main document's DocumentFile
//                                            (empty when it has none)
//
// Option defaults are 1 except: ShowModulesFolder, DesignShowDerefsFolder,
// DesignShowIndexesFolder, ShowReturnType, ShowReturnTypeFolder,
// ShowClassesFolder, ShowFunctionsFolder, ShowVariablesFolder,
// LibraryViewShowModelsFolder, LibraryViewShowModelInterfacesFolder,
// LibraryViewShowSchematicsFolder, ModelViewShowPortsFolder and
// ModelViewShowSymbolsFolder, which are 0. So by default modules stand
// directly under their parent while ports are gathered under a folder.
//
// The constant DataList names the 73 saved variables: every option and
// VisibleProjectsNames; not AllProjectsNames, IsLoading, the three save
// settings or DocumentFile. "ReadDocumentCommand" reads the options from
// DocumentFile as the sub-document tagged "ShowFullPath" of that file
// (::Document::readDocumentFile FILE ID ID ShowFullPath 1).
//
// Links, in order: UpdateVisibleProjectsListLink, UpdateAllProjectsListLink
// (ProjectListLinks.h). The builder makes no view: the tree's view shows the
// options.
//
// Main thread only; every step evaluates Tcl.
#ifndef UI_FILTERING_FILTERINGBUILDER_H
#define UI_FILTERING_FILTERINGBUILDER_H

#include "document/tcl/DocumentBuilder.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace filtering {

class FilteringBuilderBase : public _jyx_telva_document::tcl::DocumentBuilder {
  public:
    // Builds `document` (held weakly; made by the caller, of type
    // DocumentTypeFiltering) and makes its workspace now.
    explicit FilteringBuilderBase(_jyx_telva_document::Document* document);
    ~FilteringBuilderBase() noexcept(false) override;

    // A filtering document with this base's defaults, built under `parent`
    // (through which it finds the workspace's project map and names) and
    // recorded as created. The caller keeps it alive (a DocumentHolder).
    static _jyx_telva_document::Document* createDefaultDocument(
        _jyx_telva_document::Document* parent);

  protected:
    void createOwnVariables() override;
    // DataList.
    void createConstants() override;
    // "ReadDocumentCommand".
    void createCommands() override;
    void createLinks() override;
    // setVariablesValue, and nothing else.
    void postBuild() override;
    // The tree's own option values; nothing here.
    virtual void setVariablesValue();
};

}  // namespace filtering
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_FILTERING_FILTERINGBUILDER_H
