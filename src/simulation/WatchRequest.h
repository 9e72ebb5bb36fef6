// One reader's request for the value of one object, as the simulation
// document's watcher model (WatcherModel.h) takes it: the reader derives
// from it and is told when the value arrives or goes away.
#ifndef SIMULATION_WATCHREQUEST_H
#define SIMULATION_WATCHREQUEST_H

#include "object/Object.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace simulation {

class WatchRequest : public _jyx_telva_object::DefaultObject {
  public:
    typedef _jyx_telva_utl::String String;

    WatchRequest() : radix('u') {}
    ~WatchRequest() override;

    // False: not sent and not told; the model lets go of the request
    // (requestDropped) when it would send it or ask it again at a stop.
    virtual bool isWatchRequestRelevant() { return true; }
    // The model let go of the request (it was not relevant); `result` has
    // been set to null. The reader asks again (addRequest) when it needs
    // the value.
    virtual void requestDropped() {}
    // A value has been stored in `result`.
    virtual void valueReady() = 0;
    // `result` has been set to null (no value, or the values of the last
    // stop dropped).
    virtual void valueMissing() {}

    // Whether `result` differs from the value it held at the last
    // valueReady (true at the first, and for a null result after a
    // value): a reader that shows the value redraws only when it changed.
    bool isResultNew() const { return !(result == readyResult); }
    // Stores `text` (null: none) as the result. A text equal to the one
    // last told shares that value's storage: the same value again, as
    // at most stops, costs no copy.
    void storeResult(const char* text);

    // The last value received; null while none is known.
    String result;
    // The value of `result` when valueReady last returned; null before
    // the first. Kept across clearResults.
    String readyResult;
    // The radix letter the object's watch is created with.
    char radix;
};

}  // namespace simulation
}  // namespace _jyx_telva_v2

#endif  // SIMULATION_WATCHREQUEST_H
