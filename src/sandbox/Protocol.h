// The messages between the program and its script reader
// (sandbox/Sandbox.h lists them), encoded and decoded here for both sides.
//
// A message is a Tcl list of words, its first word the kind. It travels as
// one frame over a stream socket:
//
//   part      size          meaning
//   length    1 to 9 bytes  the payload's length in bytes, decimal ASCII
//   newline   1 byte        "\n"
//   payload   length bytes  the list's string form, as Tcl holds it (UTF-8,
//                           NUL written as C0 80)
//
// A frame whose length is not a number, has more than 9 digits or exceeds
// the receiver's bound, or whose payload is no list, is damage: the
// receiver stops reading that channel. The panic frame of the reader is the
// one written without Tcl (panicFrame): "panic {TEXT}", TEXT without list
// syntax.
//
// Main thread only; nothing here evaluates Tcl.
#ifndef SANDBOX_PROTOCOL_H
#define SANDBOX_PROTOCOL_H

#include <cstddef>
#include <initializer_list>
#include <string>

#include "tcl/TclObject.h"

namespace _jyx_telva_sandbox {
namespace impl {

using _jyx_telva_tcl::utl::TclObject;

// The list of the words.
TclObject message(std::initializer_list<TclObject> words);
// The kind of a message (its first word); "" for none.
std::string kindOf(const TclObject& message);

// One side of the socket: messages out on `out`, in from `in` (the same
// descriptor, or the reader's standard output and input).
class Channel {
  public:
    Channel(int in, int out, size_t maxPayload);

    // Sends one frame; false when the other side is gone.
    bool send(const TclObject& message);

    enum Result { MESSAGE, CLOSED, TIMEOUT, DAMAGED };
    // The next message into `message`, waiting at most `milliseconds` (a
    // negative value: as long as it takes). After CLOSED or DAMAGED the
    // channel answers the same again.
    Result receive(TclObject& message, long milliseconds);

  private:
    // The frame at the front of `buffer` into `message`; MESSAGE, DAMAGED,
    // or TIMEOUT for "not whole yet".
    Result takeFrame(TclObject& message);

    int in;
    int out;
    size_t maxPayload;
    std::string buffer;
    bool broken = false;
};

// The panic frame of `text` into `frame` (at most `size` bytes, text cut to
// fit), written without allocating: the reader's last word when Tcl
// panics, out of memory. Answers the frame's length.
size_t panicFrame(const char* text, char* frame, size_t size);

}  // namespace impl
}  // namespace _jyx_telva_sandbox

#endif  // SANDBOX_PROTOCOL_H
