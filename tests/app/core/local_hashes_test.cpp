/*
 * Tests LocalHashes, which takes an ID, a file path and a callback, and later hands the callback
 * the file's MD5 as hex, or an empty string when the file cannot be read. The tests require that
 * the answer never arrives inside hash() itself, that hashing(ID) stays true until it does, and
 * that cancel(ID) keeps the callback from ever running.
 */
#include "core/downloads/local_hashes.h"
#include "support/file_contents.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QTimer>

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace tornel {
namespace {

using test::waitUntil;

TEST(LocalHashesTest, GivesTheMd5OfAFileOrNothingForOneThatCannotBeRead) {
    test::TempFolder folder;
    test::writeFile(folder.file("abc.txt"), "abc");
    LocalHashes hashes;
    std::optional<std::string> abc;
    std::optional<std::string> missing;
    hashes.hash("A", folder.file("abc.txt"), [&](const std::string& digest) { abc = digest; });
    hashes.hash("M", folder.file("missing"), [&](const std::string& digest) { missing = digest; });
    EXPECT_TRUE(hashes.hashing("A"));
    EXPECT_FALSE(abc);  // never inside hash()
    ASSERT_TRUE(waitUntil([&] { return abc && missing; }));
    EXPECT_EQ(*abc, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(*missing, "");
    EXPECT_FALSE(hashes.hashing("A"));
}

TEST(LocalHashesTest, ALargeFileIsHashedInSlicesWithEventsBetweenAndACancelledOneNeverAnswers) {
    test::TempFolder folder;
    // 64 << 20 is 64 MiB, large enough that hashing it takes many slices.
    test::writeFile(folder.file("large.bin"), std::string(64 << 20, 'x'));
    LocalHashes hashes;
    bool cancelledAnswered = false;
    std::optional<std::string> answer;
    hashes.hash("C", folder.file("large.bin"),
                [&](const std::string&) { cancelledAnswered = true; });
    hashes.hash("L", folder.file("large.bin"), [&](const std::string& digest) { answer = digest; });
    hashes.cancel("C");
    int passes = 0;
    QTimer beside;
    beside.callOnTimeout([&] { ++passes; });
    // A zero-interval timer fires once per event-loop pass, so passes counts how often other work
    // ran during hashing.
    beside.start(0);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 60000));
    EXPECT_EQ(answer->size(), 32u);
    EXPECT_GT(passes, 3);  // the program went on while the file was read
    // Gives a late callback for the cancelled "C" time to show up before checking it never did.
    test::letEventsRun(50);
    EXPECT_FALSE(cancelledAnswered);
}

}  // namespace
}  // namespace tornel
