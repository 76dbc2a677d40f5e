/*
 * Keeps settings as named entries grouped in sections and writes them to, or reads them from, an
 * XML-like text. Entries, sections and listings live in three tables addressed by position, and a
 * listing ties one entry to one section, so an entry can appear in several sections. Removal only
 * marks records dead and counts them; compact renumbers all three tables once dead records
 * outnumber live ones. Two maps, keyed without regard to ASCII case, lead from a section name, or
 * from a section and name pair, to a chain of live records; lookups return the chain's head.
 * textLength_ follows the length of the text settingsText builds. The public methods that can fail
 * run inside trapped, so callers get default results instead of exceptions.
 */
#include "qellib/settings.h"

#include "product.h"
#include "settings_text.h"

#include "platform/ascii.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace qel {
namespace {

using settings_text::endTag;
using settings_text::findIgnoringCase;

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kCount = "Count";
constexpr std::string_view kFileInfo = "FileInfo";
// Stored by SaveSettings as XMLSettingsVer in the FileInfo section.
constexpr std::string_view kFormatVersion = "2.4";

// The class's own error numbers; the others are the runtime's.
constexpr int kNotFound = 2;
// The number reported when LoadSettings cannot read the file.
constexpr int kFileNotFound = 3;
// The number reported when LoadXML's text is incomplete.
constexpr int kCorrupt = 4;

// Errors of this class are swallowed: callers see only default results. They
// all pass here, the place to watch them while debugging.
void reportError(int /*number*/, std::string_view /*description*/, std::string_view /*source*/) {}

// For the runtime's own numbers the description is the runtime's text for that number.
void reportError(int number, std::string_view source) {
    reportError(number, platform::errorText(number), source);
}

// Runs `body`, swallowing whatever it throws; results the body has not set
// keep their defaults.
template <typename Body>
void trapped(std::string_view source, Body&& body) noexcept {
    // Only RuntimeError, bad_alloc and other std::exception types are caught; as the function is
    // noexcept, anything else thrown ends the program.
    try {
        body();
    } catch (const platform::RuntimeError& error) {
        reportError(error.number(), error.description(), source);
    } catch (const std::bad_alloc&) {
        reportError(platform::rt::OutOfMemory, "Out of memory", source);
    } catch (const std::exception& error) {
        reportError(platform::rt::InvalidProcedureCall, error.what(), source);
    }
}

void appendUpper(std::string& out, std::string_view text) {
    for (const char c : text) {
        out += platform::asciiUpper(c);
    }
}

// (section, key) upper-cased, the section's length first so no two pairs share a key.
std::string entryKey(std::string_view section, std::string_view name) {
    // Example: section "Ab" with name "c" gives "2:ABC", while section "A" with name "bc" gives
    // "1:ABC", so the two pairs keep separate chains.
    std::string key = std::to_string(section.size());
    key += ':';
    appendUpper(key, section);
    appendUpper(key, name);
    return key;
}

// A whole number stored as one, or as its decimal text.
std::optional<int64_t> wholeNumber(const Variant& value) {
    // A text value is parsed; any other kind of variant gives no number.
    if (const auto* number = std::get_if<int64_t>(&value)) {
        return *number;
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return parseInt64(*text);
    }
    return std::nullopt;
}

// Markup or a line break in a name would break the text it is written into.
bool isWritableName(std::string_view name) {
    return name.find_first_of("<>\r\n") == std::string_view::npos;
}

// A key must not hold a space either, nor read as its section's end tag.
bool isWritableKey(std::string_view key, std::string_view section) {
    // Example: in section "Data" the key "/data" is refused, since makeXML would write it as "<" +
    // key + ">", that is "</data>", which closes the section.
    const bool closesSection =
        key.starts_with('/') && platform::asciiEqualsIgnoreCase(key.substr(1), section);
    return isWritableName(key) && key.find(' ') == std::string_view::npos && !closesSection;
}

// The length of an empty store's settings text.
size_t rootTextLength() {
    // Where textLength_ starts: the root start tag, one CR LF and the root end tag, the text
    // settingsText writes for no sections.
    return settings_text::kRootStart.size() + kCrLf.size() + settings_text::kRootEnd.size();
}

// Every value that reaches the store has a text form.
size_t textLengthOf(const Variant& value) {
    // Strings are measured directly; other values through toText, with no text counted as 0.
    if (const auto* stored = std::get_if<std::string>(&value)) {
        return stored->size();
    }
    const std::optional<std::string> text = toText(value);
    return text ? text->size() : 0;
}

// Appends the record at `index`, the last in its table, to the chain.
template <class Record, class Link, class Chain>
void appendToChain(Chain& chain, std::vector<Record>& records, size_t index, Link Record::*link) {
    (records[index].*link).previous = chain.tail;
    // A tail of size_t(-1) means an empty chain. Example: appending record 5 to an empty chain
    // makes it both head and tail; appending 9 then sets 5.next to 9, 9.previous to 5 and the tail
    // to 9.
    if (chain.tail != static_cast<size_t>(-1)) {
        (records[chain.tail].*link).next = index;
    } else {
        chain.head = index;
    }
    chain.tail = index;
}

// Joins a record's neighbours around it; when it was the head or the tail, that end moves to its
// neighbour. Example: in the chain 2, 5, 9, unlinking 5 sets 2.next to 9 and 9.previous to 2. The
// record's own link is then reset.
template <class Record, class Link, class Chain>
void unlinkFromChain(Chain& chain, std::vector<Record>& records, size_t index, Link Record::*link) {
    const Link removed = records[index].*link;
    if (removed.previous != static_cast<size_t>(-1)) {
        (records[removed.previous].*link).next = removed.next;
    } else {
        chain.head = removed.next;
    }
    if (removed.next != static_cast<size_t>(-1)) {
        (records[removed.next].*link).previous = removed.previous;
    } else {
        chain.tail = removed.previous;
    }
    records[index].*link = Link{};
}

}  // namespace

