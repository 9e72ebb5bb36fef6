// The viewer's message grammar (see WaveMessages.h).
#include "companions/wave/WaveMessages.h"

namespace _jyx_telva_wave {
namespace messages {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// Builds the viewer's messages as Tcl lists: {kind value} pairs for the arguments, and call lists
// that carry such expressions as their last elements. A caller wraps its values first, then hands
// them to staticCall or objectCall with a class, a method and a descriptor; nothing is sent from
// here.
const char* const kRemoteInterface = "COM/owz/wfe/RemoteInterface";
// The "$" is the JVM's separator between a class and one nested in it.
const char* const kWaveClass = "COM/owz/wfe/RemoteInterface$Wave";
const char* const kSignalDescription = "COM/owz/wfe/sim/SignalDescription";

namespace {

// A new list of the two words.
TclObject pair(const char* kind, const TclObject& value) {
    TclObject list;
    list.makeEmptyList();
    list << kind << value;
    return list;
}

}  // namespace

TclObject text(const String& value) {
    // A null String becomes the bare word null, while the text "null" becomes {string null}, so
    // the two stay distinct.
    if (value.isNull()) return null();
    return pair("string", TclObject(value));
}

TclObject null() { return TclObject("null"); }

TclObject intValue(int32_t value) { return pair("int", TclObject(int(value))); }

TclObject longValue(int64_t value) { return pair("long", TclObject((long long)value)); }

TclObject doubleValue(double value) { return pair("double", TclObject(value)); }

TclObject staticCall(const char* classPath, const char* method, const char* descriptor,
                     std::initializer_list<TclObject> arguments) {
    TclObject list;
    list.makeEmptyList();
    list << "scall" << classPath << method << descriptor;
    // Each argument is appended as one element: intValue(5) stays the nested {int 5} and does not
    // spread into two words.
    for (const TclObject& argument : arguments) list << argument;
    return list;
}

TclObject objectCall(const TclObject& target, const char* classPath, const char* method,
                     const char* descriptor, std::initializer_list<TclObject> arguments) {
    TclObject list;
    list.makeEmptyList();
    list << "ocall" << target << classPath << method << descriptor;
    for (const TclObject& argument : arguments) list << argument;
    return list;
}

}  // namespace messages
}  // namespace _jyx_telva_wave
