// The message grammar of the waveform viewer: how every remote call to the
// viewer is written.
//
// A request is one Tcl list, sent as the command of a remote call on the
// "Wave" connection (WaveConnection.h). Its words are expressions, each
// itself a list:
//
//   expression    form                                      Java meaning
//   text          string TEXT                               a String
//   null          null (one word)                           null; every text
//                                                           argument whose
//                                                           source is the null
//                                                           text is sent so
//   integer       int DECIMAL (signed 32-bit)               an int; flags 0/1
//   long          long DECIMAL (signed 64-bit)              a long; unsigned
//                                                           64-bit times go as
//                                                           their signed reading
//   real          double NUMBER                             a double
//   static call   scall CLASS METHOD DESCRIPTOR ARGUMENT... a static method's
//                                                           result
//   object call   ocall TARGET CLASS METHOD DESCRIPTOR      a method of the
//                 ARGUMENT...                               object TARGET
//                                                           yields
//   construction  new CLASS DESCRIPTOR ARGUMENT...          a new object
//   array         array ELEMENTTYPE EXPRESSION...           a Java array
//
// Class paths, method names and descriptors are Java's internal forms,
// passed as plain words; arguments follow the descriptor's parameters
// exactly. Every request is a static or an object call; the answer is the
// Tcl form of the method's result (a Java string arrives as a Tcl string),
// ignored for void methods. The viewer of the stand-in installation
// (v2home/bin/wave_viewer.tcl) reads the same grammar.
//
// The helpers below build expressions; they evaluate nothing.
#ifndef COMPANIONS_WAVE_WAVEMESSAGES_H
#define COMPANIONS_WAVE_WAVEMESSAGES_H

#include <cstdint>
#include <initializer_list>

#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_wave {
namespace messages {

// The class paths of the viewer's client.
extern const char* const kRemoteInterface;    // "COM/owz/wfe/RemoteInterface"
extern const char* const kWaveClass;          // "COM/owz/wfe/RemoteInterface$Wave"
extern const char* const kSignalDescription;  // "COM/owz/wfe/sim/SignalDescription"

// {string TEXT}; the one word "null" for the null String (an empty String
// is an empty text).
_jyx_telva_tcl::utl::TclObject text(const _jyx_telva_utl::String& value);
// "null".
_jyx_telva_tcl::utl::TclObject null();
// {int VALUE}.
_jyx_telva_tcl::utl::TclObject intValue(int32_t value);
// {long VALUE}.
_jyx_telva_tcl::utl::TclObject longValue(int64_t value);
// {double VALUE}, the number as Tcl prints a double.
_jyx_telva_tcl::utl::TclObject doubleValue(double value);
// {scall CLASS METHOD DESCRIPTOR ARGUMENT...}.
_jyx_telva_tcl::utl::TclObject staticCall(
    const char* classPath, const char* method, const char* descriptor,
    std::initializer_list<_jyx_telva_tcl::utl::TclObject> arguments);
// {ocall TARGET CLASS METHOD DESCRIPTOR ARGUMENT...}.
_jyx_telva_tcl::utl::TclObject objectCall(
    const _jyx_telva_tcl::utl::TclObject& target, const char* classPath, const char* method,
    const char* descriptor, std::initializer_list<_jyx_telva_tcl::utl::TclObject> arguments);

}  // namespace messages
}  // namespace _jyx_telva_wave

#endif  // COMPANIONS_WAVE_WAVEMESSAGES_H
