#pragma once

#include <cstdint>
#include <limits>

namespace qel {

// One wait of a transfer and when it is over: a sender waiting for a
// confirmation or for its receiver's answer, gives up once the wait is
// overdue. Every wait of the transfers is judged here, alike.
class TransferDeadline {
  public:
    // The wait starts at `fromMs` and lasts `boundMs`.
    void start(int64_t fromMs, int64_t boundMs) {
        dueAtMs_ = boundMs > std::numeric_limits<int64_t>::max() - fromMs ? std::numeric_limits<int64_t>::max()
                                                                           : fromMs + boundMs;
    }
    void stop() { dueAtMs_ = 0; }
    bool running() const { return dueAtMs_ != 0; }
    bool overdue(int64_t nowMs) const { return dueAtMs_ != 0 && nowMs >= dueAtMs_; }

  private:
    int64_t dueAtMs_ = 0;  // tick count; 0 while nothing is awaited
};

}  // namespace qel
