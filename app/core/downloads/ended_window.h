#pragma once

namespace tornel {

class cDownload;

// Writes the ended form of a download's status window from its phase: a
// completed one says so, with its caption and its Close button; a stopped
// one says it was cancelled and why, with its caption and a Close button
// that asks nothing. A download still running is left as it is.
void showEnded(const cDownload& dl);

}  // namespace tornel
