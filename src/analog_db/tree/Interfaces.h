// The interface identifiers of the summary trees that an analysis window and
// the rows of its summary tables share.
//
//   variable       model   made by   holds
//   "SummaryData"  array   window    the numbers of the runs' summary
//                                    scripts, one element per design object
//                                    (keyed by its dotted path), each a list
//                                    of {run index, time unit, pairs}, the
//                                    run index that of the side showing the
//                                    run (0 for "A", 1 for "B")
//
// Main thread only (identifiers are numbered on first use).
#ifndef ANALOG_DB_TREE_INTERFACES_H
#define ANALOG_DB_TREE_INTERFACES_H

#include "document/tcl/StructuredModels.h"
#include "object/InterfaceID.h"

namespace _jyx_telva_v2 {
namespace analog_db {
namespace tree {

class Interfaces {
  public:
    static _jyx_telva_object::ModelID<_jyx_telva_document::tcl::ArrayVariableBasedModel>
        SummaryData;
};

}  // namespace tree
}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_TREE_INTERFACES_H
