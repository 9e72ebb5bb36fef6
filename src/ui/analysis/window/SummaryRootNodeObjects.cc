// The roots of the summary tables (see SummaryRootNodeObjects.h).
#include "ui/analysis/window/SummaryRootNodeObjects.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

_jyx_telva_object::ModelID<TreeSummaryRootNodeObject> TreeSummaryRootNodeObject::ID;
_jyx_telva_object::ModelID<PowerSummaryRootNodeObject> PowerSummaryRootNodeObject::ID;
_jyx_telva_object::ModelID<SocketSummaryRootNodeObject> SocketSummaryRootNodeObject::ID;
_jyx_telva_object::ModelID<AttrSummaryRootNodeObject> AttrSummaryRootNodeObject::ID;

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
