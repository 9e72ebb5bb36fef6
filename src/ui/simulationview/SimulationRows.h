// The "Simulation" folder of a project row: the project's simulation
// directories grouped by the design (sc_main) each run recorded.
//
//   SimulationsFolderNodeObject  "Simulation", Kind "sim_general_folder":
//       one TopNodeObject per element of the project's Designs list, in
//       list order, then the listed directories no design claims, each
//       once, in byte order (what TclX's intersect3 gives).
//   TopNodeObject  one design: name, label and "File" the top name, icon
//       "sc_main", "Line" 0, Kind "sc_main"; its children the listed
//       directories whose recorded sc_main (SimulationSession::
//       read_SimulatingScMain, every byte of it) equals the top name
//       exactly, in list order. Its design document is the project's of
//       the top name.
//   SimulationRepresentativeNodeObject  one directory: named as listed,
//       labelled by its last element when it lies in the project file's
//       directory, by its path below that directory when another listed
//       directory has the same last element (RowListeners.h:
//       labelAmongListed), icon "simulate", never an expander.
//
// The grouping is DesignGroupRows.h's, over the project's Simulations list
// (listener identities "simulations" and "simulations/<top name>").
//
// With designs, the folder reports children at once (from the Designs list
// alone). A dead tree or project document, no project, no Designs list or
// a null value gives no rows; a directory with nothing (or something
// unreadable) recorded stands directly under the folder.
//
// The folder and each design row listen to the project's Simulations list:
// a change rebuilds the tree that shows them once at the next discharge.
// Once in a tree (when first asked for their children) they are kept by
// the project document, one per identity in each tree (the folder; a design
// by its top name), the latest made (RowListeners.h).
//
// Main thread only.
#ifndef UI_SIMULATIONVIEW_SIMULATIONROWS_H
#define UI_SIMULATIONVIEW_SIMULATIONROWS_H

#include "ui/projectview/DesignGroupRows.h"
#include "ui/tree/RowMixins.h"
#include "ui/tree/TreeInterfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace simulationview {

class SimulationsFolderNodeObject : public projectview::DesignGroupsFolderNodeObject {
  public:
    explicit SimulationsFolderNodeObject(Document* project);
    ~SimulationsFolderNodeObject() override;

    // "Simulation".
    String getName() override;
    void setColumnData() override;

  protected:
    projectview::DesignGroupNodeObject* makeGroupRow(Document* project,
                                                     const String& topName) override;
};

class TopNodeObject : public projectview::DesignGroupNodeObject, public tree::ObjectWithDesign {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_utl::String String;
    typedef _jyx_telva_tcl::utl::TclObject TclObject;

    TopNodeObject(Document* project, const String& topName);
    ~TopNodeObject() override;

    // The project's design document of the top name; null without one.
    Document* getDesignDocument() const override;

    // The listed directories whose recorded sc_main is the top name.
    TclObject getMySimulationDirectories() { return getMyEntries(); }
};

class SimulationRepresentativeNodeObject : public tree::DefaultNodeObject, public tree::Interfaces {
  public:
    typedef _jyx_telva_document::Document Document;
    typedef _jyx_telva_utl::String String;

    SimulationRepresentativeNodeObject(const String& directory, Document* project);
    ~SimulationRepresentativeNodeObject() override;

    bool hasChildren() override;
    String getName() override;
    String getLabel() override;
    _jyx_telva_tcl::dynamic_tree::NodeIcons getIcon() override;

    // The simulation directory the row stands for, as listed.
    const String& getDirectory() const { return directory; }

  private:
    String directory;
    _jyx_telva_object::WeakObjRef<Document> projectDocument;
};

}  // namespace simulationview
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_SIMULATIONVIEW_SIMULATIONROWS_H