cSettings::cSettings() {
    resetClass();
}

std::string cSettings::getXML() const {
    std::string text;
    // On any error the text stays empty.
    trapped("getXML", [&] { text = settingsText(); });
    return text;
}

void cSettings::SaveSettings(const std::string& path) {
    trapped("SaveSettings", [&] {
        // The FileInfo entries are saved into the store itself before the text is built, so they
        // stay in it and later getXML texts include them.
        SaveSetting("XMLSettingsVer", std::string(kFormatVersion), kFileInfo);
        SaveSetting("LastSaved", toText(currentDate()).value_or(std::string()), kFileInfo);
        SaveSetting("AppBuild", kProductRevision, kFileInfo);
        SaveSetting("AppName", std::string(kProductName), kFileInfo);
        const std::string text = settingsText();
        // A non-zero errno value becomes a RuntimeError, which trapped swallows, so a failed write
        // shows only as no file.
        if (const int error = platform::writeFileAtomically(path, text); error != 0) {
            throw platform::errorFromErrno(error);
        }
    });
}

bool cSettings::LoadXML(std::string_view data) {
    bool complete = false;
    trapped("LoadXML", [&] {
        // Loading replaces everything stored before. Sections and entries already read are added
        // even when read.complete is false.
        resetClass();
        settings_text::ReadResult read = settings_text::readSettingsText(data);
        for (settings_text::TextSection& section : read.sections) {
            // forceNew gives a section name repeated in the text a record of its own, and
            // skipCheck lists each entry without searching its listings. A repeated key adds a
            // further entry, which lookups do not return, since the first one heads the chain.
            const size_t sectionIndex = addSection(section.name, true);
            for (settings_text::TextEntry& entry : section.entries) {
                const size_t entryIndex =
                    addEntry(std::move(entry.key), section.name, std::move(entry.value));
                addEntryToSection(entryIndex, sectionIndex, true);
            }
        }
        if (!read.complete) {
            // Reported under LoadSettings even when LoadXML is called directly.
            reportError(kCorrupt, "Corrupt or incompatible XMLSettings file", "LoadSettings");
        }
        complete = read.complete;
    });
    return complete;
}

