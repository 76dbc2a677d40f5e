/*
 * Maps a wire resource to a local file or folder inside one of the session's shares. The path is
 * turned to "\" form and refused on a NUL, CR or LF byte. With several shares, resolveSharePath
 * picks the share; otherwise share 0 is used. The path is split into names, refusing "..", and
 * joined with "/" onto the share's local path. Both that path and the share's root are
 * canonicalised, and the result must lie within the root and be a file or folder.
 */
#include "share_resolver.h"

#include "lookups.h"

#include <algorithm>
#include <vector>

namespace qel {
namespace {

bool holdsForbiddenByte(std::string_view path) {
    // The explicit length 3 keeps the leading NUL in the set; a plain literal would end at that
    // NUL and search for nothing.
    return path.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
}

// The names of a wire path below its share, empty and "." ones dropped;
// nullopt when one is "..".
std::optional<std::vector<std::string_view>> namesOf(std::string_view path) {
    std::vector<std::string_view> names;
    size_t start = 0;
    // Using "<=" reads the name after the last "\". For "a\b", the names are "a" and "b", and then
    // start is 4, which ends the loop. An empty path yields no names, which means the share's
    // root.
    while (start <= path.size()) {
        // find gives npos when no "\" follows, and min clamps that to the path's end.
        const size_t end = std::min(path.find('\\', start), path.size());
        const std::string_view name = path.substr(start, end - start);
        if (name == "..") {
            return std::nullopt;
        }
        if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        start = end + 1;
    }
    return names;
}

std::string joined(const std::vector<std::string_view>& names, char separator) {
    std::string path;
    for (const std::string_view name : names) {
        if (!path.empty()) {
            path += separator;
        }
        path.append(name);
    }
    return path;
}

std::optional<SharedTarget> resolveKind(const Session& own, std::string_view resource,
                                        platform::EntryKind wanted) {
    std::optional<SharedTarget> target = resolveSharedPath(own, resource);
    if (!target || target->kind != wanted) {
        return std::nullopt;
    }
    return target;
}

}  // namespace

std::optional<SharedTarget> resolveSharedPath(const Session& own, std::string_view resource) {
    if (!own.sharing || own.shares.empty()) {
        return std::nullopt;
    }
    // Decoded once already, as the packet was read: a "%" here is the name's.
    std::string path(resource);
    std::replace(path.begin(), path.end(), '/', '\\');
    if (holdsForbiddenByte(path)) {
        return std::nullopt;
    }
    int32_t shareIndex = 0;
    if (own.shares.size() > 1) {
        resolveSharePath(own, path, shareIndex);
    }
    const typShare& share = own.shares[static_cast<size_t>(shareIndex)];
    const std::optional<std::vector<std::string_view>> names = namesOf(path);
    if (!names || share.localPath.empty()) {
        return std::nullopt;
    }
    // Both sides are canonical, so a link inside the share that leads out shows up as a path
    // beyond the root.
    const std::optional<std::string> root = platform::resolvedPath(share.localPath);
    const std::optional<std::string> local =
        platform::resolvedPath(share.localPath + "/" + joined(*names, '/'));
    if (!root || !local || !platform::liesWithin(*local, *root)) {
        return std::nullopt;
    }
    const std::optional<platform::FileStatus> status = platform::fileStatus(*local);
    if (!status || status->kind == platform::EntryKind::Other) {
        return std::nullopt;
    }
    SharedTarget target;
    target.localPath = *local;
    target.kind = status->kind;
    target.size = status->size;
    target.shareIndex = static_cast<size_t>(shareIndex);
    // This is built from the names, not the canonical path, so links inside the share keep their
    // wire names.
    target.pathInShare = joined(*names, '\\');
    return target;
}

std::optional<SharedTarget> resolveSharedFile(const Session& own, std::string_view resource) {
    return resolveKind(own, resource, platform::EntryKind::File);
}

std::optional<SharedTarget> resolveSharedFolder(const Session& own, std::string_view resource) {
    return resolveKind(own, resource, platform::EntryKind::Folder);
}

}  // namespace qel
