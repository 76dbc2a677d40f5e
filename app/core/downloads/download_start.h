#pragma once

#include <memory>

namespace tornel {

struct AppState;
class cDownload;

// The start of a Pending download, as one step of its own posted to the
// event loop: every start, restart, Resume and fresh start after a file
// that did not match comes here, never runs inside the handler that asked
// for it, and never waits on the stack. The step takes a free place (else
// the download waits, "Pending"), asks the sender for the file's size
// (Starting), then for its MD5 when bytes written before are kept
// (AwaitingHash), and sends the request; each answer is a step again.
// A start posted for a download that is no longer Pending does nothing.
void postStart(AppState& state, const std::shared_ptr<cDownload>& dl);

}  // namespace tornel