bool cSettings::LoadSettings(const std::string& path) {
    bool complete = false;
    trapped("LoadSettings", [&] {
        std::string bytes;
        if (platform::readWholeFile(path, bytes) != 0) {
            reportError(kFileNotFound, "File Not Found: " + path, "LoadSettings");
            return;
        }
        complete = LoadXML(bytes);
    });
    return complete;
}

void cSettings::ClearPrevOnSave(bool value) {
    // While set, SaveSetting skips the lookup: each save adds a new entry record and lists it
    // without checking, while the earlier record keeps heading its chain.
    clearPrevOnSave_ = value;
}

void cSettings::SaveSetting(std::string_view name, const Variant& value, std::string_view section) {
    trapped("SaveSetting", [&] {
        // A refused name or section is reported, and nothing is stored; the description speaks of
        // spaces whatever the cause.
        if (!isWritableKey(name, section) || !isWritableName(section)) {
            reportError(platform::rt::InvalidProcedureCall, "Space characters not allowed in tag",
                        "SaveSetting");
            return;
        }
        const std::optional<std::string> text = toText(value);
        if (!text) {
            reportError(platform::rt::TypeMismatch, "SaveSetting");
            return;
        }
        // Example: the value "a</Key>b" saved under the name "key" is refused, because the end tag
        // is found without regard to case and would close the element early.
        if (findIgnoringCase(*text, endTag(name)) != std::string_view::npos) {
            reportError(platform::rt::InvalidProcedureCall, "End tag marker not allowed in data",
                        "SaveSetting");
            return;
        }
        const std::optional<size_t> existing =
            clearPrevOnSave_ ? std::nullopt : getEntryIndex(name, section);
        size_t entryIndex = 0;
        if (existing) {
            entryIndex = *existing;
            setValue(entryIndex, value);
            // Only the section's spelling changes; entryKey upper-cases, so the chain key that
            // removeEntry recomputes stays the same.
            entries_[entryIndex].section = section;  // the same name, perhaps spelt otherwise
        } else {
            entryIndex = addEntry(std::string(name), std::string(section), value);
        }
        // addSection reuses a section of that name found ignoring case. Unless clearPrevOnSave_ is
        // set, addEntryToSection first checks for an existing listing, so saving again adds none.
        addEntryToSection(entryIndex, addSection(section, false), clearPrevOnSave_);
    });
}

void cSettings::DeleteSetting(std::string_view name, std::string_view section) {
    trapped("DeleteSetting", [&] {
        const std::optional<size_t> entryIndex = getEntryIndex(name, section);
        const std::optional<size_t> sectionIndex = getSectionIndex(section);
        // An entry is removed only if its section also exists, and removal takes it out of every
        // section listing it.
        if (entryIndex && sectionIndex) {
            removeEntry(*entryIndex);
        }
    });
}

StringArray cSettings::GetSettingArray(std::string_view key, const Variant& defaultValue) const {
    StringArray result;
    trapped("GetSettingArray", [&] {
        // An array is a section named by key, holding "Count", the last index, and the elements
        // "0" to Count. Example: {"x", "y"} is saved as Count 1, "0" x and "1" y.
        const std::optional<size_t> countIndex = getEntryIndex(kCount, key);
        if (!countIndex) {
            if (const auto* array = std::get_if<StringArray>(&defaultValue)) {
                result = *array;
            } else if (isMissing(defaultValue)) {
                // Absence is reported only when no default is given; a default that is not an
                // array gives an empty result silently.
                reportError(kNotFound, "Setting array not found", "GetSettingArray");
            }
            return;
        }
        const std::optional<int64_t> count = wholeNumber(entries_[countIndex.value()].value);
        if (!count) {
            reportError(platform::rt::TypeMismatch, "GetSettingArray");
            return;
        }
        // A peer's Count is no reason to allocate: the section holds at most
        // that many elements besides Count itself.
        const std::optional<size_t> sectionIndex = getSectionIndex(key);
        const auto present =
            static_cast<int64_t>(sectionIndex ? sections_[*sectionIndex].liveListings : 0);
        // Example: a Count of 1000000 in a section with 3 live listings gives an upper bound of 2,
        // so at most 3 slots are reserved.
        const int64_t upperBound = std::min(*count, present - 1);
        StringArray values;
        // The max with 0 keeps a negative bound, such as a Count of -1, from reserving anything.
        values.reserve(static_cast<size_t>(std::max<int64_t>(upperBound + 1, 0)));
        for (int64_t i = 0; i <= upperBound; ++i) {
            const std::optional<size_t> element = getEntryIndex(std::to_string(i), key);
            // An element missing within the bound reads as "".
            std::optional<std::string> text =
                element ? toText(entries_[*element].value) : std::string();
            if (!text) {
                reportError(platform::rt::TypeMismatch, "GetSettingArray");
                return;
            }
            values.push_back(std::move(*text));
        }
        result = std::move(values);
    });
    return result;
}

