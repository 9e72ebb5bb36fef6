// The shared identifiers of the summary trees (see Interfaces.h).
#include "analog_db/tree/Interfaces.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace tree {

_jyx_telva_object::ModelID<_jyx_telva_document::tcl::ArrayVariableBasedModel>
    Interfaces::SummaryData;
_jyx_telva_object::ModelID<_jyx_telva_document::tcl::ListVariableModel> Interfaces::SummaryGaps;

}  // namespace tree
}  // namespace analog_db
}  // namespace _jyx_telva_v2
