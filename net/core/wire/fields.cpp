/*
 * Reads and writes header fields on a packet's Fields vector, where every lookup is a linear,
 * ASCII-case-insensitive scan through firstField and the first match wins. GetField, SetField and
 * AppendField run inside guarded and handle string arrays kept as name-Min, name-Max and
 * name+index fields. AppendField goes through currentText and SetField, so an array field makes it
 * throw TypeMismatch before anything changes. getText, viewText, setText and appendText only ever
 * treat a field as plain text and return false rather than report. addFieldLine is the entry for
 * parsed header lines and hands its refusal back to the caller.
 */
#include "fields.h"

#include "error_codes.h"
#include "error_log.h"
#include "guarded.h"
#include "input_limits.h"
#include "numbers.h"

#include "platform/ascii.h"
#include "platform/runtime_error.h"

#include <algorithm>
#include <unordered_map>

namespace qel {
namespace {

// One template body serves const and mutable packets, and the returned pointer keeps the constness
// of packet.Fields. It returns null when nothing matches.
template <class Packet>
auto firstField(Packet& packet, std::string_view name) -> decltype(&packet.Fields.front()) {
    const auto found =
        std::find_if(packet.Fields.begin(), packet.Fields.end(), [name](const clsField& field) {
            return platform::asciiEqualsIgnoreCase(field.Name, name);
        });
    return found != packet.Fields.end() ? &*found : nullptr;
}

// Only the two-character pair counts, so a lone CR or LF passes this check.
bool holdsLineBreak(std::string_view text) {
    return text.find("\r\n") != std::string_view::npos;
}

// Whether `text` holds a carriage return or a line feed. Two searches for
// one character each: find_first_of tries both characters at every place.
bool holdsLineBreakCharacter(std::string_view text) {
    return text.find('\r') != std::string_view::npos || text.find('\n') != std::string_view::npos;
}

[[noreturn]] void throwLineBreak(const char* description) {
    throw platform::RuntimeError(code::NewLineInField, description);
}

// For example, "Tags" and "-Min" give "Tags-Min".
std::string joined(std::string_view name, std::string_view suffix) {
    std::string result(name);
    result += suffix;
    return result;
}

// The rebuilt array of a field stored as a string array.
StringArray readArray(const clsPacket& packet, std::string_view name, std::string_view maxText) {
    const int64_t low = toInt32(GetRawField(packet, joined(name, "-Min")));
    const int64_t high = toInt32(maxText);
    // Worked in 64 bits, so two 32-bit bounds cannot overflow. Min 2 and Max 4 give count 3 and
    // the elements Tags2, Tags3 and Tags4. Max 1 with Min 2 gives count 0 and an empty array.
    const int64_t count = high - low + 1;
    // The cap at the packet's field count bounds the reserve below by the packet's own size.
    // Because a negative low is refused, no index prints with a '-'.
    if (low < 0 || count < 0 || count > limits::MaxStringArrayElements ||
        count > static_cast<int64_t>(packet.Fields.size())) {
        throw platform::RuntimeError(platform::rt::TypeMismatch);
    }
    // The first field of each name, so the elements are found in one pass.
    std::unordered_map<std::string, const std::string*> firstByName;
    for (const clsField& field : packet.Fields) {
        // try_emplace keeps the first field of each lowered name, matching firstField's first-wins
        // rule. The stored pointers stay valid because the packet is const for the whole call.
        firstByName.try_emplace(platform::asciiLower(field.Name), &field.Data);
    }
    const std::string prefix = platform::asciiLower(name);
    StringArray elements;
    elements.lowerBound = low;
    elements.reserve(static_cast<size_t>(count));
    for (int64_t index = low; index <= high; ++index) {
        // The lowered prefix matches the lowered keys, and an element with no field becomes "".
        const auto found = firstByName.find(prefix + std::to_string(index));
        elements.push_back(found != firstByName.end() ? *found->second : std::string());
    }
    return elements;
}

Variant readField(const clsPacket& packet, std::string_view name, const Variant& defaultValue) {
    const std::string maxText = GetRawField(packet, joined(name, "-Max"));
    // Only a non-empty name-Max makes the field an array; otherwise an absent or empty value gives
    // defaultValue.
    if (!maxText.empty()) {
        return readArray(packet, name, maxText);
    }
    std::string value = GetRawField(packet, name);
    return value.empty() ? defaultValue : Variant(std::move(value));
}

// The field's current text for a change; a string array cannot be changed.
std::string currentText(const clsPacket& packet, std::string_view name) {
    // A Variant that is neither a string nor an array, such as the Empty that GetField returns
    // after a reported error, counts as "".
    const Variant current = GetField(packet, name, std::string());
    if (std::holds_alternative<StringArray>(current)) {
        throw platform::RuntimeError(platform::rt::TypeMismatch);
    }
    const std::string* text = std::get_if<std::string>(&current);
    return text != nullptr ? *text : std::string();
}

}  // namespace

const clsField* findField(const clsPacket& packet, std::string_view name) {
    return firstField(packet, name);
}

// This returns a copy, and it never looks at name-Max, so the base name of an array usually reads
// as "".
std::string GetRawField(const clsPacket& packet, std::string_view name) {
    const clsField* field = firstField(packet, name);
    return field != nullptr ? field->Data : std::string();
}

std::string getText(const clsPacket& packet, std::string_view name, std::string_view defaultValue) {
    const clsField* field = firstField(packet, name);
    // An empty value falls back to defaultValue just as an absent field does.
    return field != nullptr && !field->Data.empty() ? field->Data : std::string(defaultValue);
}

std::string_view viewText(const clsPacket& packet, std::string_view name) {
    const clsField* field = firstField(packet, name);
    return field != nullptr ? std::string_view(field->Data) : std::string_view();
}

Variant GetField(const clsPacket& packet, std::string_view name, const Variant& defaultValue) {
    // A throw from readArray is reported and ends as an Empty Variant.
    return guarded("", Variant(), [&] { return readField(packet, name, defaultValue); });
}

WireStatus addFieldLine(clsPacket& packet, std::string_view name, std::string_view value) {
    // The checks differ: the value is refused only for CR LF, the name for any CR or LF. An
    // existing field of the same name is kept, so later reads still see the first one.
    if (holdsLineBreak(value) || holdsLineBreakCharacter(name)) {
        return WireStatus::failure(code::NewLineInField,
                                   "New line characters illegal in header fields");
    }
    packet.Fields.push_back({std::string(name), std::string(value)});
    return {};
}

void AddSingleField(clsPacket& packet, std::string_view name, std::string_view value) {
    // On a refusal the error is only logged and nothing is appended.
    if (const WireStatus added = addFieldLine(packet, name, value); !added) {
        logError(added.error());
    }
}

void AddField(clsPacket& packet, std::string_view name, std::string_view value) {
    AddSingleField(packet, name, value);
}

void AddField(clsPacket& packet, std::string_view name, const StringArray& value) {
    // With lowerBound 1 and three elements this writes Tags-Min, Tags-Max, Tags1, Tags2 and Tags3.
    // Each line goes through AddSingleField, so one refused element is logged while the rest are
    // still added.
    AddSingleField(packet, joined(name, "-Min"), std::to_string(value.lowerBound));
    AddSingleField(packet, joined(name, "-Max"), std::to_string(value.upperBound()));
    for (size_t index = 0; index < value.size(); ++index) {
        AddSingleField(packet,
                       joined(name, std::to_string(value.lowerBound + static_cast<int64_t>(index))),
                       value[index]);
    }
}

void SetField(clsPacket& packet, std::string_view name, std::string_view value) {
    guarded("", [&] {
        clsField* field = firstField(packet, name);
        // currentText runs first, so an array field throws before any change. A present field with
        // an empty value skips the add and is overwritten below.
        if (currentText(packet, name).empty() && field == nullptr) {
            AddField(packet, name, value);
            return;
        }
        if (holdsLineBreak(value)) {
            throwLineBreak("New line characters not allowed in header fields");
        }
        // field is non-null here: with no field named `name`, currentText either gave "" and the
        // branch above added it, or threw for an array.
        field->Data = value;
    });
}

void SetField(clsPacket& packet, std::string_view name, const StringArray& value) {
    guarded("", [&] {
        // Text or an array already under the name refuses the write; an array refuses it through
        // currentText's TypeMismatch.
        if (!currentText(packet, name).empty()) {
            throw platform::RuntimeError(code::StringArrayField,
                                         "Cannot update string array field");
        }
        AddField(packet, name, value);
    });
}

void AppendField(clsPacket& packet, std::string_view name, std::string_view item,
                 std::string_view separator) {
    guarded("", [&] {
        // For example, "a,b" with item "c" and separator "," becomes "a,b,c", while an empty field
        // becomes just "c".
        std::string value = currentText(packet, name);
        if (!value.empty()) {
            value += separator;
        }
        value += item;
        SetField(packet, name, value);
    });
}

bool setText(clsPacket& packet, std::string_view name, std::string_view value) {
    // This is stricter than addFieldLine: any CR or LF in the name or the value refuses the
    // change.
    if (holdsLineBreakCharacter(name) || holdsLineBreakCharacter(value)) {
        return false;
    }
    if (clsField* field = firstField(packet, name)) {
        field->Data = value;
    } else {
        packet.Fields.push_back({std::string(name), std::string(value)});
    }
    return true;
}

bool appendText(clsPacket& packet, std::string_view name, std::string_view item,
                std::string_view separator) {
    // A missing or empty field starts from "", so no separator is written first.
    std::string value = getText(packet, name);
    if (!value.empty()) {
        value += separator;
    }
    value += item;
    return setText(packet, name, value);
}

bool hasFlag(const clsPacket& packet, std::string_view flag) {
    const clsField* field = firstField(packet, "Flags");
    if (field == nullptr || field->Data.empty()) {
        return false;
    }
    // Compared in place, word by word, without upper-cased copies.
    std::string_view rest = field->Data;
    while (true) {
        const size_t comma = rest.find(',');
        // When no comma is left, substr takes the whole rest. Flags "Relay , noForward" with flag
        // "NOFORWARD" match on the second, trimmed word.
        if (platform::asciiEqualsIgnoreCase(trimBlanks(rest.substr(0, comma)), flag)) {
            return true;
        }
        if (comma == std::string_view::npos) {
            return false;
        }
        rest.remove_prefix(comma + 1);
    }
}

}  // namespace qel