void cSettings::SaveSettingArray(std::string_view key, const StringArray& values) {
    trapped("SaveSettingArray", [&] {
        // Count is the last index, so an empty array saves -1 and reads back empty.
        SaveSetting(kCount, static_cast<int64_t>(values.size()) - 1, key);
        for (size_t i = 0; i < values.size(); ++i) {
            SaveSetting(std::to_string(i), values[i], key);
        }
    });
}

Variant cSettings::GetSetting(std::string_view name, const Variant& defaultValue,
                              std::string_view section) const {
    // Stays Empty when the setting is absent and no default is given, or when an error occurred.
    Variant result = Empty{};
    trapped("GetSetting", [&] {
        if (const std::optional<size_t> entryIndex = getEntryIndex(name, section)) {
            result = entries_[*entryIndex].value;
        } else if (!isMissing(defaultValue)) {
            result = defaultValue;
        } else {
            reportError(kNotFound, "Setting not found", "GetSetting");
        }
    });
    return result;
}

StringArray cSettings::ListSections(bool includeCommon) const {
    StringArray result;
    trapped("ListSections", [&] {
        // Element 0 is an empty name, so the first section sits at index 1.
        StringArray names{std::string()};
        for (const Section& section : sections_) {
            if (section.live &&
                (includeCommon || !platform::asciiEqualsIgnoreCase(section.name, "COMMON"))) {
                names.push_back(section.name);
            }
        }
        result = std::move(names);
    });
    return result;
}

void cSettings::resetClass() {
    entries_.clear();
    sections_.clear();
    listings_.clear();
    removed_ = 0;
    liveSections_ = 0;
    // With all tables empty, the text is back to the root alone.
    textLength_ = rootTextLength();
    rebuildIndexes();
}

// The chains of every live record, in table order.
void cSettings::rebuildIndexes() {
    // Rebuilding in table order puts each key's lowest live index at its head, the same order in
    // which addEntry and addSection append records.
    entryIndex_.clear();
    sectionIndex_.clear();
    for (size_t e = 0; e < entries_.size(); ++e) {
        if (entries_[e].live) {
            appendToChain(entryIndex_[entryKey(entries_[e].section, entries_[e].name)], entries_, e,
                          &Entry::sameKey);
        }
    }
    for (size_t s = 0; s < sections_.size(); ++s) {
        if (sections_[s].live) {
            appendToChain(sectionIndex_[platform::asciiUpper(sections_[s].name)], sections_, s,
                          &Section::sameName);
        }
    }
}

std::optional<size_t> cSettings::getEntryIndex(std::string_view name,
                                               std::string_view section) const {
    const auto found = entryIndex_.find(entryKey(section, name));
    // The head is the earliest live record with that key.
    return found != entryIndex_.end() ? std::optional(found->second.head) : std::nullopt;
}

std::optional<size_t> cSettings::getSectionIndex(std::string_view name) const {
    const auto found = sectionIndex_.find(platform::asciiUpper(name));
    return found != sectionIndex_.end() ? std::optional(found->second.head) : std::nullopt;
}

