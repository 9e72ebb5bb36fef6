// Arguments of the analysis test entry's commands: a document or an
// analysis window named by its identifier, and sorted lists of texts.
#ifndef TESTS_UI_ENTRY_ENTRYARGUMENTS_H
#define TESTS_UI_ENTRY_ENTRYARGUMENTS_H

#include <algorithm>
#include <string>
#include <vector>

#include "document/DocumentManager.h"
#include "tcl/TclObject.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "utl/Exception.h"

namespace testentry {

// The document whose identifier is element `index` of `arguments`; throws
// "no such document".
inline _jyx_telva_document::Document* documentArgument(
    const _jyx_telva_tcl::utl::TclObject& arguments, int index) {
    _jyx_telva_document::Document* document =
        _jyx_telva_document::DocumentManager::singleton()->getDocument(
            arguments.getElement(index).getInteger_ex());
    if (document == nullptr) _jyx_telva_utl::Exception::throwException("no such document");
    return document;
}

// The same for an analysis window; throws "not an analysis window".
inline _jyx_telva_v2::ui::analysis::window::AnalysisWindow& windowArgument(
    const _jyx_telva_tcl::utl::TclObject& arguments, int index) {
    auto* window = dynamic_cast<_jyx_telva_v2::ui::analysis::window::AnalysisWindow*>(
        documentArgument(arguments, index));
    if (window == nullptr) _jyx_telva_utl::Exception::throwException("not an analysis window");
    return *window;
}

// A sorted list of the texts of a container's members.
template <class Set>
_jyx_telva_tcl::utl::TclObject sorted(const Set& members) {
    std::vector<std::string> texts;
    for (const auto& member : members) texts.push_back(member.getString(""));
    std::sort(texts.begin(), texts.end());
    _jyx_telva_tcl::utl::TclObject list;
    list.makeEmptyList();
    for (const std::string& t : texts) list << t.c_str();
    return list;
}

}  // namespace testentry

#endif  // TESTS_UI_ENTRY_ENTRYARGUMENTS_H
