#pragma once

#include "platform/timer.h"
#include "qellib/overdue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qel {
class cXFile;
}

namespace tornel {

struct AppState;

// Ends the transfers whose other node has gone, so none stays "running" for
// ever: a download whose sender stays silent for a few Timeouts, or whose
// sender has gone (peerGone: its last connection closed) with nothing more
// from it within half the Timeout, stops as the user's Stop would leave it
// (resumable); an upload to a node that has gone, and that moves no further
// within half the Timeout, is cancelled. Checks run on a timer of a quarter
// of the Timeout, and only while a download runs or a lost upload is
// watched. Every wait is judged by the rule of every watch (qel::Overdue),
// so that a pause of this process is never a peer's silence: a verdict
// comes at the first check past its deadline that follows a check, in step
// with it, which saw the same progress.
class LostPeerWatch {
  public:
    explicit LostPeerWatch(AppState& state);
    ~LostPeerWatch();
    LostPeerWatch(const LostPeerWatch&) = delete;
    LostPeerWatch& operator=(const LostPeerWatch&) = delete;

    // A connection in the name of `nodeID` closed: its transfers are
    // watched as lost when no connection to the node remains.
    void connectionLost(const std::string& nodeID);
    // A download has started: the checks run until nothing is left to watch.
    void watch();
    bool watching() const { return timer_.enabled(); }
    // One round of checks (the timer's).
    void check();

  private:
    struct LostUpload {
        std::weak_ptr<qel::cXFile> upload;
        int64_t progress = 0;  // its last byte written out when its receiver went
        int64_t lostAt = 0;
        qel::Overdue overdue;  // the wait for it to move on
    };

    void checkDownloads(const qel::WatchPass& pass);
    void checkUploads(const qel::WatchPass& pass);
    int64_t grace() const;
    bool watchedAsLost(const qel::cXFile& upload) const;
    bool somethingToWatch() const;

    AppState& state_;
    std::vector<LostUpload> lostUploads_;
    platform::Timer timer_;
};

// The milliseconds between two checks for a Timeout, and how long a download
// may go without a block before its sender counts as silent.
int64_t transferCheckInterval(int64_t timeout);
int64_t senderSilenceMs(int64_t timeout);

}  // namespace tornel
