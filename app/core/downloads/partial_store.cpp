#include "core/downloads/partial_store.h"

#include "core/settings/settings_file.h"

#include <exception>

namespace tornel {
namespace {

constexpr const char* RootName = "Partials";
constexpr const char* EntryName = "Partial";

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
            stored.path = file.getValue("Path", "");
            stored.origin.nodeID = file.getValue("Node", "");
            stored.origin.remotePath = file.getValue("Remote", "");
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
        file.setValue("Path", stored.path);
        file.setValue("Node", stored.origin.nodeID);
        file.setValue("Remote", stored.origin.remotePath);
        file.setValue("Size", stored.origin.size);
        file.closeNode();
    }
    file.saveFile(path);
}

}  // namespace tornel
