// Remote calls: one Tcl command list evaluated by the companion at the other
// end of a connection, its result brought back as a Tcl value.
//
// A request is a TclObject holding a list, the name of a command of the
// companion followed by its arguments; it always travels as one word. Every
// form sends [library object, method, request], evaluated without throwing,
// so that a failure yields null and leaves the library's message as the
// interpreter's result. The forms differ in:
//
//   form                rebuilds an invalid     on failure   library method
//                       connection (makeValid)
//   call                yes                     null         call
//   call_ex             yes                     throws       call
//   weakCall            no                      null         call
//   weakCall_ex         no (invalid: null)      throws       call
//   weakCallWithin      no                      null         callWithin
//   acall               yes                     null         acall
//   call_when_possible  no                      nothing      callWhenPossible
//
// A synchronous call spins the event loop inside the library until the
// answer arrives: callbacks of any companion, scheduled actions and time-outs
// run meanwhile, and one of them may abort the connection, which ends the
// call with the library's error. Nested calls through the same Rpc are
// allowed; each overwrites lastAnswer and returns a copy taken at its own
// end.
//
// Main thread only.
#ifndef TCL_NET_RPC_H
#define TCL_NET_RPC_H

#include "object/Object.h"
#include "tcl/Serializer.h"
#include "tcl/TclObject.h"
#include "tcl/net/Connection.h"
#include "utl/HashMap.h"
#include "utl/String.h"

namespace _jyx_telva_tcl {
namespace net {

class Rpc {
  public:
    // Calls through `connection`, referred to weakly (null: every call finds
    // no connection).
    explicit Rpc(Connection* connection);
    ~Rpc();
    Rpc(const Rpc&) = delete;
    Rpc& operator=(const Rpc&) = delete;

    // Sends `request` once the connection is valid, rebuilding it when
    // needed. The companion's result, or null when nothing could be sent or
    // the call failed (the interpreter's result then holds why). An
    // Exception of the connection's builder passes on.
    _jyx_telva_tcl::utl::TclObject call(const _jyx_telva_tcl::utl::TclObject& request);
    // call, throwing instead of yielding null: "Null connection" when the
    // connection is gone; "Could not open a connection of type <name>."
    // when none could be made; otherwise the library's error text.
    _jyx_telva_tcl::utl::TclObject call_ex(const _jyx_telva_tcl::utl::TclObject& request);
    // call without rebuilding: null at once when the connection is not valid.
    _jyx_telva_tcl::utl::TclObject weakCall(const _jyx_telva_tcl::utl::TclObject& request);
    // weakCall; null (no exception) when the connection is gone or not
    // valid; a failed call on a valid connection throws the library's error.
    _jyx_telva_tcl::utl::TclObject weakCall_ex(const _jyx_telva_tcl::utl::TclObject& request);
    // weakCall waiting at most `milliseconds` for the answer: null past them
    // too (the library's message "<type> did not answer within N ms." as the
    // interpreter's result). For requests a stuck peer may never answer.
    _jyx_telva_tcl::utl::TclObject weakCallWithin(const _jyx_telva_tcl::utl::TclObject& request,
                                                  long milliseconds);
    // The library's asynchronous call (rebuilding like call): what the
    // library answers (the request id of the stand-in library), or null. The
    // answer is announced to the connection's listeners (AnswerReadyEvent).
    _jyx_telva_tcl::utl::TclObject acall(const _jyx_telva_tcl::utl::TclObject& request);
    // Hands `request` to the library to be sent when the connection allows;
    // nothing when the connection is not valid. No answer.
    void call_when_possible(const _jyx_telva_tcl::utl::TclObject& request);

    // The result of the latest call form (null after one that sent nothing
    // or failed).
    const _jyx_telva_tcl::utl::TclObject& getLastAnswer() const { return lastAnswer; }

  protected:
    // For RpcConnection: calls go through `self`, the object of which this
    // Rpc is a part. An object may not drop a weak reference to itself while
    // it is destroyed, so it holds none.
    struct Self {};
    Rpc(Connection* self, Self);

  private:
    // The connection, or null when it has died.
    Connection* getConnection() const;
    // Sends [object, method, request] (and `milliseconds` when not
    // negative) on a valid connection (rebuilding it first when `rebuild`);
    // `sent` tells whether anything was sent.
    _jyx_telva_tcl::utl::TclObject send(const char* method,
                                        const _jyx_telva_tcl::utl::TclObject& request, bool rebuild,
                                        bool* sent, long milliseconds = -1);

    _jyx_telva_tcl::utl::TclObject lastAnswer;
    _jyx_telva_object::WeakObjRef<Connection> connection;
    Connection* self;
};

// A connection that is also an Rpc over itself: what the owners of companion
// connections hold or derive from.
class RpcConnection : public Connection, public Rpc {
  public:
    // An empty connection of type `name` built by `builder` (see Connection).
    RpcConnection(const _jyx_telva_utl::String& name, ConnectionBuilder* builder);
    // Closes the connection.
    ~RpcConnection() override;
};

// The strings cache of the object-graph serializer over one library
// connection object: a string's number on that connection, as the library
// keeps them. The library never renumbers a text of a connection, so each
// cache object asks it once per text (a batch of thousands of objects of a
// few types asks a few times); a connection replaced meanwhile needs a new
// cache object.
class OutStringsCache : public _jyx_telva_tcl::utl::OutStringsCache {
  public:
    // `connection` may be null (every string then reads 0).
    explicit OutStringsCache(const _jyx_telva_tcl::utl::TclObject& connection)
        : connection(connection) {}
    ~OutStringsCache() override;
    // [connection cacheOutString text] as an int; 0 when that fails or
    // answers no integer (asked again next time).
    int cacheOutString(const _jyx_telva_utl::String& text) const override;

  private:
    _jyx_telva_tcl::utl::TclObject connection;
    // The numbers the connection gave, by text.
    mutable _jyx_telva_utl::StringHashMap<int> known;
};

}  // namespace net
}  // namespace _jyx_telva_tcl

#endif  // TCL_NET_RPC_H
