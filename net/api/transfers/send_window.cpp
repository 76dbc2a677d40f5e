/*
 * Counts open windows process-wide, so each limit is an even share of the overall bound. A sender
 * calls restart per (re)start, sent per chunk, confirmed per confirmation, and limit before
 * sending.
 */
#include "send_window.h"

#include "library_state.h"
#include "transfer_limits.h"

#include <algorithm>

namespace qel {
namespace {

constexpr int64_t Gain = 2;

// The windows open in the process, which share the bound in all.
size_t& openWindows() {
    static size_t count = 0;
    return count;
}

}  // namespace

SendWindow::SendWindow() {
    ++openWindows();
}

SendWindow::~SendWindow() {
    close();
}

void SendWindow::close() {
    // open_ makes close run once, so a destructor after an explicit close does not count the
    // window twice.
    if (open_) {
        open_ = false;
        --openWindows();
    }
}

int64_t SendWindow::bestRate() const {
    return *std::max_element(rates_.begin(), rates_.end());
}

int64_t SendWindow::limit() const {
    const int64_t share =
        transfer_limits::WindowBytesInAll / static_cast<int64_t>(std::max<size_t>(openWindows(), 1));
    const int64_t bound = std::min({transfer_limits::MaxWindowBytes, share,
                                    library().outgoingBounds.maxQueuedBytes / 4});
    return std::max(std::min(window_, bound), chunkBytes_);
}

void SendWindow::sent(int64_t lastByte, int64_t confirmedThrough, int64_t nowMs) {
    if (!timed_) {
        timed_ = TimedChunk{lastByte, confirmedThrough, nowMs};
    }
}

void SendWindow::confirmed(int64_t confirmedThrough, int64_t nowMs) {
    if (!timed_ || confirmedThrough < timed_->lastByte) {
        return;
    }
    const int64_t roundTripMs = std::max<int64_t>(nowMs - timed_->sentAtMs, 0);
    const int64_t delivered = confirmedThrough - timed_->confirmedAtSend;
    timed_.reset();  // the next chunk handed over times the next round trip
    shortestRoundTripMs_ = std::min(shortestRoundTripMs_.value_or(roundTripMs), roundTripMs);
    // 128 KiB delivered in 20 ms gives 6553 bytes/ms; a round trip under 1 ms counts as 1.
    const int64_t rate = delivered / std::max<int64_t>(roundTripMs, 1);
    rates_[rounds_++ % RatesKept] = rate;
    if (growing_) {
        // The window doubles only for a rate a quarter above the best so far: from 4000, a rate of
        // 5000 or more.
        if (rate >= fullRate_ + fullRate_ / 4) {
            fullRate_ = rate;
            flatRounds_ = 0;
            window_ = std::min(2 * window_, transfer_limits::MaxWindowBytes);
        } else if (++flatRounds_ >= 3) {
            growing_ = false;
        }
    }
    // What the path carries now, if that is more than the window holds.
    const int64_t carried = Gain * bestRate() * std::max<int64_t>(*shortestRoundTripMs_, 1);
    window_ = std::max(window_, std::min(carried, transfer_limits::MaxWindowBytes));
}

void SendWindow::restart(int64_t chunkBytes) {
    chunkBytes_ = chunkBytes;
    timed_.reset();
    shortestRoundTripMs_.reset();
    rates_.fill(0);
    rounds_ = 0;
    growing_ = true;
    window_ = std::max(transfer_limits::FirstWindowBytes, 2 * chunkBytes);
    fullRate_ = 0;
    flatRounds_ = 0;
}

}  // namespace qel
