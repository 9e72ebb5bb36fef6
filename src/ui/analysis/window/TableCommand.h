// The base of the commands of the analysis window's table sub-documents
// (ReportTableUnit.h, SummaryTableUnit.h): each command class has its own
// identifier and singleton, and is always enabled, but through the enable
// check (isAlwaysEnabled answers false).
#ifndef UI_ANALYSIS_WINDOW_TABLECOMMAND_H
#define UI_ANALYSIS_WINDOW_TABLECOMMAND_H

#include "document/CommandClass.h"
#include "document/Document.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {
namespace impl {

// The table command class C, with its identifier and singleton
// (document/CommandClass.h).
template <class C>
class TableCommand : public _jyx_telva_document::CommandClass<C> {
  public:
    bool isEnabled(_jyx_telva_document::Document*) override { return true; }
    bool isAlwaysEnabled(_jyx_telva_document::Document*) override { return false; }
};

}  // namespace impl
}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_WINDOW_TABLECOMMAND_H
