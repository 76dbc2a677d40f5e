#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace qel {

// How many bytes of one transfer paced by its receiver's confirmations may
// travel unconfirmed, as a TCP window grows: twice what the rate measured
// over the last round trips carries in the shortest round trip seen, so
// that a window that limits the rate doubles every round trip, and one
// that the path limits stays twice the bytes the path holds. It starts at
// transfer_limits::FirstWindowBytes and stays within the per-transfer bound,
// a quarter of what a connection may queue, and this transfer's share of the
// bound in all (every window open in the process shares it evenly); never
// below one chunk.
//
// A round trip is timed one chunk at a time: from its handing over to the
// confirmation that covers it; the bytes confirmed meanwhile give the rate.
class SendWindow {
  public:
    SendWindow();
    ~SendWindow();
    SendWindow(const SendWindow&) = delete;
    SendWindow& operator=(const SendWindow&) = delete;

    // The bytes that may be unconfirmed now, for chunks of `chunkBytes`.
    int64_t limit(int64_t chunkBytes) const;

    // The chunk ending at `lastByte` was handed over at `nowMs`, while the
    // receiver had confirmed up to `confirmedThrough`.
    void sent(int64_t lastByte, int64_t confirmedThrough, int64_t nowMs);
    // The receiver has confirmed up to `confirmedThrough` at `nowMs`.
    void confirmed(int64_t confirmedThrough, int64_t nowMs);
    // The transfer starts again on a route that may be another: the round
    // trip and the rate are measured afresh.
    void restart();
    // The transfer has ended: its share goes to the others.
    void close();

  private:
    struct TimedChunk {
        int64_t lastByte = 0;
        int64_t confirmedAtSend = 0;
        int64_t sentAtMs = 0;
    };
    static constexpr size_t RatesKept = 8;  // round trips the rate is the best of

    int64_t bestRate() const;  // bytes per ms

    std::optional<TimedChunk> timed_;
    std::optional<int64_t> shortestRoundTripMs_;
    std::array<int64_t, RatesKept> rates_{};  // bytes per ms, the last round trips'
    size_t rounds_ = 0;
    bool open_ = true;
};

}  // namespace qel
