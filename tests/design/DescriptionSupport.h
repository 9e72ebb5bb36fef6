// Designs made from description text (tools/v2-design/Description.h), for
// tests and test programs alike: no test framework needed.
#ifndef TESTS_DESIGN_DESCRIPTIONSUPPORT_H
#define TESTS_DESIGN_DESCRIPTIONSUPPORT_H

#include <cstdio>
#include <string>

#include "v2-design/Description.h"

namespace design_test {

// The design memory `text` describes; an empty text describes no element.
inline _jyx_telva_v2::design::DesignMemory* fromDescription(
    const std::string& text, _jyx_telva_v2::types::TypesData* types = nullptr) {
    static std::string keep;
    keep = text;
    FILE* file = keep.empty() ? std::fopen("/dev/null", "r")
                              : fmemopen(const_cast<char*>(keep.data()), keep.size(), "r");
    _jyx_telva_utl::LineReader lines(file);
    return _jyx_telva_v2::design_tool::readDescription(lines, types);
}

}  // namespace design_test

#endif  // TESTS_DESIGN_DESCRIPTIONSUPPORT_H
