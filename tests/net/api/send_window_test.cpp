#include "send_window.h"

#include "transfer_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace qel {
namespace {

constexpr int64_t Chunk = 10 * 1024;

// A path of one bottleneck and a fixed round trip, driven a millisecond at a
// time: the sender hands over chunks while its window has room, the
// bottleneck lets `rate` bytes a millisecond through, and each chunk is
// confirmed one round trip after it went through.
class PathOfOneBottleneck {
  public:
    PathOfOneBottleneck(SendWindow& window, int64_t roundTripMs)
        : window_(window), roundTripMs_(roundTripMs) {
        window_.restart(Chunk);
    }

    // Runs `ms` milliseconds at `rate` bytes a millisecond; the bytes
    // confirmed meanwhile.
    int64_t run(int64_t ms, int64_t rate) {
        const int64_t confirmedBefore = confirmed_;
        for (int64_t step = 0; step < ms; ++step, ++now_) {
            budget_ += rate;
            while (!queued_.empty() && budget_ >= Chunk) {
                budget_ -= Chunk;
                arriving_.push_back({queued_.front(), now_ + roundTripMs_});
                queued_.pop_front();
            }
            if (queued_.empty()) {
                budget_ = std::min(budget_, Chunk);  // an idle link saves nothing up
            }
            // Each confirmation lets the sender fill the window again, as
            // the transfer does.
            while (!arriving_.empty() && arriving_.front().atMs <= now_) {
                confirmed_ = arriving_.front().lastByte;
                arriving_.pop_front();
                window_.confirmed(confirmed_, now_);
                fillWindow();
            }
            fillWindow();
        }
        return confirmed_ - confirmedBefore;
    }

  private:
    struct Confirmation {
        int64_t lastByte = 0;
        int64_t atMs = 0;
    };

    void fillWindow() {
        while (sent_ - confirmed_ + Chunk <= window_.limit()) {
            sent_ += Chunk;
            queued_.push_back(sent_);
            window_.sent(sent_, confirmed_, now_);
        }
    }

    SendWindow& window_;
    int64_t roundTripMs_;
    int64_t now_ = 1;
    int64_t budget_ = 0;
    int64_t sent_ = 0;
    int64_t confirmed_ = 0;
    std::deque<int64_t> queued_;
    std::deque<Confirmation> arriving_;
};

TEST(SendWindowTest, GrowsToFillThePathAndKeepsItThroughASlowSpell) {
    struct Case {
        int64_t roundTripMs;
        int64_t rate;  // bytes a millisecond
    };
    const Case cases[] = {{1, 200 * 1024}, {5, 100 * 1024}, {10, 50 * 1024}, {20, 20 * 1024}};
    for (const Case& path : cases) {
        SCOPED_TRACE(path.roundTripMs);
        SendWindow window;
        PathOfOneBottleneck link(window, path.roundTripMs);
        link.run(3000, path.rate);
        const int64_t pathHolds = path.rate * path.roundTripMs;
        EXPECT_GE(window.limit(), std::min(pathHolds, transfer_limits::MaxWindowBytes));
        EXPECT_GE(link.run(1000, path.rate), 1000 * path.rate * 9 / 10);

        const int64_t grown = window.limit();
        link.run(40 * path.roundTripMs, path.rate / 20);  // many round trips of a slow spell
        EXPECT_EQ(window.limit(), grown);
        EXPECT_GE(link.run(1000, path.rate), 1000 * path.rate * 9 / 10);
    }
}

TEST(SendWindowTest, StaysWithinItsBoundsAndStartsAfreshOnARestart) {
    SendWindow window;
    PathOfOneBottleneck link(window, 50);
    link.run(5000, 1024 * 1024);  // far more than the bound carries
    EXPECT_EQ(window.limit(), transfer_limits::MaxWindowBytes);

    // Every window open shares the bound in all.
    const int64_t openInAll = 2 * transfer_limits::WindowBytesInAll / transfer_limits::MaxWindowBytes;
    std::vector<std::unique_ptr<SendWindow>> others;
    for (int64_t other = 1; other < openInAll; ++other) {
        others.push_back(std::make_unique<SendWindow>());
    }
    EXPECT_EQ(window.limit(), transfer_limits::WindowBytesInAll / openInAll);
    others.clear();
    EXPECT_EQ(window.limit(), transfer_limits::MaxWindowBytes);

    window.restart(Chunk);
    EXPECT_EQ(window.limit(), std::max(transfer_limits::FirstWindowBytes, 2 * Chunk));
}

}  // namespace
}  // namespace qel
