/*
 * Calls a watch overdue only on a pass past the deadline whose previous look saw the same progress
 * no more than one and a half intervals earlier.
 */
#include "qellib/overdue.h"

namespace qel {

bool Overdue::inStep(int64_t lookMs, const WatchPass& pass) {
    return pass.nowMs - lookMs <= pass.intervalMs + pass.intervalMs / 2;
}

bool Overdue::overdue(const WatchPass& pass, int64_t deadlineMs, int64_t progress) {
    const bool judged = pass.nowMs >= deadlineMs && last_ && last_->progress == progress &&
                        inStep(last_->atMs, pass);
    if (!judged) {
        last_ = Look{pass.nowMs, progress};
    }
    return judged;
}

}  // namespace qel
