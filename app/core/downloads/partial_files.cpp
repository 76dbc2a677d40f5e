/*
 * Keeps the list of partials and the downloads that own them: each entry holds a path, an optional
 * origin and a weak pointer to its owner, and an owner counts only while that same object is still
 * listed in downloads. Each request looks the caller's entry up by owner and acts on the file,
 * then saves whenever an entry with an origin was added, changed or removed, since only those
 * reach the store.
 */
#include "core/downloads/partial_files.h"

#include "core/downloads/unused_local_path.h"
#include "core/log/error_log.h"
#include "core/state/download.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>

namespace tornel {
namespace {

constexpr std::string_view Source = "PartialFiles";

// A bare file name has an empty parent, so "." stands for the current folder and such paths still
// compare equal by folder.
std::string folderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// The bytes of the partial at `path` (`length` long) that are kept: at most
// `upTo`, the rest cut off.
int64_t cutBack(const std::string& path, int64_t length, int64_t upTo) {
    // Example: a 600-byte partial with upTo 400 is truncated to 400 and 400 is returned; with upTo
    // 800 it stays at 600. A failed truncation is raised.
    if (length <= upTo) {
        return length;
    }
    platform::throwIfErrno(platform::resizeFile(path, upTo));
    return upTo;
}

// The entry of `entries` whose owner is `dl`, or null.
template <class Entries>
auto ownedBy(Entries& entries, const cDownload& dl) -> decltype(&*entries.begin()) {
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) {
        // An owner whose record is gone locks to null and so matches no download.
        return entry.owner.lock().get() == &dl;
    });
    return found != entries.end() ? &*found : nullptr;
}

}  // namespace

PartialFiles::PartialFiles(std::string storePath, const Downloads& downloads, const ErrorLog& log)
    : storePath_(std::move(storePath)), downloads_(downloads), log_(log) {
    if (storePath_.empty()) {
        return;
    }
    removeLeftoverSaves(storePath_);
    // Stored entries start with no owner until keepFor hands one to a download of the same origin.
    for (StoredPartial& stored : loadPartials(storePath_)) {
        if (platform::isRegularFile(stored.path)) {
            entries_.push_back({std::move(stored.path), std::move(stored.origin), {}});
        }
    }
}

PartialFiles::~PartialFiles() = default;

std::string PartialFiles::partialOf(const cDownload& dl) const {
    const Entry* own = entryOf(dl);
    return own ? own->path : std::string();
}

bool PartialFiles::claimed(const std::string& path) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& entry) { return entry.path == path && owned(entry); });
}

int64_t PartialFiles::keepFor(const std::shared_ptr<cDownload>& dl, const PartialOrigin& origin,
                              int64_t upTo) {
    if (Entry* own = entryOf(*dl)) {
        const int64_t length = platform::fileSize(own->path);
        // The own partial is kept only when it comes from the same origin and holds 1 to
        // origin.size bytes; otherwise it is emptied for a fresh start and 0 is returned.
        if (own->origin == origin && length > 0 && length <= origin.size) {
            return cutBack(own->path, length, upTo);
        }
        startAfresh(*dl, origin);
        return 0;
    }
    Entry* left = leftFor(*dl, origin);
    if (!left) {
        return 0;
    }
    // Taking up a left partial only sets its owner; nothing is saved, since its path and origin
    // stay as stored.
    left->owner = dl;
    return cutBack(left->path, platform::fileSize(left->path), upTo);
}

void PartialFiles::startAfresh(const cDownload& dl, const PartialOrigin& origin) {
    Entry* own = entryOf(dl);
    if (!own) {
        return;
    }
    const int error = platform::resizeFile(own->path, 0);
    if (error != ENOENT) {  // a partial deleted meanwhile is made again
        platform::throwIfErrno(error);
    }
    own->origin = origin;
    save();
}

std::string PartialFiles::claimNew(const std::shared_ptr<cDownload>& dl,
                                   const std::optional<PartialOrigin>& origin) {
    if (const Entry* own = entryOf(*dl)) {
        return own->path;
    }
    std::string path = partialPathOf(dl->localPath);
    // Example: with "a.txt.part" on disk or claimed, "a (2).txt.part" is tried next, then "a
    // (3).txt.part", until one is neither present nor owned.
    for (int n = 2; !isFree(path); ++n) {
        path = partialPathOf(numberedPath(dl->localPath, n));
    }
    // An entry left for a partial that is gone gives way, as do those of
    // partials nobody may take up again: no listed download owns them, and
    // without an origin none will.
    const bool storedAtPath = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.path == path && e.origin.has_value();
    });
    std::erase_if(entries_, [&](const Entry& entry) {
        return entry.path == path || (!entry.origin && !owned(entry));
    });
    entries_.push_back({path, origin, dl});
    // A save is needed when the new entry has an origin, or when an erased entry at its path had
    // one.
    if (origin || storedAtPath) {
        save();  // before the first byte
    }
    return path;
}

