#include "platform/refusal_log.h"

#include "platform/event_loop.h"

#include <array>
#include <string>
#include <utility>

namespace platform {
namespace {

constexpr int64_t MinuteMs = 60000;
constexpr size_t KindCount = static_cast<size_t>(Refusal::DiscoveryRefused) + 1;

// The lines one kind has written in its current minute, and the refusals
// that went without a line since its last.
struct KindLines {
    int64_t minuteStart = 0;
    int lines = 0;
    int64_t unwritten = 0;
};

struct RefusalLog {
    RefusalWriter writer;
    std::array<KindLines, KindCount> kinds{};
};

RefusalLog& refusalLog() {
    static RefusalLog log;
    return log;
}

// The line to write now for a refusal of this kind, or "" when its lines of
// the minute are spent.
std::string lineFor(KindLines& kind, std::string_view description, int64_t now) {
    if (kind.lines == 0 || now - kind.minuteStart >= MinuteMs) {
        kind.minuteStart = now;
        kind.lines = 0;
    }
    if (kind.lines >= RefusalLinesPerMinute) {
        ++kind.unwritten;
        return {};
    }
    ++kind.lines;
    std::string line(description);
    if (kind.unwritten > 0) {
        line += " (" + std::to_string(std::exchange(kind.unwritten, 0)) +
                " more refused before without a line)";
    }
    return line;
}

}  // namespace

std::string_view refusalName(Refusal kind) {
    switch (kind) {
        case Refusal::BodySkipped:
            return "Body skipped";
        case Refusal::HeaderCut:
            return "Header cut";
        case Refusal::ConnectionRefused:
            return "Connection refused";
        case Refusal::UserListCut:
            return "User list cut";
        case Refusal::ListingRefused:
            return "Listing refused";
        case Refusal::DiscoveryRefused:
            return "Discovery refused";
    }
    return "Refused";
}

void logRefusal(Refusal kind, std::string_view description) noexcept {
    try {
        RefusalLog& log = refusalLog();
        const std::string line =
            lineFor(log.kinds[static_cast<size_t>(kind)], description, tickCount());
        if (!line.empty() && log.writer) {
            log.writer(kind, line);
        }
    } catch (...) {
        // A refusal that cannot be written is still a refusal.
    }
}

void installRefusalWriter(RefusalWriter writer) {
    refusalLog().writer = std::move(writer);
}

}  // namespace platform
