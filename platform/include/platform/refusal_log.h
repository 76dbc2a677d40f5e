#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

// Refusals of a peer's input at one of the node's bounds, written where the
// program keeps its log (the writer it installs), so that a user can see why
// a peer gets nowhere. A stranger can provoke refusals at will, so each kind
// writes at most RefusalLinesPerMinute lines a minute; the next line written
// tells how many went without one meanwhile.
namespace platform {

enum class Refusal {
    BodySkipped,        // a packet body beyond its method's bound, or one nobody asked for
    HeaderCut,          // an unfinished packet header: too long, too slow, over the shared budget
    ConnectionRefused,  // an accepted connection closed at once, at the accept limits
    UserListCut,        // user accounts refused: the user store is full
    ListingRefused,     // a folder listing that passed its bounds, left unanswered
    DiscoveryRefused,   // discovery records beyond what one sender may name
};

inline constexpr int RefusalLinesPerMinute = 3;

// How the log names the kind ("Header cut").
std::string_view refusalName(Refusal kind);

// Hands the writer one line for the refusal, unless its kind has written its
// lines this minute. Never fails.
void logRefusal(Refusal kind, std::string_view description) noexcept;

// Where refusal lines go: the kind and the line. Until one is installed (and
// after an empty one) they go nowhere.
using RefusalWriter = std::function<void(Refusal kind, std::string_view line)>;
void installRefusalWriter(RefusalWriter writer);

}  // namespace platform
