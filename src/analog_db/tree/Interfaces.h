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
//   "SummaryGaps"  list    window    one {run index, text} per run shown
//                                    whose summary gives nothing: the text
//                                    says why ("no summary", "summary not
//                                    read"), on that run's line of a row
//                                    of both runs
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
    static _jyx_telva_object::ModelID<_jyx_telva_document::tcl::ListVariableModel> SummaryGaps;
};

}  // namespace tree
}  // namespace analog_db
}  // namespace _jyx_telva_v2

#endif  // ANALOG_DB_TREE_INTERFACES_H
