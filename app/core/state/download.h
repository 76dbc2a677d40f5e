#pragma once

#include "core/downloads/blocks_ahead.h"
#include "core/downloads/download_phase.h"
#include "core/downloads/file_io.h"
#include "core/interfaces/download_window.h"
#include "core/state/chunk.h"
#include "core/transfers/sender_silence.h"
#include "qellib/x_range.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace tornel {

struct AppState;

// Whether a download's completed file must first match the sender's MD5.
enum class SenderCheck {
    None,        // every byte came in this download
    KeptBytes,   // it went on from bytes written before
    Refetched,   // it began again after a file that did not match
};

// The file a download made under its final name, as the disk knows it.
struct MadeFile {
    uint64_t device = 0;
    uint64_t inode = 0;
};

// The record of one download, kept in `downloads` under its `Key`: a file
// asked of another node, or one another user pushed and this user took.
// It owns its local file and its status window.
class cDownload : public std::enable_shared_from_this<cDownload> {
  public:
    explicit cDownload(AppState& state);
    ~cDownload();
    cDownload(const cDownload&) = delete;
    cDownload& operator=(const cDownload&) = delete;

    std::unique_ptr<clsFileIO2> fileIO;
    std::shared_ptr<DownloadWindow> statusWindow;
    // The file as the remote node shares it; "\UPLOAD\" + name for a pushed file.
    std::string remotePath;
    // The transfer's request ID, which incoming blocks carry.
    std::string reqID;
    std::string nodeID;
    std::string Key;
    std::string localPath;
    // The bytes asked for (-1s for the whole file); null for a pushed file.
    std::shared_ptr<qel::cXRange> Range;
    bool pushedFile = false;
    // Bytes received since the last speed sample.
    int64_t lngThisChunk = 0;
    // For a requested file the 0-based index of the last byte written (so
    // -1 before the first); for a pushed file the count of bytes received.
    int64_t lngProgress = 0;
    int64_t lngSize = 0;
    // Whether the download may take the place of a file at `localPath` when
    // it completes: a place the user chose to overwrite. Otherwise a file
    // there is kept and the download takes the next free name beside it.
    bool mayReplaceLocalFile = false;
    // Whether the completed file must match the sender's MD5, and why.
    SenderCheck check = SenderCheck::None;
    // The sender's MD5 of the file, asked for when bytes were kept (and
    // asked again before a fresh download's comparison).
    std::string remoteHash;
    // Blocks written beyond a gap, not yet counted as present.
    BlocksAhead blocksAhead;
    // What is known of the sender's silence (the lost-peer watch judges it).
    SenderSilence sender;
    // The file the download made under its final name, once Complete.
    std::optional<MadeFile> madeFile;

    // Where the download is in its life; its state word and texts follow.
    const DownloadPhase& phase() const { return phase_; }
    Stage stage() const { return phase_.stage(); }
    int32_t Status() const { return phase_.status(); }
    std::string extendedStatus() const { return phase_.text(); }
    // The one way the phase changes: false (logged, nothing changed) when
    // the move is not allowed. Stopping closes the file, drops a hash under
    // way and tells a sender that has the request; ending writes the
    // window's ended form.
    bool moveTo(Stage to, std::string reason = {});
    // Stops the download because its sender said so: the sender is not told.
    void stopHeard(std::string reason);
    // Marks the download as one going on from a byte ("Resuming").
    void setResumed(bool resumed) { phase_.setResumed(resumed); }
    // The owner answered the access question.
    void setOwnersAnswer(bool granted);

    // The partial this download owns ("name.ext.part" or the next free
    // "name (2).ext.part" beside its file), where its bytes go until it
    // completes; "" when it owns none.
    std::string partialPath() const;
    // This download's file on disk: its own name once Complete, its partial
    // before ("" when it owns none).
    std::string fileOnDisk() const {
        return stage() == Stage::Complete ? localPath : partialPath();
    }
    // Closes the local file when it is open. A partial that holds no byte
    // is removed, so a download that never received leaves nothing behind.
    void closeFile();

    // The bytes of the file present so far, by the progress counter.
    int64_t bytesPresent() const { return pushedFile ? lngProgress : lngProgress + 1; }

    // Asks the user, then cancels and lets a waiting download start; whether
    // it was cancelled.
    bool Cancel();
    // Cancels without asking: closes the local file (the partial file
    // stays), tells the sender while downloading (once a request is under
    // way), state Cancelled with no text.
    void cancelOp();
    // Opens the local file, or its folder, with the desktop.
    void openFile();
    void openFolder();
    // Bytes per second over the last 1.5 × Timeout ms, or -1 while not
    // downloading (a finished download also stops its window's timer).
    int64_t fileSpeed();

  private:
    bool enter(Stage to, std::string reason, bool tellSender);

    AppState& state_;
    DownloadPhase phase_;
    std::deque<cChunk> samples_;
};

// Whether the download has ended: Complete or Cancelled.
bool isFinished(const cDownload& dl);

// The time window of the download speed: 1.5 × `timeout` ms, at least 1.
int64_t speedWindow(int64_t timeout);

}  // namespace tornel
