#include "core/downloads/unused_local_path.h"

#include "core/state/app_state.h"
#include "core/state/download.h"
#include "platform/files.h"

#include <algorithm>
#include <filesystem>

namespace tornel {
namespace {

// The most bytes a file name may have on the file systems downloads go to.
constexpr size_t MaxNameBytes = 255;

bool taken(const AppState& state, const std::string& path, const cDownload* self) {
    if (platform::fileStatus(path).has_value() || state.partials.claimed(path)) {
        return true;
    }
    return std::any_of(state.downloads.begin(), state.downloads.end(), [&](const auto& entry) {
        const cDownload& dl = *entry.item;
        return &dl != self && !dl.phase().ended() && dl.localPath == path;
    });
}

// `stem` followed by `tail` in the folder of `path`, the stem cut (never
// inside a UTF-8 character) so that the name fits the file system. A tail
// that does not fit by itself is left whole, and the file system refuses it.
std::string fitted(const std::string& path, std::string stem, const std::string& tail) {
    if (stem.size() + tail.size() > MaxNameBytes && tail.size() < MaxNameBytes) {
        size_t cut = MaxNameBytes - tail.size();
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        stem.resize(cut);
    }
    return (std::filesystem::path(path).parent_path() / (stem + tail)).string();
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
    return fitted(path, original.stem().string(),
                  " (" + std::to_string(n) + ")" + original.extension().string());
}

std::string partialPathOf(const std::string& path) {
    const std::filesystem::path original(path);
    return fitted(path, original.stem().string(), original.extension().string() + ".part");
}

}  // namespace tornel
