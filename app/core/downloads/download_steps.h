#pragma once

#include "core/interfaces/download_window.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tornel {

struct AppState;
class cDownload;

// What the steps of a download share: its window, the count of running
// downloads, and how a step that fails on disk ends it.

// The record's window, or a window that shows nothing for a record without one.
DownloadWindow& windowOf(const cDownload& dl);
// Writes the download's progress into its window: the percentage and size,
// the bar, the caption.
void writeProgress(const cDownload& dl);
// What writeProgress shows of the download's share of bytes: the tenths of
// a percent and the whole percent. A block that changes neither changes no
// text, so it need not be written again.
struct ShownProgress {
    int64_t thousandths = 0;
    int64_t percent = 0;
    bool operator==(const ShownProgress&) const = default;
};
ShownProgress shownProgress(const cDownload& dl);
// The downloads that run (they count against MaxDL).
int64_t activeCount(const AppState& state);
// Ends `dl` Stopped for `reason` (logged under `source` with `number`, -1
// for none), its place free for a waiting download.
void endWithReason(AppState& state, const std::shared_ptr<cDownload>& dl, std::string_view source,
                   const std::string& reason, int64_t number = -1);
// Runs a step of `dl` that touches its file or its request; a failure ends
// the download with its reason (endWithReason). Whether the step succeeded.
bool fileStep(AppState& state, const std::shared_ptr<cDownload>& dl, std::string_view source,
              const std::function<void()>& step);

}  // namespace tornel
