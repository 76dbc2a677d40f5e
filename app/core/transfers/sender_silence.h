#pragma once

#include "qellib/overdue.h"

#include <cstdint>
#include <optional>

namespace tornel {

// What a running download knows of its sender's silence: what it heard of
// the sender and when, and when the last connection to the sender closed.
// The download notes what it hears; the lost-peer watch asks for the
// verdict at each of its passes, judged here and nowhere else by the rule
// of every watch (qel::Overdue): only at a pass past the deadline that
// follows a look, in step with it, that heard nothing since. A pause of
// this process, with the sender's blocks still unread, is thus never its
// silence.
class SenderSilence {
  public:
    enum class Verdict { None, Gone, Silent };

    // How long the sender may stay unheard.
    struct Bounds {
        int64_t goneMs = 0;    // after its last connection closed
        int64_t silentMs = 0;  // while blocks are awaited
    };

    // Something came from the sender at `nowMs` (a block, an answer, or the
    // download moved on and starts waiting afresh).
    void heard(int64_t nowMs);
    // The last connection to the sender closed at `nowMs` (the first closing counts).
    void connectionLost(int64_t nowMs);
    // One pass of the watch over a download whose sender is needed: Gone
    // once nothing was heard within `goneMs` of the connection's closing;
    // with `awaitsBlocks`, Silent once nothing was heard for `silentMs`.
    Verdict check(const qel::WatchPass& pass, const Bounds& bounds, bool awaitsBlocks);

  private:
    int64_t heard_ = 0;                   // what was heard, the progress both waits look for
    std::optional<int64_t> lastHeardMs_;  // none until something is heard (or first looked for)
    std::optional<int64_t> lostAtMs_;     // when the last connection closed, unheard since
    qel::Overdue gone_;                   // the wait for a word after the closing
    qel::Overdue silent_;                 // the wait for blocks
};

}  // namespace tornel
