// The rows of a project folder whose entries are grouped by the design
// (sc_main) each names: the "Simulation" folder's simulation directories
// (simulationview/SimulationRows.h) and the "Virtual Prototypes" folder's
// descriptions (vpview/VirtualPrototypeRows.h). A DesignGroupKind says what
// one such folder reads; the rows here do the grouping.
//
//   DesignGroupsFolderNodeObject  the folder: one group row (made by the
//       derived folder, makeGroupRow) per element of the project's Designs
//       list, in list order, then the listed entries no design claims,
//       each once, in byte order (what TclX's intersect3 gives), as entry
//       rows (DesignGroupKind::makeEntryRow).
//   DesignGroupNodeObject  one design: name the top name, label and "File"
//       the top name as the project shows its paths ("designs/top.cpp" for
//       "$PRJDIR/designs/top.cpp", with the "Tooltip" of
//       filesview::ProjectPathText), icon "sc_main", "Line" 0, Kind
//       "sc_main"; its children the listed entries that the kind says
//       belong to the top name, in list order.
//
// With designs, the folder reports children at once (from the Designs list
// alone). A dead tree or project document, no project, no Designs list or
// a null value gives no rows; an entry no design claims stands directly
// under the folder.
//
// The folder and each design row listen to the kind's list of the project:
// a change rebuilds the tree that shows them once at the next discharge.
// Once in a tree (when first asked for their children) they are kept by
// the project document, one per identity in each tree (the folder under
// the kind's identity, a design under the identity, "/" and its top name),
// the latest made (RowListeners.h).
//
// The kind is a static object that outlives every row. Main thread only.
#ifndef UI_PROJECTVIEW_DESIGNGROUPROWS_H
#define UI_PROJECTVIEW_DESIGNGROUPROWS_H

#include <memory>
#include <string>

#include "document/tcl/StandardInterfaces.h"
#include "document/tcl/VariableModels.h"
#include "ui/filesview/FileRows.h"
#include "ui/tree/RowMixins.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace projectview {

// What one grouping folder lists and how its entries name their designs.
class DesignGroupKind {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    virtual ~DesignGroupKind();
    // The project's list model the rows follow (project::Interfaces::...).
    virtual const _jyx_telva_object::InterfaceID& getListID() const = 0;
    // The identity of the folder's listener ("simulations").
    virtual const char* getIdentity() const = 0;
    // The project's listed entries.
    virtual TclObject getEntries(project::Project* project) const = 0;
    // Whether the entry of `project` names the design `top` (exactly); the
    // entry is read where the project's expansion of it points
    // ("$PRJDIR/runs/r1").
    virtual bool belongsTo(project::Project* project, const TclObject& entry,
                           const std::string& top) const = 0;
    // A new row of one entry of `project`.
    virtual _jyx_telva_tcl::dynamic_tree::NodeObject* makeEntryRow(const String& entry,
                                                                   Document* project) const = 0;
};

class DesignGroupNodeObject;

class DesignGroupsFolderNodeObject : public virtual tree::DefaultNodeObject,
                                     public _jyx_telva_document::tcl::VariableListener {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_utl::String String;

    ~DesignGroupsFolderNodeObject() override;

    bool makeChildren(bool onlyCheck) override;
    void fire(const _jyx_telva_document::tcl::VariableChangedEvent& event) override;

  protected:
    DesignGroupsFolderNodeObject(Document* project, const DesignGroupKind& kind);
    // A new row of the design `topName` of `project`.
    virtual DesignGroupNodeObject* makeGroupRow(Document* project, const String& topName) = 0;

  private:
    _jyx_telva_object::WeakObjRef<Document> projectDocument;
    const DesignGroupKind& kind;
};

class DesignGroupNodeObject : public tree::ObjectWithFile,
                              public _jyx_telva_document::tcl::VariableListener,
                              public virtual _jyx_telva_document::tcl::StandardInterfaces {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    ~DesignGroupNodeObject() override;

    String getFileName() override;
    String getCodeFileName() override;
    bool isFileDirectory() override;
    bool makeChildren(bool onlyCheck) override;
    String getName() override;
    String getLabel() override;
    _jyx_telva_tcl::dynamic_tree::NodeIcons getIcon() override;
    void setColumnData() override;
    void fire(const _jyx_telva_document::tcl::VariableChangedEvent& event) override;

    // The listed entries that name the top name.
    TclObject getMyEntries();
    // The project document while it lives; null after.
    Document* getProjectDocument() const;
    project::Project* getProject() const;

  protected:
    DesignGroupNodeObject(Document* project, const String& topName, const DesignGroupKind& kind);
    const String& getTopName() const { return topName; }
    // The top name as the project shows it (worked out once).
    const filesview::ProjectPathText& shownText();

  private:
    _jyx_telva_object::WeakObjRef<Document> projectDocument;
    String topName;
    const DesignGroupKind& kind;
    std::unique_ptr<filesview::ProjectPathText> shown;
};

}  // namespace projectview
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_PROJECTVIEW_DESIGNGROUPROWS_H