size_t cSettings::addSection(std::string_view name, bool forceNew) {
    std::string key = platform::asciiUpper(name);
    // Without forceNew, a section of the same name, ignoring ASCII case, is reused and textLength_
    // is left unchanged.
    if (!forceNew) {
        if (const auto found = sectionIndex_.find(key); found != sectionIndex_.end()) {
            return found->second.head;
        }
    }
    const size_t index = sections_.size();
    sections_.push_back({std::string(name), true, {}, {}, 0});
    appendToChain(sectionIndex_[std::move(key)], sections_, index, &Section::sameName);
    ++liveSections_;
    textLength_ += settings_text::sectionTextLength(name);
    return index;
}

size_t cSettings::addEntry(std::string name, std::string section, Variant value) {
    const size_t index = entries_.size();
    // The length is kept so that later changes to textLength_ need not convert the value again.
    const size_t valueLength = textLengthOf(value);
    std::string key = entryKey(section, name);
    entries_.push_back(
        {std::move(name), std::move(section), std::move(value), valueLength, true, {}, None});
    // The entry is not in any section yet; its text is counted only when addEntryToSection lists
    // it.
    appendToChain(entryIndex_[std::move(key)], entries_, index, &Entry::sameKey);
    return index;
}

bool cSettings::entryInSection(size_t entry, size_t section) const {
    // An entry's listings form a list through nextOfEntry, newest first; dead ones stay in it
    // until compact.
    for (size_t l = entries_[entry].firstListing; l != None; l = listings_[l].nextOfEntry) {
        if (listings_[l].live && listings_[l].section == section) {
            return true;
        }
    }
    return false;
}

void cSettings::addEntryToSection(size_t entry, size_t section, bool skipCheck) {
    if (!skipCheck && entryInSection(entry, section)) {
        return;
    }
    const size_t listing = listings_.size();
    // The new listing goes to the front of the entry's list but to the end of the section's, so
    // settingsText writes it last in that section.
    listings_.push_back({section, entry, entries_[entry].firstListing, true});
    entries_[entry].firstListing = listing;
    sections_[section].listings.push_back(listing);
    ++sections_[section].liveListings;
    // Each listing counts the entry's text once, so an entry listed in two sections is counted
    // twice.
    textLength_ +=
        settings_text::entryTextLength(entries_[entry].name, entries_[entry].valueLength);
}

// A new value for an entry: its text changes in every section that lists it.
void cSettings::setValue(size_t entry, const Variant& value) {
    Entry& changed = entries_[entry];
    const size_t length = textLengthOf(value);
    for (size_t l = changed.firstListing; l != None; l = listings_[l].nextOfEntry) {
        if (listings_[l].live) {
            // Example: a value of length 5 listed live in two sections and set to one of length 8
            // adds 3 to textLength_ twice.
            textLength_ = textLength_ - changed.valueLength + length;
        }
    }
    changed.value = value;
    changed.valueLength = length;
}

// Takes the entry out of every section that lists it, dropping sections left
// empty, then out of the table. Nothing is renumbered.
void cSettings::removeEntry(size_t entry) {
    Entry& removed = entries_[entry];
    for (size_t l = removed.firstListing; l != None; l = listings_[l].nextOfEntry) {
        Listing& listing = listings_[l];
        if (!listing.live) {
            continue;
        }
        listing.live = false;
        ++removed_;
        textLength_ -= settings_text::entryTextLength(removed.name, removed.valueLength);
        // A section is removed together with its last live listing.
        if (--sections_[listing.section].liveListings == 0) {
            removeSection(listing.section);
        }
    }
    const auto chain = entryIndex_.find(entryKey(removed.section, removed.name));
    unlinkFromChain(chain->second, entries_, entry, &Entry::sameKey);
    // An emptied chain is erased, so lookups report the key as absent.
    if (chain->second.head == None) {
        entryIndex_.erase(chain);
    }
    removed.live = false;
    // The value is released at once; the record stays in the table until compact.
    removed.value = Empty{};
    ++removed_;
    // removed_ counts dead listings, entries and sections alike, against the total size of all
    // three tables.
    compactWhenMostlyRemoved();
}

