#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace qel {

// How many bytes of one transfer paced by its receiver's confirmations may
// travel unconfirmed, as a TCP window grows. It starts at
// transfer_limits::FirstWindowBytes (two chunks at least) and doubles with
// every round trip whose rate grew by a quarter at least, until three round
// trips in a row did not (the round trips of a small window may be long for
// reasons of their own, the system holding small writes back). From then on
// it grows to twice what the best rate of the last round trips carries in the
// shortest round trip seen, whenever that is more. It keeps what it has grown
// to: a slow spell is no sign that the path holds less, and only a (re)start
// of the transfer, after a lost route or a resume, measures it afresh. It
// stays within the per-transfer bound, a quarter of what a connection may
// queue, and this transfer's share of the bound in all (every window open in
// the process shares it evenly); never below one chunk.
//
// A round trip is timed one chunk at a time: from its handing over to the
// confirmation that covers it; the bytes confirmed meanwhile give the rate.
class SendWindow {
  public:
    SendWindow();
    ~SendWindow();
    SendWindow(const SendWindow&) = delete;
    SendWindow& operator=(const SendWindow&) = delete;

    // The bytes that may be unconfirmed now.
    int64_t limit() const;

    // The chunk ending at `lastByte` was handed over at `nowMs`, while the
    // receiver had confirmed up to `confirmedThrough`.
    void sent(int64_t lastByte, int64_t confirmedThrough, int64_t nowMs);
    // The receiver has confirmed up to `confirmedThrough` at `nowMs`.
    void confirmed(int64_t confirmedThrough, int64_t nowMs);
    // The transfer (re)starts, in chunks of `chunkBytes`, on a route that
    // may be another: the round trip and the rate are measured afresh.
    void restart(int64_t chunkBytes);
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

    int64_t chunkBytes_ = 0;
    std::optional<TimedChunk> timed_;
    std::optional<int64_t> shortestRoundTripMs_;
    std::array<int64_t, RatesKept> rates_{};  // bytes per ms, the last round trips'
    size_t rounds_ = 0;
    bool growing_ = true;        // the rate still grew as the window doubled
    int64_t window_ = 0;         // the window grown so far
    int64_t fullRate_ = 0;       // the best rate while it grows
    int32_t flatRounds_ = 0;     // round trips in a row the rate did not grow
    bool open_ = true;
};

}  // namespace qel
