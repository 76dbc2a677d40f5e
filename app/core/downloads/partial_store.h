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
// names none, and an entry that does not read is skipped. Paths, node IDs
// and remote paths come back byte for byte (a name that is not UTF-8, or
// holds a character XML cannot), also from a store written before they were
// kept so, where only such texts come back changed and never match again.
std::vector<StoredPartial> loadPartials(const std::string& path);

// Replaces the store at `path` with `partials`, atomically; raises
// platform::RuntimeError on failure.
void savePartials(const std::string& path, const std::vector<StoredPartial>& partials);

// Deletes what saves of the store at `path` left behind when the program
// was killed during them ("Partials.xml.tmpXXXXXX" beside it).
void removeLeftoverSaves(const std::string& path);

}  // namespace tornel
