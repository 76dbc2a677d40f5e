#include "share_contents.h"

#include "bounded_listing.h"
#include "input_limits.h"
#include "library_state.h"
#include "share_resolver.h"
#include "wire_entries.h"

#include "orvdll/search.h"
#include "platform/event_loop.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qel {
namespace {

using platform::EntryKind;
using WalkBounds = orv::cSearch::WalkBounds;

StringArray elementZeroOnly() {
    return StringArray(1);
}

// A new listing no larger than the CONTENTS body an asker takes.
BoundedListing newListing() {
    return BoundedListing(static_cast<size_t>(limits::maxInflatedBody("CONTENTS")));
}

// How far a listing's walk goes: a recursive one within the entries and time
// of a walk of the shares; one folder's level is one read, listed however
// long the read takes (a sleeping disk, a network mount).
WalkBounds newWalkBounds(bool subDirs) {
    if (!subDirs) {
        return {};
    }
    const ShareWalkBounds& limit = library().shareWalkBounds;
    return {limit.maxEntries, platform::deadlineAfter(limit.maxMs)};
}

// Walks the local folder `folder` into `listing`, each entry as listFolder
// gives it; `bounds` lose the entries looked at. A folder that cannot be
// read adds nothing. False when a bound ended the walk.
bool walkInto(BoundedListing& listing, std::string folder, bool subDirs, const std::string& prefix,
              WalkBounds& bounds) {
    if (!folder.ends_with('/')) {
        folder += '/';
    }
    const size_t below = folder.size();
    const std::string entryPrefix = subDirs ? prefix : "\\";
    orv::cSearch search;
    search.setConfinedToPath(true);
    const orv::cSearch::WalkOutcome outcome = search.WalkFoldersAndFiles(
        folder, subDirs,
        [&](const std::string& path, bool isFolder) {
            std::optional<std::string> entry =
                toWireEntry(std::string_view(path).substr(below),
                            isFolder ? EntryKind::Folder : EntryKind::File, entryPrefix);
            return !entry || listing.add(std::move(*entry), isFolder);
        },
        bounds);
    bounds.maxEntries -= outcome.entries;
    if (outcome.end == orv::cSearch::WalkEnd::Failed) {
        listing.dropWalk();
        return true;
    }
    listing.endWalk();
    return outcome.end == orv::cSearch::WalkEnd::Complete;
}

// Every share as a folder entry ("\" + name + "\"), or with `subDirs` each
// share's name + "\" followed by everything below it under that prefix. The
// shares are a copy: handlers running during a listing may change the table.
std::optional<StringArray> listShares(std::vector<typShare> shares, bool subDirs) {
    BoundedListing listing = newListing();
    WalkBounds bounds = newWalkBounds(subDirs);
    for (const typShare& share : shares) {
        const std::optional<std::string> entry =
            toWireEntry(share.shareName, EntryKind::Folder, subDirs ? "" : "\\");
        if (!entry) {
            continue;
        }
        if (!listing.add(*entry, true) ||
            (subDirs && !walkInto(listing, share.localPath, true, *entry, bounds))) {
            return std::nullopt;
        }
    }
    return std::move(listing).take();
}

// The prefix of recursive entries below `target` when several folders are
// shared: the share's name and the path from its root, each ending in "\".
std::string pathFromRoot(const Session& own, const SharedTarget& target) {
    std::string prefix = own.shares[target.shareIndex].shareName + "\\";
    if (!target.pathInShare.empty()) {
        prefix += target.pathInShare + "\\";
    }
    return prefix;
}

}  // namespace

std::optional<StringArray> listFolder(std::string folder, bool subDirs, const std::string& prefix) {
    BoundedListing listing = newListing();
    WalkBounds bounds = newWalkBounds(subDirs);
    if (!walkInto(listing, std::move(folder), subDirs, prefix, bounds)) {
        return std::nullopt;
    }
    return std::move(listing).take();
}

std::optional<StringArray> getShareContents(const Session& own, const std::string& remotePath,
                                            bool subDirs) {
    if (!own.sharing) {
        return elementZeroOnly();
    }
    // Decoded once already, as the packet was read: a "%" here is the name's.
    std::string path = remotePath;
    std::replace(path.begin(), path.end(), '/', '\\');
    if (own.shares.size() > 1 && path == "\\") {
        return listShares(own.shares, subDirs);
    }
    const std::optional<SharedTarget> target = resolveSharedFolder(own, path);
    if (!target) {
        return elementZeroOnly();
    }
    const std::string prefix = own.shares.size() > 1 ? pathFromRoot(own, *target) : "";
    return listFolder(target->localPath, subDirs, prefix);
}

}  // namespace qel
