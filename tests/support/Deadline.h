// Turns a hang of the code under test into a failure: `withinSeconds` runs
// its body, and a `Deadline` watches the scope it lives in; either aborts
// the test program (with a message naming the step) when the body or the
// scope has not ended in time.
//
// A deadline is a watchdog, never a measure: give it a bound no load can
// reach (minutes for what takes milliseconds), so that only code that
// would never end meets it. Bounds the product promises are measured in
// the benchmarks.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class Deadline {
  public:
    Deadline(int seconds, std::string what)
        : watchdog([this, seconds, what] {
              std::unique_lock<std::mutex> lock(mutex);
              if (!finished.wait_for(lock, std::chrono::seconds(seconds), [&] { return done; })) {
                  fprintf(stderr, "%s did not finish within %d s\n", what.c_str(), seconds);
                  abort();
              }
          }) {}
    ~Deadline() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        finished.notify_one();
        watchdog.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

  private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog;  // last: it starts once the members above exist
};

template <class Body>
void withinSeconds(int seconds, const char* what, Body body) {
    Deadline deadline(seconds, what);
    body();
}

}  // namespace testsupport
