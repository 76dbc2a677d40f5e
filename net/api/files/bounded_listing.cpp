#include "bounded_listing.h"

#include "settings_text.h"

#include <iterator>
#include <utility>

namespace qel {

bool BoundedListing::add(std::string entry, bool folder) {
    const size_t valueBytes = valueBytes_ + entry.size();
    if (settings_text::arrayTextLength(ContentsArrayKey, count_ + 1, valueBytes) > maxTextBytes_) {
        return false;
    }
    ++count_;
    valueBytes_ = valueBytes;
    (folder ? folders_ : files_).push_back(std::move(entry));
    return true;
}

void BoundedListing::endWalk() {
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
}

StringArray BoundedListing::take() && {
    endWalk();
    return std::move(listing_);
}

}  // namespace qel
