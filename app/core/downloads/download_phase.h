#pragma once

#include <cstdint>
#include <string>

namespace tornel {

// The states of a download as the lists and the remote-procedure answers
// know them.
enum DownloadStatus : int32_t {
    DL_Pending = 0,
    DL_Starting = 1,
    DL_Downloading = 2,
    DL_Complete = 3,
    DL_Cancelled = 4,
};

// Where a download is in its life. Its state word and status text, and
// which watch applies to it, follow from this alone.
enum class Stage {
    Pending,             // set up, waits for its start (or for a free place)
    Starting,            // asks the sender for the file's size
    AwaitingHash,        // kept bytes from before; asks the sender for its MD5
    AwaitingPermission,  // the request is out; the owner may still be asked
    Receiving,           // blocks arrive
    Verifying,           // every byte is on disk; compared with the sender's MD5
    Complete,            // under its final name
    Stopped,             // ended otherwise, for `reason` ("" for the user's Stop)
};

// The phase of one download: its stage, and what the stage says beside it.
class DownloadPhase {
  public:
    Stage stage() const { return stage_; }
    // Why a stopped download ended ("Busy", "Cancelled by sender", a disk
    // failure …), "" for the user's Stop.
    const std::string& reason() const { return reason_; }

    // The state word of the lists (DL_Pending … DL_Cancelled).
    int32_t status() const;
    // The status text shown beside it: "Resuming" while a resumed download
    // starts, "Asking Permission" or the owner's answer while the request
    // waits, "Verifying", a stopped download's reason; else "".
    std::string text() const;
    // Whether the download still runs (it counts against the limit).
    bool active() const;
    // Whether it has ended: Complete or Stopped.
    bool ended() const { return stage_ == Stage::Complete || stage_ == Stage::Stopped; }
    // Whether it waits on its sender (for the MD5, the owner's answer or
    // blocks), so that a sender gone stops it.
    bool needsSender() const { return stage_ == Stage::AwaitingHash || takesBlocks(); }
    // Whether blocks of its sender are taken.
    bool takesBlocks() const {
        return stage_ == Stage::AwaitingPermission || stage_ == Stage::Receiving;
    }

    // Whether a download may move from `from` to `to`.
    static bool allowed(Stage from, Stage to);

    // The transitions, each checked (false, nothing changed, when not
    // allowed). `resumed` marks a download set up to go on from a byte.
    bool moveTo(Stage to, std::string reason = {});
    void setResumed(bool resumed) { resumed_ = resumed; }
    bool resumed() const { return resumed_; }
    // The owner's answer to the access question ("Accepted" or "Refused"),
    // while the request waits; a refused request stays refused once stopped.
    void setOwnersAnswer(bool granted);
    bool refused() const { return answer_ == Answer::Refused; }

  private:
    enum class Answer { None, Accepted, Refused };

    Stage stage_ = Stage::Pending;
    std::string reason_;
    bool resumed_ = false;
    Answer answer_ = Answer::None;
};

// The name of a stage, for the log.
const char* stageName(Stage stage);

}  // namespace tornel
