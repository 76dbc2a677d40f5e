#include "core/downloads/file_io.h"
#include "core/util/utilities.h"
#include "support/file_contents.h"
#include "support/free_port.h"
#include "support/node_process.h"
#include "support/socket_recorder.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tornel {
namespace {

using test::NodeProcess;
using test::readFile;

// The number after `prefix` in `line`.
int64_t numberAfter(const std::optional<std::string>& line, const std::string& prefix) {
    return line && line->starts_with(prefix) ? std::stoll(line->substr(prefix.size())) : -1;
}

// A node shares a file, sending it as the program does (10 KiB chunks,
// compressed when it pays, each confirmed). The program's core downloads
// it in a process of its own, which is killed as a crash would kill it
// while part of what it received still waits in memory; a second run in the
// same program folder continues the partial.
class KilledReceiverTest : public ::testing::Test {
  protected:
    KilledReceiverTest() { test::writeFile(share.file("big.bin"), bytes); }

    // A run of the program's core downloading the file, stopped (never
    // killed by itself) once `stopAt` bytes are present when given.
    NodeProcess receiver(std::optional<int64_t> stopAt = std::nullopt) {
        QStringList arguments = {QString::fromStdString(home.path()),
                                 QString::fromStdString(receiverID),
                                 QString::fromStdString("127.0.0.1:" + std::to_string(port)),
                                 QString::fromStdString(senderID), "\\big.bin"};
        if (stopAt) {
            arguments << QString::number(*stopAt);
        }
        return NodeProcess(arguments, "download_core");
    }

    std::string partial() const { return home.file("Files/big.bin.part"); }

    const std::string bytes = test::patternBytes(24 * clsFileIO2::BlockBytes + 12345, 9);
    test::TempFolder share;
    test::TempFolder home;
    const int port = test::freePort();
    const std::string receiverID = GUID();
    NodeProcess sender{{"--name", "Sender", "--port", QString::number(port), "--share",
                        QString::fromStdString(share.path()), "--set", "Timeout=2000", "--set",
                        "filePacket=10", "--set", "routeFiles=True", "--set", "useComp=True"}};
    const std::string senderID = sender.readyID();
};

TEST_F(KilledReceiverTest, TheContinuedPartialHoldsOnlyBytesThatReachedTheDiskAndEndsWhole) {
    ASSERT_FALSE(senderID.empty());
    int64_t claimed = 0;
    {
        NodeProcess first = receiver(5 * clsFileIO2::BlockBytes + 5000);
        ASSERT_TRUE(first.started());
        claimed = numberAfter(first.lineStartingWith("stopped ", 120000), "stopped ");
        ASSERT_GT(claimed, 0);
        first.signal(SIGKILL);
        ASSERT_TRUE(first.ended());
    }
    // What reached the disk is the file's start, exactly: no hole, no zeros
    // where its length says data, never more than the download counted.
    ASSERT_TRUE(std::filesystem::exists(partial()));
    const std::string kept = readFile(partial());
    EXPECT_GE(kept.size(), size_t{clsFileIO2::BlockBytes});
    EXPECT_LE(static_cast<int64_t>(kept.size()), claimed);
    EXPECT_TRUE(kept == bytes.substr(0, kept.size()));

    NodeProcess second = receiver();
    ASSERT_TRUE(second.started());
    // It asks only for the bytes after those on disk, and ends whole.
    EXPECT_EQ(numberAfter(second.lineStartingWith("range ", 120000), "range "),
              static_cast<int64_t>(kept.size()));
    const std::optional<std::string> ended = second.lineStartingWith("ended ", 120000);
    ASSERT_TRUE(ended);
    EXPECT_EQ(*ended, "ended 3 ");
    EXPECT_TRUE(readFile(home.file("Files/big.bin")) == bytes);
    EXPECT_FALSE(std::filesystem::exists(partial()));
}

}  // namespace
}  // namespace tornel