void PartialFiles::handOver(const cDownload& from, const std::shared_ptr<cDownload>& to) {
    if (Entry* own = entryOf(from)) {
        own->owner = to;
    }
}

int PartialFiles::finish(const cDownload& dl, const std::string& target, bool replace) {
    const Entry* own = entryOf(dl);
    if (!own) {
        return ENOENT;
    }
    // The path is copied because the entry is erased below, after which own would dangle.
    const std::string path = own->path;
    if (const int error = platform::syncFile(path); error != 0) {
        return error;
    }
    if (const int error = platform::moveFile(path, target, replace); error != 0) {
        return error;
    }
    // The rename has already happened, so a failed folder sync is only logged and finish still
    // reports success.
    if (const int error = platform::syncFolder(folderOf(target)); error != 0) {
        const platform::RuntimeError failed = platform::errorFromErrno(error);
        log_.logError(folderOf(target) + ": " + failed.description(), failed.number(), Source);
    }
    // The file now at `target` is no partial, nor any partial left there before.
    const auto atEither = [&](const Entry& entry) {
        return entry.path == path || entry.path == target;
    };
    const bool stored = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return atEither(entry) && entry.origin.has_value();
    });
    std::erase_if(entries_, atEither);
    if (stored) {
        save();
    }
    return 0;
}

void PartialFiles::remove(const cDownload& dl) {
    const Entry* own = entryOf(dl);
    if (!own) {
        return;
    }
    if (platform::isRegularFile(own->path)) {
        ::unlink(own->path.c_str());
    }
    drop(*own);
}

PartialFiles::Entry* PartialFiles::entryOf(const cDownload& dl) {
    return ownedBy(entries_, dl);
}

const PartialFiles::Entry* PartialFiles::entryOf(const cDownload& dl) const {
    return ownedBy(entries_, dl);
}

// A record that left downloads, or was replaced there by another object under the same Key, no
// longer owns its partial.
bool PartialFiles::owned(const Entry& entry) const {
    const std::shared_ptr<const cDownload> owner = entry.owner.lock();
    if (!owner) {
        return false;
    }
    const std::shared_ptr<cDownload>* listed = downloads_.find(owner->Key);
    return listed && listed->get() == owner.get();
}

bool PartialFiles::isFree(const std::string& path) const {
    return !platform::fileStatus(path).has_value() && !claimed(path);
}

PartialFiles::Entry* PartialFiles::leftFor(const cDownload& dl, const PartialOrigin& origin) {
    const std::string folder = folderOf(dl.localPath);
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        // Only an unowned entry of the same origin, in the same folder as dl's file and holding 1
        // to origin.size bytes, can be taken up; the first in list order wins.
        if (entry.origin != origin || owned(entry) || folderOf(entry.path) != folder) {
            return false;
        }
        const int64_t length = platform::fileSize(entry.path);
        return length > 0 && length <= origin.size;
    });
    return found != entries_.end() ? &*found : nullptr;
}

void PartialFiles::drop(const Entry& entry) {
    const bool stored = entry.origin.has_value();
    const std::string path = entry.path;
    // Every entry at the path goes, not just this one; the path is copied first because the erase
    // destroys entry.
    std::erase_if(entries_, [&](const Entry& each) { return each.path == path; });
    if (stored) {
        save();
    }
}

void PartialFiles::save() const {
    if (storePath_.empty()) {
        return;
    }
    std::vector<StoredPartial> stored;
    for (const Entry& entry : entries_) {
        // Entries without an origin (pushed files) live for this run only and are never written.
        if (entry.origin) {
            stored.push_back({entry.path, *entry.origin});
        }
    }
    try {
        savePartials(storePath_, stored);
    } catch (const platform::RuntimeError& error) {
        // The partials stay; a later run takes them for unknown ones.
        log_.logError(storePath_ + ": " + error.description(), error.number(), Source);
    }
}

}  // namespace tornel
