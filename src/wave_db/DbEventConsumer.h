// The receivers of (time, value) events: what the wave database's writer
// feeds (run recognizers, output iterators) and what its reader hands events
// to (viewers, time converters).
#ifndef WAVE_DB_DBEVENTCONSUMER_H
#define WAVE_DB_DBEVENTCONSUMER_H

#include <cstdint>

namespace _jyx_telva_v2 {
namespace wave_db {

// Receives events in time order and is flushed when its producer is done
// with it. A consumer fed by the reader receives values in database format
// (wave_db/DbLayout.h); one fed by the writer receives them in memory order.
class DbEventConsumer {
  public:
    // Nothing by default.
    virtual void flush() {}
    // One event: its time and a pointer to its value bytes, or null for an
    // unknown value. The bytes belong to the caller and live only during the
    // call.
    virtual void append(int64_t time, const void* value) = 0;
    virtual ~DbEventConsumer() {}
};

// Drops every event; the writer's consumer of tracks whose values have no
// bytes.
class DbNullEventConsumer : public DbEventConsumer {
  public:
    void flush() override {}
    void append(int64_t, const void*) override {}
};

// Keeps the time of the last event it received (0 until then).
class DbGetTimeEventConsumer : public DbEventConsumer {
  public:
    DbGetTimeEventConsumer() : time(0) {}
    void append(int64_t t, const void*) override { time = t; }

    int64_t time;
};

}  // namespace wave_db
}  // namespace _jyx_telva_v2

#endif  // WAVE_DB_DBEVENTCONSUMER_H
