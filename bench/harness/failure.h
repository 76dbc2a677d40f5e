#pragma once

#include <csignal>
#include <stdexcept>

namespace bench {

// A benchmark that cannot go on; the text says why. Thrown rather than
// exiting, so that child processes and temporary files are cleaned up on the
// way out.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Set by an interrupt, a hang-up or a termination request: the next wait of
// the benchmark throws, and the clean-up runs as for any failure.
inline volatile std::sig_atomic_t stopRequested = 0;

inline void stopOnSignals() {
    struct sigaction action {};
    action.sa_handler = [](int) { stopRequested = 1; };
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

inline void throwIfStopRequested() {
    if (stopRequested != 0) {
        throw Failure("stopped by a signal");
    }
}

}  // namespace bench
