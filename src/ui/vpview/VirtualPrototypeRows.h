// The "Virtual Prototypes" folder of a project row: the project's
// virtual-prototype description files grouped by the design (sc_main) each
// description names.
//
//   VirtualPrototypesFolderNodeObject  "Virtual Prototypes", Kind
//       "vp_general_folder": one TopNodeObject per element of the project's
//       Designs list, in list order, then the listed descriptions no design
//       claims, each once, in byte order (what TclX's intersect3 gives).
//   TopNodeObject  one design: name, label and "File" the top name, icon
//       "sc_main", "Line" 0, Kind "sc_main"; its children the listed
//       descriptions whose sc_main (VirtualPrototype::
//       read_VirtualPrototypeScMain: the description loaded as a document,
//       its script read safely) equals the top name exactly, in list order.
//   VirtualPrototypeRepresentativeNodeObject  one description: named as
//       listed, labelled by its last element when it lies in the project
//       file's directory (RowListeners.h), followed by " (evaluating…)"
//       while the description is read aside (VirtualPrototype::isLoading),
//       icon "virtual_prototype", "File" the name with a leading "~"
//       expanded, "Line" 0, no "Kind"; never an expander.
//
// The grouping is DesignGroupRows.h's, over the project's VirtualPrototypes
// list (listener identities "descriptions" and "descriptions/<top name>").
//
// With designs, the folder reports children at once (from the Designs list
// alone). A dead tree or project document, no project, no Designs list or
// a null value gives no rows; a description that names no design, fails
// to load, or is still being read aside (the window reads descriptions on
// threads of their own, createvp/vp/VirtualPrototype.h), stands directly
// under the folder. When a description read aside has its outcome, every
// tree is rebuilt once at the next discharge, so that it moves under its
// design.
//
// The folder and each design row listen to the project's VirtualPrototypes
// list: a change rebuilds the tree that shows them once at the next
// discharge. Once in a tree (when first asked for their children) they are
// kept by the project document, one per identity in each tree (the folder;
// a design by its top name), the latest made (RowListeners.h).
//
// Main thread only.
#ifndef UI_VPVIEW_VIRTUALPROTOTYPEROWS_H
#define UI_VPVIEW_VIRTUALPROTOTYPEROWS_H

#include "ui/projectview/DesignGroupRows.h"
#include "ui/tree/RowMixins.h"
#include "ui/tree/TreeInterfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace vpview {

class VirtualPrototypesFolderNodeObject : public projectview::DesignGroupsFolderNodeObject {
  public:
    explicit VirtualPrototypesFolderNodeObject(Document* project);
    ~VirtualPrototypesFolderNodeObject() override;

    // "Virtual Prototypes".
    String getName() override;
    void setColumnData() override;

  protected:
    projectview::DesignGroupNodeObject* makeGroupRow(Document* project,
                                                     const String& topName) override;
};

class TopNodeObject : public projectview::DesignGroupNodeObject {
  public:
    TopNodeObject(Document* project, const String& topName);
    ~TopNodeObject() override;

    // The listed descriptions whose sc_main is the top name.
    TclObject getMyVirtualPrototypeFiles() { return getMyEntries(); }
};

class VirtualPrototypeRepresentativeNodeObject : public tree::DefaultNodeObject,
                                                 public tree::Interfaces {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_utl::String String;

    VirtualPrototypeRepresentativeNodeObject(const String& file, Document* project);
    ~VirtualPrototypeRepresentativeNodeObject() override;

    bool hasChildren() override;
    String getName() override;
    String getLabel() override;
    _jyx_telva_tcl::dynamic_tree::NodeIcons getIcon() override;
    void setColumnData() override;

  private:
    String directory;
    _jyx_telva_object::WeakObjRef<Document> projectDocument;
};

}  // namespace vpview
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_VPVIEW_VIRTUALPROTOTYPEROWS_H
