/*
 * Remembers recent packets by source and ID, keeping their keys in a ring of places numbered by
 * sequence (oldest_ to next_) and finding them through an open-addressing index twice the ring's
 * length that uses linear probing. Each public call first drops IDs that are past the window but
 * above the least kept count, so an expired ID counts as unseen. Adding grows the ring by doubling
 * up to MaxRemembered and afterwards pushes out the oldest ID.
 */
#include "seen_packets.h"

#include "platform/event_loop.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace qel {
namespace {

// The first grow makes 64 ring places and 128 index slots.
constexpr size_t SmallestRing = 64;

// Mixes the source's hash into the ID's hash, so one ID from two sources usually probes from
// different slots; keyHolds still decides equality.
size_t hashOf(std::string_view source, std::string_view id) {
    const size_t idHash = std::hash<std::string_view>{}(id);
    return idHash ^ (std::hash<std::string_view>{}(source) + 0x9e3779b97f4a7c15ULL + (idHash << 6) +
                     (idHash >> 2));
}

// Writes the key into `key`, whose room is kept from one ID to the next.
void writeKey(std::string& key, std::string_view source, std::string_view id) {
    // The key is the ID, a line feed and the source; assign keeps the string's capacity when a
    // place is reused.
    key.assign(id);
    key += '\n';
    key += source;
}

// Compares the pieces without building a key, size first: ID "ab" with source "c" needs a key of
// exactly 4 characters.
bool keyHolds(const std::string& key, std::string_view source, std::string_view id) {
    return key.size() == id.size() + 1 + source.size() && key.compare(0, id.size(), id) == 0 &&
           key[id.size()] == '\n' && key.compare(id.size() + 1, source.size(), source) == 0;
}

}  // namespace

// The count is clamped, so 0 becomes 1 and 100000 becomes 65536; the memory is released and
// sequences restart at 0.
void SeenPacketIds::reset(int64_t leastRemembered) {
    leastRemembered_ = std::clamp<int64_t>(leastRemembered, 1, MaxRemembered);
    ring_.clear();
    ring_.shrink_to_fit();
    index_.clear();
    index_.shrink_to_fit();
    oldest_ = 0;
    next_ = 0;
}

// The empty check also keeps the probe off an empty index, whose mask would wrap around.
bool SeenPacketIds::contains(std::string_view source, std::string_view id) {
    if (id.empty() || held() == 0) {
        return false;
    }
    forgetExpired(platform::tickCount());
    return holds(hashOf(source, id), source, id);
}

// Adds without a lookup, so an ID already held gets a second place.
void SeenPacketIds::remember(std::string_view source, std::string_view id) {
    if (id.empty()) {
        return;
    }
    const int64_t now = platform::tickCount();
    add(hashOf(source, id), source, id, now);
    forgetExpired(now);
}

// Expiring comes before the lookup, so a copy whose first sighting has expired counts as new
// again.
bool SeenPacketIds::rememberNew(std::string_view source, std::string_view id) {
    if (id.empty()) {
        return true;
    }
    const int64_t now = platform::tickCount();
    forgetExpired(now);
    const size_t hash = hashOf(source, id);
    if (held() != 0 && holds(hash, source, id)) {
        return false;
    }
    add(hash, source, id, now);
    return true;
}

// Probing stops at the first empty slot; there always is one, because the index has twice as many
// slots as the ring has places. The low 32 bits of the hash are compared before the ring is
// touched.
bool SeenPacketIds::holds(size_t hash, std::string_view source, std::string_view id) const {
    for (size_t slot = hash & indexMask(); index_[slot].place != 0;
         slot = (slot + 1) & indexMask()) {
        if (index_[slot].hash == static_cast<uint32_t>(hash) &&
            keyHolds(ring_[index_[slot].place - 1].key, source, id)) {
            return true;
        }
    }
    return false;
}

// After growing or dropping the oldest, fewer IDs are held than there are places, so the place at
// next_ is free.
void SeenPacketIds::add(size_t hash, std::string_view source, std::string_view id, int64_t nowMs) {
    if (held() == ring_.size()) {
        if (ring_.size() < static_cast<size_t>(MaxRemembered)) {
            grow();
        } else {
            forgetOldest();
        }
    }
    const size_t place = next_ & ringMask();
    Seen& seen = ring_[place];
    writeKey(seen.key, source, id);
    seen.hash = hash;
    seen.atMs = nowMs;
    ++next_;
    addToIndex(place);
}

// Storing place + 1 leaves 0 free to mark an empty slot.
void SeenPacketIds::addToIndex(size_t ringPlace) {
    const size_t hash = ring_[ringPlace].hash;
    size_t slot = hash & indexMask();
    while (index_[slot].place != 0) {
        slot = (slot + 1) & indexMask();
    }
    index_[slot] = {static_cast<uint32_t>(ringPlace + 1), static_cast<uint32_t>(hash)};
}

// Stops at leastRemembered however old the rest are: with 1000 to keep and 1500 held, all older
// than the window, 500 go.
void SeenPacketIds::forgetExpired(int64_t nowMs) {
    while (held() > static_cast<uint64_t>(leastRemembered_) &&
           nowMs - ring_[oldest_ & ringMask()].atMs >= WindowMs) {
        forgetOldest();
    }
}

// Takes the oldest ID out of the index (closing the gap behind it, so every
// probe still reaches its ID) and out of the ring.
void SeenPacketIds::forgetOldest() {
    const size_t place = oldest_ & ringMask();
    const auto wanted = static_cast<uint32_t>(place + 1);
    size_t hole = ring_[place].hash & indexMask();
    while (index_[hole].place != wanted) {
        hole = (hole + 1) & indexMask();
    }
    // The scan runs to the next empty slot. With mask 127 and a hole at 5, an entry at 7 whose
    // home is 6 stays (1 < 2), but one with home 4 moves (3 >= 2), and its old slot becomes the
    // hole.
    for (size_t next = (hole + 1) & indexMask(); index_[next].place != 0;
         next = (next + 1) & indexMask()) {
        const size_t home = index_[next].hash & indexMask();
        // An ID whose probe starts at or before the hole moves into it.
        if (((next - home) & indexMask()) >= ((next - hole) & indexMask())) {
            index_[hole] = index_[next];
            hole = next;
        }
    }
    index_[hole] = Slot();
    ring_[place].key.clear();  // its room serves the ID that takes the place
    ++oldest_;
}

// Doubles the ring (keeping the IDs in order) and rebuilds the index.
void SeenPacketIds::grow() {
    // Each ID keeps its sequence and takes the place sequence & new mask; since at most the old
    // length is held, no two collide.
    std::vector<Seen> larger(std::max(SmallestRing, ring_.size() * 2));
    const size_t largerMask = larger.size() - 1;
    for (uint64_t sequence = oldest_; sequence != next_; ++sequence) {
        larger[sequence & largerMask] = std::move(ring_[sequence & ringMask()]);
    }
    ring_ = std::move(larger);
    // The index is rebuilt because both masks changed.
    index_.assign(ring_.size() * 2, Slot());
    for (uint64_t sequence = oldest_; sequence != next_; ++sequence) {
        addToIndex(sequence & ringMask());
    }
}

}  // namespace qel
