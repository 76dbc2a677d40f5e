/*
 * Tracks the CONTENTS text length of a listing from a count of entries and value bytes, so each
 * add tests the bound without writing the text. Entries of the walk under way wait in folder and
 * file lists until endWalk appends them to the listing or dropWalk takes them back out of the
 * counts.
 */
#include "bounded_listing.h"

#include "settings_text.h"

#include <iterator>
#include <limits>
#include <string>
#include <utility>

namespace qel {
namespace {

// The most an element adds to the text beside its value: its line, with the
// longest index there is, and one more digit of the "Count".
const size_t MostElementBytes =
    settings_text::entryTextLength(std::to_string(std::numeric_limits<size_t>::max()), 0) + 1;

}  // namespace

size_t BoundedListing::exactTextLength() const {
    return settings_text::arrayTextLength(ContentsArrayKey, count_, valueBytes_);
}

bool BoundedListing::add(std::string entry, bool folder) {
    const size_t valueBytes = valueBytes_ + entry.size();
    // A cheap overestimate comes first. Only when it passes the bound is the exact length
    // computed, and that exact figure becomes the base for later estimates.
    size_t textLength = textLengthAtMost_ + MostElementBytes + entry.size();
    if (textLength > maxTextBytes_) {
        textLength = settings_text::arrayTextLength(ContentsArrayKey, count_ + 1, valueBytes);
        if (textLength > maxTextBytes_) {
            return false;
        }
    }
    ++count_;
    valueBytes_ = valueBytes;
    textLengthAtMost_ = textLength;
    (folder ? folders_ : files_).push_back(std::move(entry));
    return true;
}

void BoundedListing::endWalk() {
    // count_ already includes this walk, so one reservation covers the whole listing.
    listing_.reserve(count_);
    for (std::vector<std::string>* found : {&folders_, &files_}) {
        listing_.insert(listing_.end(), std::make_move_iterator(found->begin()),
                        std::make_move_iterator(found->end()));
        *found = {};
    }
}

void BoundedListing::dropWalk() {
    for (std::vector<std::string>* found : {&folders_, &files_}) {
        count_ -= found->size();
        for (const std::string& entry : *found) {
            valueBytes_ -= entry.size();
        }
        *found = {};
    }
    // The estimate may still include the dropped entries, so it is recounted exactly.
    textLengthAtMost_ = exactTextLength();
}

StringArray BoundedListing::take() && {
    endWalk();
    return std::move(listing_);
}

}  // namespace qel
