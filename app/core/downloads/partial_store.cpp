#include "core/downloads/partial_store.h"

#include "core/settings/settings_file.h"
#include "platform/files.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <optional>

namespace tornel {
namespace {

constexpr const char* RootName = "Partials";
constexpr const char* EntryName = "Partial";
// What an atomic save of the store leaves behind when the program is killed
// during it: the store's name, this, and six letters or digits.
constexpr std::string_view TemporaryMark = ".tmp";
constexpr size_t TemporaryLetters = 6;

// Names are bytes, and the file's text cannot hold every byte: each text is
// kept a second time as hexadecimal digits, which the store reads first.
std::string hexOf(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

std::optional<std::string> bytesOf(const std::string& hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    const auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = value(hex[i]);
        const int low = value(hex[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// The text stored under `key`: its hexadecimal form when it has one (a
// store written before it had them holds the text alone).
std::string storedText(cSettingsFile& file, const std::string& key) {
    const std::string hex = file.getValue(key + "Hex", "");
    if (!hex.empty()) {
        if (std::optional<std::string> bytes = bytesOf(hex)) {
            return *bytes;
        }
    }
    return file.getValue(key, "");
}

void storeText(cSettingsFile& file, const std::string& key, const std::string& text) {
    file.setValue(key, text);
    file.setValue(key + "Hex", hexOf(text));
}

bool isLeftoverOf(const std::string& name, const std::string& storeName) {
    const std::string start = storeName + std::string(TemporaryMark);
    return name.size() == start.size() + TemporaryLetters && name.starts_with(start) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(start.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::vector<StoredPartial> loadPartials(const std::string& path) {
    cSettingsFile file;
    std::vector<StoredPartial> partials;
    if (!file.loadFile(path)) {
        return partials;
    }
    const int count = file.countNodes(EntryName);
    for (int i = 1; i <= count; ++i) {
        file.openNode(EntryName, i);
        try {
            StoredPartial stored;
            stored.path = storedText(file, "Path");
            stored.origin.nodeID = storedText(file, "Node");
            stored.origin.remotePath = storedText(file, "Remote");
            stored.origin.size = file.getValue("Size", int64_t{0});
            if (!stored.path.empty() && stored.origin.size > 0) {
                partials.push_back(std::move(stored));
            }
        } catch (const std::exception&) {
            // A value that does not read: the entry is left out.
        }
        file.closeNode();
    }
    return partials;
}

void savePartials(const std::string& path, const std::vector<StoredPartial>& partials) {
    cSettingsFile file;
    file.setRootName(RootName);
    int written = 0;
    for (const StoredPartial& stored : partials) {
        file.openNode(EntryName, ++written);
        storeText(file, "Path", stored.path);
        storeText(file, "Node", stored.origin.nodeID);
        storeText(file, "Remote", stored.origin.remotePath);
        file.setValue("Size", stored.origin.size);
        file.closeNode();
    }
    file.saveFile(path);
}

}  // namespace tornel

namespace tornel {

void removeLeftoverSaves(const std::string& path) {
    const std::filesystem::path store(path);
    const std::string folder = store.parent_path().empty() ? "." : store.parent_path().string();
    const std::string storeName = store.filename().string();
    for (const platform::FolderEntry& entry :
         platform::readFolder(folder, platform::FolderDetail::Kinds).entries) {
        if (entry.status.kind == platform::EntryKind::File && !entry.status.isLink &&
            isLeftoverOf(entry.name, storeName)) {
            ::unlink((store.parent_path() / entry.name).c_str());
        }
    }
}

}  // namespace tornel
