#include "folder_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Entries named so, each with its place among them as its inode.
std::vector<platform::FolderEntry> entriesNamed(const std::vector<std::string>& names) {
    std::vector<platform::FolderEntry> entries;
    for (const std::string& name : names) {
        platform::FileStatus status;
        status.inode = entries.size();
        entries.push_back({name, status});
    }
    return entries;
}

}  // namespace

// Folded to ASCII lower case and compared as unsigned bytes, within and past
// the first eight: "_" lies between the upper and lower letters, bytes above
// 127 come last and never fold, a folded prefix comes first, and names
// folding alike keep their byte order. Each entry keeps its status.
TEST(FolderOrder, ByFoldedNameThenByBytes) {
    const std::vector<std::string> names = {"b",          "\xc3\xa9t\xc3\xa9",
                                            "Z",          "abcdefghZ",
                                            "a1",         "B",
                                            "_x",         "A",
                                            "abcdefgh",   "\xc3\x89T",
                                            "a",          "ABCDEFGHa",
                                            "A0",         "track 10.mp3",
                                            "abcdefgha",  "Track 9.mp3",
                                            "track 1.mp3"};
    std::vector<platform::FolderEntry> entries = entriesNamed(names);
    orv::sortByFoldedName(entries);
    std::vector<std::string> sorted;
    for (const platform::FolderEntry& entry : entries) {
        sorted.push_back(entry.name);
        EXPECT_EQ(names.at(entry.status.inode), entry.name);
    }
    EXPECT_EQ(sorted, (std::vector<std::string>{"_x", "A", "a", "A0", "a1", "abcdefgh", "ABCDEFGHa",
                                                "abcdefgha", "abcdefghZ", "B", "b", "track 1.mp3",
                                                "track 10.mp3", "Track 9.mp3", "Z", "\xc3\x89T",
                                                "\xc3\xa9t\xc3\xa9"}));
}
