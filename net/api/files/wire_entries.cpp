#include "wire_entries.h"

#include "settings_text.h"

namespace qel {
namespace {

// No local name holds "/", so no end tag ("</…>") can arise in an entry; the
// settings root's start tag can.
bool opensSettings(std::string_view entry) {
    return settings_text::findIgnoringCase(entry, settings_text::kRootStart) !=
           std::string_view::npos;
}

}  // namespace

std::optional<std::string> toWireEntry(std::string_view relative, platform::EntryKind kind,
                                       std::string_view prefix) {
    if (prefix.find_first_of("\r\n") != std::string_view::npos) {
        return std::nullopt;
    }
    // A folder's entry keeps the "\\" it is filled with as its last byte.
    const bool folder = kind == platform::EntryKind::Folder;
    std::string entry(prefix.size() + relative.size() + (folder ? 1 : 0), '\\');
    prefix.copy(entry.data(), prefix.size());
    // One pass over the names: copied with "\" for "/", refused at a byte
    // that cannot travel, and looked at again only when a tag may start.
    bool tagged = prefix.find('<') != std::string_view::npos;
    char* out = entry.data() + prefix.size();
    for (const char c : relative) {
        switch (c) {
            case '\\':
            case '\r':
            case '\n':
                return std::nullopt;
            case '/':
                *out++ = '\\';
                break;
            case '<':
                tagged = true;
                [[fallthrough]];
            default:
                *out++ = c;
        }
    }
    if (tagged && opensSettings(entry)) {
        return std::nullopt;
    }
    return entry;
}

}  // namespace qel
