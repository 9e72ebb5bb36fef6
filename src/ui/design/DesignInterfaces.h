// The design tree's vocabulary: its visibility options, which the filtering
// document holds (filtering/DesignOptions.h), under the design tree's name.
#ifndef UI_DESIGN_DESIGNINTERFACES_H
#define UI_DESIGN_DESIGNINTERFACES_H

#include "ui/filtering/DesignOptions.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {

class Interfaces : public filtering::DesignOptions {};

}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_DESIGN_DESIGNINTERFACES_H
