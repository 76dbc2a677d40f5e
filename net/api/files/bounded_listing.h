#pragma once

#include "qellib/variant.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// The key of a listing's array in a CONTENTS body.
inline constexpr std::string_view ContentsArrayKey = "Contents";

// A folder listing built as its walks find the entries, no larger than its
// CONTENTS text may be: element 0 empty, then per walk its folders and then
// its files, each in the order found. An entry that would take the text
// beyond its bound is refused, and the listing is then given up: nothing
// beyond what an asker accepts is ever built.
class BoundedListing {
  public:
    explicit BoundedListing(size_t maxTextBytes) : maxTextBytes_(maxTextBytes) {}

    // Takes an entry of the walk under way; false when the listing's text
    // would pass its bound (the entry is not taken).
    bool add(std::string entry, bool folder);
    // The walk under way is over: its folders, then its files, join the listing.
    void endWalk();
    // The walk under way failed: what it found is left out.
    void dropWalk();
    // The listing, the walk under way ended.
    StringArray take() &&;

  private:
    // The exact length of the text of the entries taken.
    size_t exactTextLength() const;

    size_t maxTextBytes_;
    size_t count_ = 1;  // element 0 and every entry taken
    size_t valueBytes_ = 0;
    // At least the length of the text of the entries taken, counted exactly
    // only near the bound: each entry adds no more than its value and the
    // longest element line.
    size_t textLengthAtMost_ = exactTextLength();
    StringArray listing_{std::string()};
    std::vector<std::string> folders_;
    std::vector<std::string> files_;
};

}  // namespace qel
