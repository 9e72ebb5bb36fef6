// Remote calls over a connection (see Rpc.h).
#include "tcl/net/Rpc.h"

#include "object/Finalizer.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_tcl {
namespace net {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;

// With self null, getConnection() reads the weak reference, so a Connection that has died shows up
// as null instead of a dangling pointer.
Rpc::Rpc(Connection* connection) : connection(connection), self(nullptr) {}

Rpc::Rpc(Connection* self, Self) : self(self) {}

Rpc::~Rpc() {}

// A non-null self wins; the weak reference stays empty in that case and is never consulted.
Connection* Rpc::getConnection() const { return self != nullptr ? self : connection.operator->(); }

TclObject Rpc::send(const char* method, const TclObject& request, bool rebuild, bool* sent,
                    long milliseconds) {
    *sent = false;
    Connection* target = getConnection();
    if (target == nullptr) return TclObject();
    // The nested event loops below must not finalize the connection.
    _jyx_telva_utl::Local<bool> noFinalization(
        _jyx_telva_object::Finalizer::getPreventFinalization(), true);
    // makeValid may start a companion and wait for it in a nested event
    // loop; its builder's Exception passes on.
    if (rebuild ? !target->makeValid() : !target->isValid()) return TclObject();
    // Built only after the validity check, because makeValid() may have replaced the library
    // object and a text read earlier would name the old one.
    TclObject command;
    command << TclObject(target->getTclConnection().getString()) << method << request;
    // Zero is still sent as a limit; only a negative value is left out. With 500 the command has
    // four words, [object, callWithin, request, 500]; with the default -1 it has three.
    if (milliseconds >= 0) command << TclObject(milliseconds);
    *sent = true;
    // Re-enters Tcl: the library waits for the answer in the event loop.
    return command.eval();
}

TclObject Rpc::call(const TclObject& request) {
    // Cleared before sending, so an Exception from the builder leaves null here and not the
    // previous call's answer.
    lastAnswer = TclObject();
    bool sent;
    lastAnswer = send("call", request, true, &sent);
    return lastAnswer;
}

TclObject Rpc::call_ex(const TclObject& request) {
    lastAnswer = TclObject();
    Connection* target = getConnection();
    if (target == nullptr) Exception::throwException("Null connection");
    bool sent;
    lastAnswer = send("call", request, true, &sent);
    TclObject answer = lastAnswer;
    if (!answer.isNull()) return answer;
    if (!sent) {
        // No send happened: the interpreter's result says nothing about it.
        _jyx_telva_utl::StringBuffer message(80, true);
        message << "Could not open a connection of type " << target->getName() << ".";
        Exception::throwException(String(message.makeString()));
    }
    // Reached only when the command was sent and yielded null, so the interpreter's result holds
    // this call's error.
    TclObject::throwTclError();
}

TclObject Rpc::weakCall(const TclObject& request) {
    lastAnswer = TclObject();
    bool sent;
    lastAnswer = send("call", request, false, &sent);
    return lastAnswer;
}

TclObject Rpc::weakCall_ex(const TclObject& request) {
    lastAnswer = TclObject();
    // Checked ahead of send() so that an unusable connection gives null and only a failed
    // evaluation throws. send() checks again, and !sent below covers a connection found invalid
    // there.
    Connection* target = getConnection();
    if (target == nullptr || !target->isValid()) return TclObject();
    bool sent;
    lastAnswer = send("call", request, false, &sent);
    TclObject answer = lastAnswer;
    if (!answer.isNull() || !sent) return answer;
    TclObject::throwTclError();
}

// `milliseconds` must not be negative: send() would drop it and callWithin would go out without
// its limit.
TclObject Rpc::weakCallWithin(const TclObject& request, long milliseconds) {
    lastAnswer = TclObject();
    bool sent;
    lastAnswer = send("callWithin", request, false, &sent, milliseconds);
    return lastAnswer;
}

TclObject Rpc::acall(const TclObject& request) {
    lastAnswer = TclObject();
    bool sent;
    lastAnswer = send("acall", request, true, &sent);
    return lastAnswer;
}

// The result of send() is discarded, so getLastAnswer() is null afterwards even on success.
void Rpc::call_when_possible(const TclObject& request) {
    lastAnswer = TclObject();
    bool sent;
    send("callWhenPossible", request, false, &sent);
}

// Connection is the first base, so it is fully constructed before Rpc stores the pointer to it.
RpcConnection::RpcConnection(const String& name, ConnectionBuilder* builder)
    : Connection(name, builder), Rpc(this, Self()) {}

// Bases are destroyed in reverse order: the Rpc part is gone by the time ~Connection closes the
// connection.
RpcConnection::~RpcConnection() {}

OutStringsCache::~OutStringsCache() {}

int OutStringsCache::cacheOutString(const String& text) const {
    auto found = known.find(text);
    if (found != known.end()) return found->second;
    TclObject command;
    command << connection << "cacheOutString" << text;
    const int number = command.eval().getInteger(0);
    // Zero marks failure and is not stored. If the library answers 7, later lookups of that text
    // return 7 without evaluating Tcl.
    if (number != 0) known[text] = number;
    return number;
}

}  // namespace net
}  // namespace _jyx_telva_tcl
