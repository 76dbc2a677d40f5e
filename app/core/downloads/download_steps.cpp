/*
 * Holds what every download step shares: converting the bytes present into the shown progress,
 * finding the window, counting running downloads, and the path by which a failed step stops a
 * download and frees its place. fileStep catches any exception its step throws, failureOf turns it
 * into a reason and an error number, and endWithReason logs it, stops the download unless it has
 * already ended, and calls checkPending.
 */
#include "core/downloads/download_steps.h"

#include "core/downloads/download_manager.h"
#include "core/state/app_state.h"
#include "core/state/download.h"
#include "core/util/rounding.h"
#include "core/util/utilities.h"
#include "platform/runtime_error.h"

#include <algorithm>

namespace tornel {
namespace {

// What a failed step reports: the reason for the download's row and the
// error number for the log (-1 when it has none).
struct StepFailure {
    std::string reason;
    int64_t number = -1;
};

StepFailure failureOf(const std::exception_ptr& failure) {
    try {
        // A platform error keeps its number, any other std::exception gives only its text, and
        // anything else is reported as a device I/O error.
        std::rethrow_exception(failure);
    } catch (const platform::RuntimeError& error) {
        return {error.description(), error.number()};
    } catch (const std::exception& error) {
        return {error.what(), -1};
    } catch (...) {
        return {platform::errorText(platform::rt::DeviceIOError), -1};
    }
}

// The shown percentage in tenths: the bytes present of the whole (an empty
// file is whole).
int64_t thousandths(const cDownload& dl) {
    // 2500 of 5000 bytes gives 500, shown as "50".
    return dl.lngSize > 0 ? roundedRatio(dl.bytesPresent(), dl.lngSize, 1000) : 1000;
}

std::string tenthsText(int64_t tenths) {
    // 247 becomes "24.7" and 500 becomes "50", with no ".0".
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) {
        text += "." + std::to_string(tenths % 10);
    }
    return text;
}

}  // namespace

ShownProgress shownProgress(const cDownload& dl) {
    return {thousandths(dl),
            dl.lngSize > 0 ? roundedRatio(dl.bytesPresent(), dl.lngSize, 100) : 100};
}

void writeProgress(const cDownload& dl) {
    DownloadWindow& window = windowOf(dl);
    const ShownProgress shown = shownProgress(dl);
    window.setProgressText(tenthsText(shown.thousandths) + "% of " + getSize(dl.lngSize, 1, 1024));
    window.setProgressValue(static_cast<int>(shown.thousandths));
    window.setCaption(std::to_string(shown.percent) + "% - " + getFileName(dl.localPath));
}

DownloadWindow& windowOf(const cDownload& dl) {
    // One shared window serves every record without its own, so callers can write to the result
    // without checking.
    static DownloadWindow none;
    return dl.statusWindow ? *dl.statusWindow : none;
}

int64_t activeCount(const AppState& state) {
    // Uses phase().active(), so Pending and ended downloads are not counted.
    return std::count_if(state.downloads.begin(), state.downloads.end(),
                         [](const auto& entry) { return entry.item->phase().active(); });
}

void endWithReason(AppState& state, const std::shared_ptr<cDownload>& dl, std::string_view source,
                   const std::string& reason, int64_t number) {
    state.logError(getFileName(dl->localPath) + ": " + reason, number, std::string(source));
    // The error is always logged, but an ended download keeps its stage and first reason;
    // checkPending runs either way.
    if (!dl->phase().ended()) {
        dl->moveTo(Stage::Stopped, reason);
    }
    checkPending(state);
}

bool fileStep(AppState& state, const std::shared_ptr<cDownload>& dl, std::string_view source,
              const std::function<void()>& step) {
    std::exception_ptr failure;
    try {
        step();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const StepFailure what = failureOf(failure);
        endWithReason(state, dl, source, what.reason, what.number);
    }
    // Only a step that threw nothing counts as succeeded.
    return !failure;
}

}  // namespace tornel
