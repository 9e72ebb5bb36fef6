// The client of a run's converter: the companion program that turns the
// run's recordings into the wave database and the analysis database.
//
// One ConverterClient serves one simulation session (ConverterSession, what
// the client reads of it). Nothing is started when the client is made: the
// first addTracks or update starts the converter through the script
// library's builder of "WaveDbConverter" connections (::Application::
// run_and_wait_for_connection "WaveDbConverter" invoke.exe {-exename
// v2.wave_db.converter.main </dev/null >/dev/null 2>/dev/null}), with these
// variables set in this program's environment first (a value that cannot be
// had unsets its variable; they stay set afterwards):
//
//   CONVERTER_SIMULATION_DIRECTORY   the session's simulation directory
//   CONVERTER_HAS_DELTAS             the document's SaveDeltaCycles
//   CONVERTER_HAS_COUNTERS           SaveEventsCounter
//   CONVERTER_HAS_EVENT_DEBUGGING    EnableEventDebugging
//   CONVERTER_HAS_STACK_LOGGING      EnableStackLogging
//   CONVERTER_POST_SIMULATION_MODE   PostSimulationMode
//   CONVERTER_TIME_PARAMS            {RESOLUTION_FS DEFAULT_UNIT_TICKS}
//
// Protocol, over the "WaveDbConverter" connection:
//   to the converter    ::v2::wave_db::converter::add_tracks FLAG TRACKS
//                       ::v2::wave_db::converter::update VALUE ?REACHED?
//                       ::v2::wave_db::converter::cancel
//   from the converter  ::v2::simulation::wave_db_updated FIRST SECOND
//                       ::v2::simulation::analysis_db_updated FIRST SECOND
// The two callbacks reach the client whose live connection carried them
// (converterClientMap; "-overrideconnection NAME" names one), and become
// events for its listeners (missing arguments are empty values; a listener
// that throws an Exception is skipped). The listeners hear them with the
// recording of user actions held off (document/RecordReplay.h): what they
// write into documents is never recorded as the user's.
//
// States: made (connection named, not open, not in the map); connected (the
// first addTracks or update started the converter; in the map); closed
// (cancel or the converter's end took it out of the map; a later addTracks
// or update starts a new converter).
//
// Main thread only. The start and every throwing call wait in nested event
// loops: converter callbacks may run in the middle of addTracks or update.
#ifndef COMPANIONS_WAVE_CONVERTERCLIENT_H
#define COMPANIONS_WAVE_CONVERTERCLIENT_H

#include "document/Document.h"
#include "object/Object.h"
#include "object/WeakObjectList.h"
#include "tcl/TclObject.h"
#include "tcl/net/Connection.h"
#include "tcl/net/ConnectionObjectsMap.h"
#include "tcl/net/Rpc.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace simulation {

class ConverterClient;

// What a converter client reads of the session it serves.
class ConverterSession : public _jyx_telva_object::DefaultObject {
  public:
    ~ConverterSession() override;
    // The simulation directory; null or "" when there is none.
    virtual _jyx_telva_utl::String getSimulationDirectory() const = 0;
    // The simulation document; null when it is gone.
    virtual _jyx_telva_document::Document* getConverterDocument() const = 0;
    // The time resolution in femtoseconds and the default time unit in
    // ticks of it.
    virtual double getTimeResolution() const = 0;
    virtual unsigned long long getDefaultTimeUnitTicks() const = 0;
};

class ConverterClientListener : public _jyx_telva_object::DefaultObject {
  public:
    // The converter's two reports: the client that received the call and
    // the callback's first two arguments (empty values when absent). An
    // event lives for its delivery only.
    struct WaveDatabaseUpdatedEvent {
        ConverterClient* client;
        _jyx_telva_tcl::utl::TclObject first;
        _jyx_telva_tcl::utl::TclObject second;
    };
    struct AnalysisDatabaseUpdatedEvent {
        ConverterClient* client;
        _jyx_telva_tcl::utl::TclObject first;
        _jyx_telva_tcl::utl::TclObject second;
    };

    ~ConverterClientListener() override;
    virtual void fire(const WaveDatabaseUpdatedEvent& event) = 0;
    virtual void fire(const AnalysisDatabaseUpdatedEvent& event) = 0;
};

class ConverterClient : public _jyx_telva_object::Model<ConverterClientListener>,
                        public _jyx_telva_tcl::net::ConnectionListener {
  public:
    // Null for a null session, and null, making nothing, while a creation is
    // under way further up (clientIsCreating bound). Otherwise a new client
    // that nobody holds yet: the caller keeps it with a strong reference
    // before the next finalization pass. A Tcl error of the one-time set-up
    // throws.
    static ConverterClient* createConverterClient(ConverterSession* session);

    explicit ConverterClient(ConverterSession* session);
    ~ConverterClient() override;

    // Sends add_tracks FLAG TRACKS (starting the converter when needed);
    // the answer is ignored, an error throws.
    void addTracks(const _jyx_telva_tcl::utl::TclObject& tracks, bool flag);
    // Sends update VALUE (starting the converter when needed); the answer is
    // ignored, an error throws. With `reached`, update VALUE REACHED: the
    // simulated time (ticks) the run had reached when its recording reached
    // VALUE, the analysis database's run time where no recorded event lies
    // later.
    void update(unsigned long long value);
    void update(unsigned long long value, unsigned long long reached);
    // Takes the client out of the map, sends cancel when the connection is
    // open (never starting anything, never throwing) and closes it.
    void cancel();

    // The connection closed: the client leaves the map.
    void fire(const _jyx_telva_tcl::net::ConnectionClosedEvent& event) override;
    using _jyx_telva_tcl::net::ConnectionListener::fire;

    // The Tcl name of the live connection ("" when none).
    _jyx_telva_utl::String getTclConnectionName() const;
    _jyx_telva_tcl::net::RpcConnection* getConnection() const { return connection; }

    // The callbacks (see the top); each answers an empty value.
    _jyx_telva_tcl::utl::TclObject wave_db_updated(const _jyx_telva_tcl::utl::TclObject& args);
    _jyx_telva_tcl::utl::TclObject analysis_db_updated(const _jyx_telva_tcl::utl::TclObject& args);

    // Registers the two callback commands and the script library's builder
    // of "WaveDbConverter" connections, once per process; a Tcl error
    // throws (and the next call tries again).
    static void init();

    // The clients with an open converter connection, by connection name.
    static _jyx_telva_tcl::net::ConnectionObjectsMap<ConverterClient>& converterClientMap();
    // Bound to true while createConverterClient makes a client.
    static _jyx_telva_utl::LocalVariable<bool> clientIsCreating;

    // Starts the converter for a client (run by the connection layer).
    class ConverterConnectionBuilder : public _jyx_telva_tcl::net::DefaultConnectionBuilder {
      public:
        ConverterConnectionBuilder(ConverterClient* client, ConverterSession* session);
        ~ConverterConnectionBuilder() override;
        // Empty when the client or the session is gone; otherwise sets the
        // environment, asks the connection manager for a new connection and
        // puts the client in the map.
        _jyx_telva_tcl::utl::TclObject build() override;

      private:
        _jyx_telva_object::WeakObjRef<ConverterClient> client;
        _jyx_telva_object::WeakObjRef<ConverterSession> session;
    };

  private:
    _jyx_telva_object::WeakObjRef<ConverterSession> session;
    _jyx_telva_object::ObjRef<_jyx_telva_tcl::net::RpcConnection> connection;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // COMPANIONS_WAVE_CONVERTERCLIENT_H
