// What design rows read of their simulation document (see
// HandleNodeObjectContext.h).
#include "ui/design/HandleNodeObjectContext.h"

#include <climits>
#include <cstring>

#include "document/Document.h"
#include "simulation/CurrentProcessModel.h"
#include "simulation/Interfaces.h"
#include "view_options/ViewOptionsManager.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace design {
namespace impl {

// Identity is decided by path text alone, so visibleName must be spelled as the model spells its
// hierarchical path. The process icon asks this before it decodes the watch status, so a match
// takes precedence over that status.
bool isActualCurrentProcess(_jyx_telva_document::Document* document,
                            const _jyx_telva_utl::String& visibleName) {
    if (document == nullptr || visibleName.isNull()) return false;
    auto* model = dynamic_cast<simulation::CurrentProcessModelInterface*>(
        document->getModel(simulation::Interfaces::CurrentProcess));
    if (model == nullptr) return false;
    const _jyx_telva_utl::String current = model->getActualCurrentProcessHierarchicalPath();
    // A null current path matches no row, and testing it first keeps strcmp from reading null.
    return !current.isNull() && std::strcmp(current.c_str(), visibleName.c_str()) == 0;
}

view_options::ViewOptionsManager* viewOptionsOf(_jyx_telva_document::Document* document) {
    return document == nullptr ? nullptr : document->getModel(view_options::ViewOptionsManager::ID);
}

bool readRowValueNumber(const char* text, unsigned long long& value) {
    if (text == nullptr || *text == 0) return false;
    unsigned long long n = 0;
    for (const char* p = text; *p != 0; ++p) {
        if (*p < '0' || *p > '9') return false;
        const unsigned digit = unsigned(*p - '0');
        // Tested before multiplying, because unsigned overflow wraps silently: with n at
        // 1844674407370955161 a next digit 5 still fits, giving ULLONG_MAX, while 6 lowers the
        // limit to 1844674407370955160 and is refused.
        if (n > (ULLONG_MAX - digit) / 10) return false;
        n = n * 10 + digit;
    }
    // Stored only after the last character passed, so "12x" leaves the caller's value alone.
    value = n;
    return true;
}

}  // namespace impl
}  // namespace design
}  // namespace ui
}  // namespace _jyx_telva_v2
