// The destructors of the clients' interfaces (see SessionClients.h; the
// session's lists of clients are in SimulationSession.cc).
#include "simulation/SessionClients.h"

namespace _jyx_telva_v2 {
namespace tlm_client {
TlmClientListener::~TlmClientListener() {}
TlmClient::~TlmClient() {}
}  // namespace tlm_client

namespace profiling_client {
ProfilingClientListener::~ProfilingClientListener() {}
ProfilingClient::~ProfilingClient() {}
}  // namespace profiling_client
}  // namespace _jyx_telva_v2
