#pragma once

#include "core/downloads/partial_store.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tornel {

struct AppState;
class cDownload;

// A download that keeps bytes written before (a resumed one, or a new one
// that finds the partial an earlier download of the same remote file left)
// is confirmed by the sender's MD5: the completed file takes its name only
// when it has the sender's digest. A download begun again after a file
// that did not match asks for the digest again before its comparison.

// Where the download's bytes come from: its node, remote path and size.
PartialOrigin originOf(const cDownload& dl);

// The sender's answer to the question for its MD5.
struct SenderHash {
    enum class Verdict {
        Digest,  // `digest` is the MD5 of a file of the download's size
        None,    // the sender has no MD5 of such a file (gone, or changed)
        Gone,    // no answer came, and the sender can no longer be reached
    };
    Verdict verdict = Verdict::None;
    std::string digest;
};

// Asks the sender of `dl` for the MD5 of its file without waiting; `then`
// gets the download and the answer from the event loop. A sender still
// reachable when a question runs out is asked again: a slow disk is never
// taken for a missing digest. Nothing when the download is gone meanwhile.
using HashAnswered = std::function<void(const std::shared_ptr<cDownload>& dl, const SenderHash&)>;
void askSenderHash(AppState& state, const std::shared_ptr<cDownload>& dl, HashAnswered then);

// Hashes the completed partial of `dl` as long work and gives `then` the
// download and whether its file has the sender's MD5 (a partial that cannot
// be read has not). Nothing when the download is stopped or removed
// meanwhile.
using Compared = std::function<void(const std::shared_ptr<cDownload>& dl, bool same)>;
void compareWithSender(AppState& state, const std::shared_ptr<cDownload>& dl, Compared then);

}  // namespace tornel
