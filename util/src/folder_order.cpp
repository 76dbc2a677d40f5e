#include "folder_order.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace orv {
namespace {

// ASCII lower case, without a branch.
char foldedByte(char c) {
    const bool upper = static_cast<unsigned char>(c - 'A') < 26;
    return static_cast<char>(c | (upper ? 0x20 : 0));
}

// The first eight bytes of a folded name as one number, the first byte
// highest and zeros past the end (no name holds a zero byte), so that the
// numbers compare as the bytes do.
uint64_t headOf(std::string_view folded) {
    uint64_t head = 0;
    for (size_t i = 0; i < sizeof head; ++i) {
        head = (head << 8) | (i < folded.size() ? static_cast<unsigned char>(folded[i]) : 0U);
    }
    return head;
}

// An entry's place and the head of its folded name: most names differ within
// their first eight bytes, so most comparisons compare two numbers, and the
// sort moves small keys.
struct SortKey {
    uint64_t head;
    size_t index;
};

}  // namespace

void sortByFoldedName(std::vector<platform::FolderEntry>& entries) {
    size_t bytes = 0;
    for (const platform::FolderEntry& entry : entries) {
        bytes += entry.name.size();
    }
    // Every name folded once, into one buffer that never grows, so that the
    // views into it stay valid.
    std::string names;
    names.reserve(bytes);
    std::vector<std::string_view> folded;
    folded.reserve(entries.size());
    std::vector<SortKey> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t start = names.size();
        const std::string& name = entries[i].name;
        names.resize(start + name.size());
        std::transform(name.begin(), name.end(), names.begin() + static_cast<std::ptrdiff_t>(start),
                       foldedByte);
        folded.push_back(std::string_view(names).substr(start));
        keys.push_back({headOf(folded.back()), i});
    }
    std::sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
        if (a.head != b.head) {
            return a.head < b.head;
        }
        if (const int order = folded[a.index].compare(folded[b.index]); order != 0) {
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
