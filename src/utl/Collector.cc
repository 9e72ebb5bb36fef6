// The non-template collectors.
#include "utl/Collector.h"

#include <utility>

namespace _jyx_telva_utl {

StringVector::~StringVector() {
    // Release front to back before the storage goes (vector's own order is
    // unspecified).
    for (String& s : elements) s = String();
}

void StringVector::push(String value) { elements.push_back(std::move(value)); }

StringGetter::~StringGetter() {}

}  // namespace _jyx_telva_utl
