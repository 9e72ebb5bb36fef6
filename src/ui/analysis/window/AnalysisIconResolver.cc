// The colour icons of summary-table rows (see AnalysisIconResolver.h).
#include "ui/analysis/window/AnalysisIconResolver.h"

#include <string>

#include "analog_db/tree/AnalogDatabaseNodeObject.h"
#include "dynamic_tree/NodeIcons.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Selection.h"
#include "tcl/TclList.h"
#include "ui/analysis/window/AnalysisWindow.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace analysis {
namespace window {

using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using analog_db::tree::AnalogDatabaseNodeObject;

// Turns the colours given to an object's lines into icons for its table row. The constructor
// stores just the window reference; each resolveIcon call tests it again, finds the object and
// reads the window's colour map. No result is kept between calls, so the icons are as current as
// that map.
AnalysisIconResolver::AnalysisIconResolver(_jyx_telva_document::Document* window)
    : window(window) {}

AnalysisIconResolver::~AnalysisIconResolver() {}

void AnalysisIconResolver::resolveIcon(NodeObject* row, NodeIcons& icons) {
    auto* shown =
        dynamic_cast<AnalysisWindow*>(static_cast<_jyx_telva_document::Document*>(window));
    if (shown == nullptr || row == nullptr) return;
    auto* object =
        _jyx_telva_tcl::dynamic_tree::getRowOrLogicalParentOf<AnalogDatabaseNodeObject>(row);
    if (object == nullptr) return;

    TclObject descriptor(object->descriptor.isNull() ? "" : object->descriptor.c_str());
    TclObject pairs = object->getDatabaseSpecificationsAndSymbols();
    const auto& colors = shown->getColorMap();
    int n = pairs.getElementCount();
    for (int i = 0; i < n; ++i) {
        TclObject pair = pairs.getElement(i);
        TclList key;
        // The map is keyed by descriptor first and run path second; swapped elements would find no
        // colour.
        key << descriptor << pair.getElement(0);
        auto color = colors.find(key);
        // A pair without a colour is passed over and the loop goes on, as the other side may still
        // have one.
        if (color == colors.end()) continue;
        // The pair {/runs/a square} with the colour red gives the icon name "square__red".
        std::string icon = pair.getElement(1).getString("");
        icon += "__";
        icon += color->second.getString("");
        icons += NodeIcons(icon.c_str());
    }
}

}  // namespace window
}  // namespace analysis
}  // namespace ui
}  // namespace _jyx_telva_v2
