// Both sides of a connection's strings cache for the tests of the Tcl wire
// form: codes from 1 in order of first use.
#ifndef TESTS_TCL_STRINGSCACHETESTSUPPORT_H
#define TESTS_TCL_STRINGSCACHETESTSUPPORT_H

#include <map>
#include <string>
#include <typeinfo>

#include "tcl/Serializer.h"
#include "utl/String.h"

namespace tcl_test {

class StringsCache : public _jyx_telva_tcl::utl::OutStringsCache,
                     public _jyx_telva_tcl::utl::InStringsCache {
  public:
    int cacheOutString(const _jyx_telva_utl::String& text) const override {
        auto found = codes.find(text.c_str());
        if (found != codes.end()) return found->second;
        int code = int(codes.size()) + 1;
        codes[text.c_str()] = code;
        return code;
    }
    _jyx_telva_utl::String getInString(int code) const override {
        for (const auto& entry : codes) {
            if (entry.second == code) return _jyx_telva_utl::String(entry.first.c_str());
        }
        return _jyx_telva_utl::String();
    }
    // The code of a type's name.
    int code(const std::type_info& type) const {
        return cacheOutString(_jyx_telva_utl::String(type.name()));
    }

  private:
    mutable std::map<std::string, int> codes;
};

}  // namespace tcl_test

#endif  // TESTS_TCL_STRINGSCACHETESTSUPPORT_H
