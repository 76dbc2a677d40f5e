/*
 * Implements one cFindAPI enumeration. Find reads a whole folder level through readLevel, drops
 * entries of kind Other and names the pattern rejects, and sorts the rest with sortByFoldedName.
 * FindNext then steps an index through that list. ScopedFolderReader installs a replacement for
 * readLevel.
 */
#include "find_api.h"

#include "folder_order.h"

#include <utility>

namespace orv {
namespace {

// One global reader. While it is empty, levels are read from the file system.
ScopedFolderReader::Reader readerOverride;

platform::FolderListing readLevel(const std::string& folder) {
    return readerOverride ? readerOverride(folder)
                          : platform::readFolder(folder, platform::FolderDetail::Kinds);
}

}  // namespace

const std::string& cFindAPI::Find(const std::string& folder, const WildcardPattern& pattern) {
    // Clears any earlier enumeration so that Find always starts afresh.
    CloseFind();
    // A level that cannot be opened or read holds no names; what was read
    // before a read error still counts.
    platform::FolderListing listing = readLevel(folder);
    std::erase_if(listing.entries, [&](const platform::FolderEntry& entry) {
        return entry.status.kind == platform::EntryKind::Other || !pattern.matches(entry.name);
    });
    sortByFoldedName(listing.entries);
    entries_ = std::move(listing.entries);
    return currentName();
}

const std::string& cFindAPI::FindNext() {
    // Steps past the current entry. Once past the last one, CloseFind empties the list, so later
    // calls return "".
    if (current_ < entries_.size()) {
        ++current_;
    }
    if (current_ >= entries_.size()) {
        CloseFind();
    }
    return currentName();
}

uint32_t cFindAPI::FileAttributes() const {
    // 0 once the enumeration is closed or empty.
    if (current_ >= entries_.size()) {
        return 0;
    }
    return currentStatus().kind == platform::EntryKind::Folder ? DirectoryAttribute
                                                               : NormalAttribute;
}

void cFindAPI::CloseFind() {
    entries_.clear();
    current_ = 0;
}

const std::string& cFindAPI::currentName() const {
    // A static empty string, so the returned reference stays valid after the enumeration closes.
    static const std::string none;
    return current_ < entries_.size() ? entries_[current_].name : none;
}

ScopedFolderReader::ScopedFolderReader(Reader reader) {
    readerOverride = std::move(reader);
}

ScopedFolderReader::~ScopedFolderReader() {
    // Clears the single global, so an inner reader's end also ends any outer one.
    readerOverride = nullptr;
}

}  // namespace orv