void cSettings::removeSection(size_t section) {
    Section& removed = sections_[section];
    const auto chain = sectionIndex_.find(platform::asciiUpper(removed.name));
    unlinkFromChain(chain->second, sections_, section, &Section::sameName);
    if (chain->second.head == None) {
        sectionIndex_.erase(chain);
    }
    removed.live = false;
    --liveSections_;
    textLength_ -= settings_text::sectionTextLength(removed.name);
    ++removed_;
}

// Compacting costs as much as the records it keeps, and happens only once
// the removed ones outnumber them.
void cSettings::compactWhenMostlyRemoved() {
    constexpr size_t kFewRemoved = 64;
    const size_t records = entries_.size() + sections_.size() + listings_.size();
    // Example: with 300 records, 151 removed compacts, as 151 exceeds both 64 and the 149 kept;
    // with 100 records, 60 removed does nothing, as 60 is not above 64.
    if (removed_ > kFewRemoved && removed_ > records - removed_) {
        compact();
    }
}

// Drops the removed records, keeping the order of the rest.
void cSettings::compact() {
    // entryAt maps each old entry position to its new one, None for dead entries.
    std::vector<size_t> entryAt(entries_.size(), None);
    std::vector<Entry> entries;
    for (size_t e = 0; e < entries_.size(); ++e) {
        if (entries_[e].live) {
            entryAt[e] = entries.size();
            entries.push_back(std::move(entries_[e]));
            // Links are cleared here; the loop below and rebuildIndexes set them again.
            entries.back().sameKey = {};
            entries.back().firstListing = None;
        }
    }
    std::vector<Section> sections;
    std::vector<Listing> listings;
    for (Section& section : sections_) {
        if (!section.live) {
            continue;
        }
        const size_t index = sections.size();
        std::vector<size_t> kept;
        kept.reserve(section.liveListings);
        for (const size_t l : section.listings) {
            if (listings_[l].live) {
                // Only live listings are copied; their entries are live, because removeEntry kills
                // every listing before the entry itself.
                const size_t entry = entryAt[listings_[l].entry];
                kept.push_back(listings.size());
                listings.push_back({index, entry, entries[entry].firstListing, true});
                entries[entry].firstListing = kept.back();
            }
        }
        sections.push_back({std::move(section.name), true, {}, std::move(kept), 0});
        // Every kept listing is live, so the live count equals their number.
        sections.back().liveListings = sections.back().listings.size();
    }
    entries_ = std::move(entries);
    sections_ = std::move(sections);
    listings_ = std::move(listings);
    removed_ = 0;
    // The chains are rebuilt from the renumbered tables; compact kept table order, so each chain
    // keeps its head.
    rebuildIndexes();
}

std::string cSettings::makeXML(const Entry& entry) const {
    const std::optional<std::string> value = toText(entry.value);
    if (!value) {
        // A value without a text form throws TypeMismatch; trapped in getXML or SaveSettings
        // swallows it, leaving an empty text or no file written.
        throw platform::RuntimeError(platform::rt::TypeMismatch);
    }
    std::string element = "<";
    element.append(entry.name).append(">").append(*value).append(endTag(entry.name));
    return element;
}

std::string cSettings::settingsText() const {
    std::string text;
    // textLength_ is the expected length, so one reservation serves the whole build.
    text.reserve(textLength_);
    text.append(settings_text::kRootStart);
    for (const Section& section : sections_) {
        if (!section.live) {
            continue;
        }
        // Sections are written in table order and each one's entries in listing order, indented by
        // two and four spaces.
        text.append(kCrLf).append("  <").append(section.name).append(">");
        for (const size_t l : section.listings) {
            if (listings_[l].live) {
                text.append(kCrLf).append("    ").append(makeXML(entries_[listings_[l].entry]));
            }
        }
        text.append(kCrLf).append("  </").append(section.name).append(">");
    }
    text.append(kCrLf).append(settings_text::kRootEnd);
    return text;
}

}  // namespace qel
