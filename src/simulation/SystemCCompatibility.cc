// The SystemC version check (see SystemCCompatibility.h).
#include "simulation/SystemCCompatibility.h"

#include <tcl.h>

#include <cstdlib>

#include "document/Document.h"
#include "simulation/Interfaces.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_v2 {
namespace simulation {

using _jyx_telva_document::Document;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

// The families of SystemC builds, in the order they are tried: two versions
// fit when the first family that names either names both.
const char* const kSystemCFamilies[] = {"hqo*", "nc*", "socd*"};

bool matchesFamily(const char* family, const String& version) {
    return !version.isNull() && Tcl_StringMatch(version.c_str(), family) != 0;
}

}  // namespace

void checkSystemCCompatibility(Document* document) {
    String required = Interfaces::getStringFromModel(document, Interfaces::SystemCVersion);
    const char* fromEnvironment = std::getenv("V2_SYSTEMC_VERSION");
    String running = fromEnvironment != nullptr ? String(fromEnvironment) : String();
    if (required.isNull() == running.isNull() && (required.isNull() || required == running)) return;
    for (const char* family : kSystemCFamilies) {
        bool requiredIn = matchesFamily(family, required);
        bool runningIn = matchesFamily(family, running);
        if (!requiredIn && !runningIn) continue;
        if (requiredIn && runningIn) return;
        StringBuffer message(256, true);
        message << "Wrong SystemC version: " << (running.isNull() ? "" : running.c_str())
                << ".\nPlease invoke Telva with " << (required.isNull() ? "" : required.c_str())
                << ".";
        Exception::throwException(String(message));
    }
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
