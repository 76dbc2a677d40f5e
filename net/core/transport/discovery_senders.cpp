/*
 * Limits what each DISCOVER sender may name: `admit` prunes that sender's list to the last minute
 * on every call, and sweeps all senders only while the table is full, at most once per
 * SweepIntervalMs.
 */
#include "discovery_senders.h"

#include <algorithm>

namespace qel {

void DiscoverySenders::forgetNamedBefore(std::vector<Named>& named, int64_t now) {
    // An entry exactly MinuteMs old is forgotten too.
    std::erase_if(named, [now](const Named& n) { return now - n.at >= MinuteMs; });
}

void DiscoverySenders::forgetOlderThanAMinute(int64_t now) {
    for (auto sender = named_.begin(); sender != named_.end();) {
        forgetNamedBefore(sender->second, now);
        // Senders left with nothing leave the map, making room for new ones.
        sender = sender->second.empty() ? named_.erase(sender) : std::next(sender);
    }
}

bool DiscoverySenders::admit(const std::string& sender, const std::string& address, int64_t now) {
    auto found = named_.find(sender);
    if (found == named_.end()) {
        // Looked through at most once a second: a flood of new senders
        // costs no more than their count.
        if (named_.size() >= MaxSenders &&
            (!lastForgotten_ || now - *lastForgotten_ >= SweepIntervalMs)) {
            lastForgotten_ = now;
            forgetOlderThanAMinute(now);
        }
        // Still full after any sweep: the new sender is refused.
        if (named_.size() >= MaxSenders) {
            return false;
        }
        found = named_.emplace(sender, std::vector<Named>()).first;
    }
    std::vector<Named>& named = found->second;
    forgetNamedBefore(named, now);
    // A repeat does not refresh `at`, so its minute still runs from its first naming.
    if (std::ranges::any_of(named, [&](const Named& n) { return n.address == address; })) {
        return true;
    }
    // With A and B named, C is refused until A's minute is over.
    if (named.size() >= AddressesPerSender) {
        return false;
    }
    named.push_back({address, now});
    return true;
}

}  // namespace qel
