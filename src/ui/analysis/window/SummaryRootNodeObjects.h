// The roots of the four summary tables of an analysis window. The window
// keeps each as a model under the class's ID (its summary table unit shows
// the tree below it) and refills it with the window's databases whenever
// they change:
//
//   class                        tree mode   table
//   TreeSummaryRootNodeObject    0           the design tree
//   PowerSummaryRootNodeObject   1           modules (power)
//   SocketSummaryRootNodeObject  2           sockets
//   AttrSummaryRootNodeObject    3           attribute tracks
//
// A summary root makes its rows as its base does and never reports that it
// has any: the table's root row is not shown, only the rows below it.
//
// Main thread only.
#ifndef UI_ANALYSIS_WINDOW_SUMMARYROOTNODEOBJECTS_H
#define UI_ANALYSIS_WINDOW_SUMMARYROOTNODEOBJECTS_H

#include "analog_db/tree/AnalogDatabaseNodeObject.h"
#include "object/InterfaceID.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

// The roots share everything but their mode and identifier.
template <analog_db::tree::TreeMode Mode>
class SummaryRootNodeObject : public analog_db::tree::AnalogDatabaseRootNodeObject {
  public:
    SummaryRootNodeObject() : AnalogDatabaseRootNodeObject(Mode) {}
    // The base's makeChildren with the same argument; always false.
    bool makeChildren(bool onlyCheck) override {
        AnalogDatabaseRootNodeObject::makeChildren(onlyCheck);
        return false;
    }
};

class TreeSummaryRootNodeObject : public SummaryRootNodeObject<analog_db::tree::TreeModeHierarchy> {
  public:
    static _jyx_telva_object::ModelID<TreeSummaryRootNodeObject> ID;
};

class PowerSummaryRootNodeObject : public SummaryRootNodeObject<analog_db::tree::TreeModeModules> {
  public:
    static _jyx_telva_object::ModelID<PowerSummaryRootNodeObject> ID;
};

class SocketSummaryRootNodeObject : public SummaryRootNodeObject<analog_db::tree::TreeModeSockets> {
  public:
    static _jyx_telva_object::ModelID<SocketSummaryRootNodeObject> ID;
};

class AttrSummaryRootNodeObject
    : public SummaryRootNodeObject<analog_db::tree::TreeModeAttributes> {
  public:
    static _jyx_telva_object::ModelID<AttrSummaryRootNodeObject> ID;
};

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_WINDOW_SUMMARYROOTNODEOBJECTS_H
