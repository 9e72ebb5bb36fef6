#include "simulation/SessionClients.h"

#include <algorithm>

#include "simulation/SimulationSession.h"

namespace _jyx_telva_v2 {
namespace tlm_client {
TlmClientListener::~TlmClientListener() {}
TlmClient::~TlmClient() {}
}  // namespace tlm_client

namespace profiling_client {
ProfilingClientListener::~ProfilingClientListener() {}
ProfilingClient::~ProfilingClient() {}
}  // namespace profiling_client

namespace simulation {

namespace {

// The list as it is now, each client held for the walk.
template <class C>
std::vector<_jyx_telva_object::ObjRef<C>> copyOf(
    const std::vector<_jyx_telva_object::ObjRef<C>>& list) {
    return list;
}

template <class C, class L>
void attach(std::vector<_jyx_telva_object::ObjRef<C>>& list, C* client, L* listener) {
    list.emplace_back(client);
    client->addListener(listener);
}

template <class C>
void detach(std::vector<_jyx_telva_object::ObjRef<C>>& list, C* client) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [client](const _jyx_telva_object::ObjRef<C>& entry) {
                                  return static_cast<C*>(entry) == client;
                              }),
               list.end());
}

}  // namespace

void SimulationSession::addTlmClient(TlmClient* client) {
    if (client == nullptr) return;
    attach(tlmClients, client, static_cast<tlm_client::TlmClientListener*>(tlmClientListener));
    notifyListeners(SimulationSessionListener::TlmClientsChanged{this});
}

void SimulationSession::removeTlmClient(TlmClient* client) {
    if (client == nullptr) return;
    detach(tlmClients, client);
    notifyListeners(SimulationSessionListener::TlmClientsChanged{this});
}

void SimulationSession::getTlmClients(_jyx_telva_utl::OutIterator<TlmClient*>& out) {
    for (auto& client : copyOf(tlmClients))
        if (client->isAlive()) out.push(client);
}

void SimulationSession::refreshTlmClients() {
    for (auto& client : copyOf(tlmClients))
        if (client->isAlive()) client->refresh();
}

void SimulationSession::syncTimeInTlmClients(int64_t time) {
    for (auto& client : copyOf(tlmClients))
        if (client->isAlive()) client->syncTime(time);
}

void SimulationSession::addProfilingClient(ProfilingClient* client) {
    if (client == nullptr) return;
    attach(profilingClients, client,
           static_cast<profiling_client::ProfilingClientListener*>(profilingClientListener));
    notifyListeners(SimulationSessionListener::ProfilingClientsChanged{this});
}

void SimulationSession::removeProfilingClient(ProfilingClient* client) {
    if (client == nullptr) return;
    detach(profilingClients, client);
    notifyListeners(SimulationSessionListener::ProfilingClientsChanged{this});
}

void SimulationSession::getProfilingClients(_jyx_telva_utl::OutIterator<ProfilingClient*>& out) {
    for (auto& client : copyOf(profilingClients))
        if (client->isAlive()) out.push(client);
}

void SimulationSession::refreshProfilingClients() {
    for (auto& client : copyOf(profilingClients))
        if (client->isAlive()) client->refresh();
}

}  // namespace simulation
}  // namespace _jyx_telva_v2
