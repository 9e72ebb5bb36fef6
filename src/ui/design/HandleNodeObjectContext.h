// What a design row's presentation and watch texts read of the simulation
// document around them (HandleNodeObjectPresentation.cc,
// HandleNodeObjectWatch.cc): each answer is null or false when the document
// or its model is missing, never an error.
#ifndef UI_DESIGN_HANDLENODEOBJECTCONTEXT_H
#define UI_DESIGN_HANDLENODEOBJECTCONTEXT_H

#include "utl/String.h"

namespace _jyx_telva_document {
class Document;
}

namespace _jyx_telva_v2 {
namespace view_options {
class ViewOptionsManager;
}
namespace ui {
namespace design {
namespace impl {

// Whether the process running at the stop (the document's current-process
// model, Interfaces::CurrentProcess) is the one of `visibleName`; false
// without document, model or name.
bool isActualCurrentProcess(_jyx_telva_document::Document* document,
                            const _jyx_telva_utl::String& visibleName);

// The document's view-options manager; null without document or manager.
view_options::ViewOptionsManager* viewOptionsOf(_jyx_telva_document::Document* document);

// Reads the whole of `text` as an unsigned 64-bit decimal number: digits
// only, at least one, no sign, no blank, no overflow. False, `value`
// untouched, otherwise (null included).
bool readRowValueNumber(const char* text, unsigned long long& value);

}  // namespace impl
}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_DESIGN_HANDLENODEOBJECTCONTEXT_H
