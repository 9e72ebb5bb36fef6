// TLM and profiling clients: further viewers of a run that attach
// themselves to a simulation session. The program has no client of either
// kind; these are the operations the session calls on them:
//
//   isAlive    whether the client takes requests (one that does not is
//              skipped silently: no refresh, no time, not handed out)
//   refresh    re-read the session after a start, reset, elaboration or
//              database update
//   syncTime   (TLM only) move the client's view to a simulated time
//
// A client tells its listeners (the sessions it is attached to) of its end
// with its ClientDeadEvent; the session then detaches it.
#ifndef SIMULATION_SESSIONCLIENTS_H
#define SIMULATION_SESSIONCLIENTS_H

#include <cstdint>

#include "object/Object.h"
#include "object/WeakObjectList.h"

namespace _jyx_telva_v2 {
namespace tlm_client {

class TlmClient;

class TlmClientListener : public _jyx_telva_object::DefaultObject {
  public:
    struct ClientDeadEvent {
        TlmClient* client;
    };
    ~TlmClientListener() override;
    virtual void fire(const ClientDeadEvent& event) = 0;
};

class TlmClient : public _jyx_telva_object::Model<TlmClientListener> {
  public:
    ~TlmClient() override;
    virtual void refresh() = 0;
    virtual bool isAlive() = 0;
    virtual void syncTime(int64_t time) = 0;
};

}  // namespace tlm_client

namespace profiling_client {

class ProfilingClient;

class ProfilingClientListener : public _jyx_telva_object::DefaultObject {
  public:
    struct ClientDeadEvent {
        ProfilingClient* client;
    };
    ~ProfilingClientListener() override;
    virtual void fire(const ClientDeadEvent& event) = 0;
};

class ProfilingClient : public _jyx_telva_object::Model<ProfilingClientListener> {
  public:
    ~ProfilingClient() override;
    virtual void refresh() = 0;
    virtual bool isAlive() = 0;
};

}  // namespace profiling_client
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_SESSIONCLIENTS_H
