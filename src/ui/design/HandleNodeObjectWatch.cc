// The design row's watch value (see HandleNodeObject.h).
// PROBLEM: placeholder bodies; the watch requests and texts replace them.
#include "ui/design/HandleNodeObject.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

bool HandleNodeObject::isWatchRequestRelevant() { return getNodeId() >= 0; }

void HandleNodeObject::valueReady() { updateView(); }

HandleNodeObject::String HandleNodeObject::getWatchValueOrScheduleRequest(const Handle*) {
    return requestPlaced ? result : String();
}

HandleNodeObject::String HandleNodeObject::addWatchValue(const String&, const String& label) const {
    return label;
}

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
