#pragma once

#include <cstdint>
#include <optional>

namespace qel {

// One pass of a timer that looks at its watches: when it runs, and how often
// its passes come.
struct WatchPass {
    int64_t nowMs = 0;       // tick count
    int64_t intervalMs = 0;  // between two passes
};

// The one rule by which every watch of something awaited from a peer (a
// write leaving, an answer, the end of a header, a transfer moving on)
// decides that it is overdue: only at a pass at or after the deadline, when
// the look before it, taken in step with it, saw the same progress mark.
// A look is in step with a pass when it came at most one and a half
// intervals before it. A longer gap means this process itself stood still
// (suspended, stopped, starved of the processor): what the peer sent
// meanwhile may still wait unread, so that pass only looks, and the next
// one, in step again, judges. A pause of our own is thus never taken for
// the peer's silence, and a verdict comes at most one pass after its
// deadline.
//
// Each watch says only what its deadline is and what counts as progress (a
// count of bytes, the tick count of the last progress: anything that changes
// when the peer moves); the verdict, and what it ends, are the watch's own.
class Overdue {
  public:
    // A look outside the passes, when the wait starts: a pass in step with
    // it may already judge.
    void look(int64_t nowMs, int64_t progress) { last_ = Look{nowMs, progress}; }
    // One pass: whether what is awaited is overdue. When it is not, the pass
    // is the look the next one compares with.
    bool overdue(const WatchPass& pass, int64_t deadlineMs, int64_t progress);
    // Nothing is awaited any more: the next wait starts afresh.
    void reset() { last_.reset(); }

    // Whether a look taken at `lookMs` is in step with `pass`.
    static bool inStep(int64_t lookMs, const WatchPass& pass);

  private:
    struct Look {
        int64_t atMs = 0;
        int64_t progress = 0;
    };
    std::optional<Look> last_;
};

}  // namespace qel
