#include "folder_order.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace orv {
namespace {

// ASCII lower case without a branch, so that folding a level's names is one
// vectorised pass.
char foldedByte(char c) {
    const bool upper = static_cast<unsigned char>(c - 'A') < 26;
    return static_cast<char>(c | (upper ? 0x20 : 0));
}

// An entry's name folded once, into a buffer the level's keys share, so that
// a comparison is a plain byte comparison rather than a folding one.
struct SortKey {
    std::string_view folded;
    size_t index;
};

}  // namespace

void sortByFoldedName(std::vector<platform::FolderEntry>& entries) {
    size_t bytes = 0;
    for (const platform::FolderEntry& entry : entries) {
        bytes += entry.name.size();
    }
    std::string names;
    names.reserve(bytes);  // never grows below, so the keys' views stay valid
    std::vector<SortKey> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t start = names.size();
        const std::string& name = entries[i].name;
        names.resize(start + name.size());
        std::transform(name.begin(), name.end(), names.begin() + static_cast<std::ptrdiff_t>(start),
                       foldedByte);
        keys.push_back({std::string_view(names).substr(start), i});
    }
    std::sort(keys.begin(), keys.end(), [&entries](const SortKey& a, const SortKey& b) {
        if (const int order = a.folded.compare(b.folded); order != 0) {
            return order < 0;
        }
        return entries[a.index].name < entries[b.index].name;
    });
    std::vector<platform::FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (const SortKey& key : keys) {
        sorted.push_back(std::move(entries[key.index]));
    }
    entries = std::move(sorted);
}

}  // namespace orv
