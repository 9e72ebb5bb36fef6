// The icon resolver of an analysis window's summary tables: a row whose
// object has a line in the window gets, per side that shows it, the side's
// line symbol in the line's colour, so that the table carries the marks of
// the graph legend.
//
// For a row, the resolver takes the nearest row up its chain of logical
// parents (the row itself first) that is a database tree row
// (analog_db/tree/AnalogDatabaseNodeObject.h), and for each of that row's
// {run path, symbol} pairs, in order, looks up the colour of
// {descriptor, run path} in the window's colour map (filled by the
// window's colour pass). Each pair with a colour adds the icon named
// "<symbol>__<colour>" as the row's open and closed icon.
//
// Nothing is added, and nothing reported, for a null row, a row without a
// database row above it, an object the window does not show, or a window
// that is gone: the resolver holds the window weakly, so rows of a closed
// window lose their colour marks.
//
// Main thread only.
#ifndef UI_ANALYSIS_WINDOW_ANALYSISICONRESOLVER_H
#define UI_ANALYSIS_WINDOW_ANALYSISICONRESOLVER_H

#include "document/Document.h"
#include "dynamic_tree/Tree.h"
#include "object/Object.h"
#include "ui/analysis/window/Interfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

class AnalysisIconResolver : public _jyx_telva_tcl::dynamic_tree::IconResolver, public Interfaces {
  public:
    typedef _jyx_telva_tcl::dynamic_tree::NodeIcons NodeIcons;
    typedef _jyx_telva_tcl::dynamic_tree::NodeObject NodeObject;

    // A resolver showing the colours of `window` (held weakly; any document,
    // but only an analysis window gives icons).
    explicit AnalysisIconResolver(_jyx_telva_document::Document* window);
    ~AnalysisIconResolver() override;

    // Adds the colour icons of `row` to `icons` (file comment).
    void resolveIcon(NodeObject* row, NodeIcons& icons) override;

  private:
    _jyx_telva_object::WeakObjRef<_jyx_telva_document::Document> window;
};

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_ANALYSIS_WINDOW_ANALYSISICONRESOLVER_H
