#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tornel {

// Where the bytes of a partial come from: the node, the file as that node
// shares it, and the file's size when the partial was begun.
struct PartialOrigin {
    std::string nodeID;
    std::string remotePath;
    int64_t size = 0;

    bool operator==(const PartialOrigin&) const = default;
};

// A partial and its origin, as "Partials.xml" in the program folder keeps
// them.
struct StoredPartial {
    std::string path;
    PartialOrigin origin;
};

// The partials the store at `path` names; a missing or unreadable store
// names none, and an entry that does not read is skipped. Texts that XML
// cannot hold come back changed, so such an entry never matches a partial
// or an origin again: it is never continued.
std::vector<StoredPartial> loadPartials(const std::string& path);

// Replaces the store at `path` with `partials`, atomically; raises
// platform::RuntimeError on failure.
void savePartials(const std::string& path, const std::vector<StoredPartial>& partials);

}  // namespace tornel
