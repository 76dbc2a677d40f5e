#include "core/downloads/unused_local_path.h"

#include "core/state/app_state.h"
#include "core/state/download.h"
#include "platform/files.h"

#include <algorithm>
#include <filesystem>

namespace tornel {
namespace {

bool taken(const AppState& state, const std::string& path, const cDownload* self) {
    if (platform::fileStatus(path).has_value() || state.partials.claimed(path)) {
        return true;
    }
    return std::any_of(state.downloads.begin(), state.downloads.end(), [&](const auto& entry) {
        const cDownload& dl = *entry.item;
        return &dl != self && dl.Status <= DL_Downloading && dl.localPath == path;
    });
}

}  // namespace

std::string unusedLocalPath(const AppState& state, const std::string& path, const cDownload* self) {
    std::string candidate = path;
    for (int n = 2; taken(state, candidate, self); ++n) {
        candidate = numberedPath(path, n);
    }
    return candidate;
}

std::string numberedPath(const std::string& path, int n) {
    const std::filesystem::path original(path);
    const std::string name =
        original.stem().string() + " (" + std::to_string(n) + ")" + original.extension().string();
    return (original.parent_path() / name).string();
}

std::string partialPathOf(const std::string& path) {
    return path + ".part";
}

}  // namespace tornel
