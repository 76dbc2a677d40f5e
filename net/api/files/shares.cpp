/*
 * Adds folders to the session's share table under a wire name taken from the folder's last
 * component, and empties that table again.
 */
#include "shares.h"

#include "numbers.h"

#include "platform/files.h"
#include "platform/runtime_error.h"

namespace qel {
namespace {

bool isDrive(const std::string& path) {
    const bool letter =
        !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return path.size() == 2 && letter && path[1] == ':';
}

std::string shareNameOf(const std::string& path) {
    if (path == "/") {
        return "Root";
    }
    if (isDrive(path)) {
        return path.substr(0, 1) + " Drive";
    }
    // Without a "/", rfind gives npos, and npos + 1 is 0, so the whole path becomes the name.
    return path.substr(path.rfind('/') + 1);
}

}  // namespace

void shareFolder(Session& own, std::string& path) {
    if (trimBlanks(path).empty() || !platform::isFolder(path)) {
        return;
    }
    // Trailing "/" are trimmed but a lone "/" is kept, so the root still becomes "Root".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    std::string name = shareNameOf(path);
    if (name.find('\\') != std::string::npos) {
        throw platform::RuntimeError(platform::rt::BadFileNameOrNumber);
    }
    // When not sharing, the table holds one placeholder entry, which this replaces rather than
    // appends after.
    if (!own.sharing) {
        own.shares.assign(1, typShare());
    } else {
        own.shares.emplace_back();
    }
    own.shares.back() = typShare{path, std::move(name)};
    own.sharing = true;
}

void stopSharing(Session& own) {
    if (own.sharing) {
        own.sharing = false;
        // One default entry is kept, so index 0 stays valid.
        own.shares.assign(1, typShare());
    }
}

}  // namespace qel
