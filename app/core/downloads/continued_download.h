#pragma once

#include "core/downloads/partial_store.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tornel {

struct AppState;
class cDownload;

// A download that keeps bytes written before (a resumed one, or a new one
// that finds the partial an earlier download of the same remote file left)
// is confirmed by the sender's MD5: the completed file takes its name only
// when it has the sender's digest.

// Where the download's bytes come from: its node, remote path and size.
PartialOrigin originOf(const cDownload& dl);

// How long to wait for the sender's MD5 of a file of `size` bytes: the
// Timeout, and the time a slow disk takes to read that many bytes.
int64_t remoteHashWaitMs(int64_t timeout, int64_t size);

// Once the file's size is known, the bytes on disk the download keeps:
// its `Range` and `lngProgress` then say which bytes are still asked for,
// and `remoteHash` holds the sender's MD5 when any are kept. A sender that
// gives no MD5 cannot confirm them, and the download starts afresh. Waits
// for that answer; false when the download was stopped or removed
// meanwhile. Failures on disk are raised.
bool keepBytesOnDisk(AppState& state, const std::shared_ptr<cDownload>& dl);

// Hashes the completed partial of `dl` as long work and gives `then` the
// download and whether its file has the sender's MD5 (a partial that cannot
// be read has not). Nothing when the download is stopped or removed
// meanwhile.
using Compared = std::function<void(const std::shared_ptr<cDownload>& dl, bool same)>;
void compareWithSender(AppState& state, const std::shared_ptr<cDownload>& dl, Compared then);

}  // namespace tornel
