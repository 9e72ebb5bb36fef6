// Turns a hang of the code under test into a failure: `withinSeconds` runs
// its body and aborts the test program (with a message naming the step) when
// the body has not returned in time.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testsupport {

template <class Body>
void withinSeconds(int seconds, const char* what, Body body) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!finished.wait_for(lock, std::chrono::seconds(seconds), [&] { return done; })) {
            fprintf(stderr, "%s did not finish within %d s\n", what, seconds);
            abort();
        }
    });
    body();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
}

}  // namespace testsupport
