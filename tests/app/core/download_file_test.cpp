#include "core/downloads/file_io.h"
#include "platform/event_loop.h"
#include "platform/runtime_error.h"
#include "support/file_contents.h"
#include "support/socket_recorder.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tornel {
namespace {

using test::patternBytes;
using test::readFile;

constexpr int64_t kChunk = 10 * 1024;  // what the program's senders send by default

// A download's file in a folder of its own; the clock stands still unless a
// test moves it.
class DownloadFileTest : public ::testing::Test {
  protected:
    DownloadFileTest() {
        std::filesystem::create_directory(folder);
        file.openFile(path);
    }
    // Writes `bytes` at the 0-based `offset`.
    void writeAt(int64_t offset, std::string_view bytes) {
        file.setFilePos(offset + 1);
        file.writeChunk(bytes);
    }
    std::string onDisk() const { return readFile(path); }
    // The reason a write or flush failed with, none when it did not.
    template <class Step>
    static std::optional<std::string> failureOf(Step&& step) {
        try {
            step();
        } catch (const platform::RuntimeError& error) {
            return error.description();
        }
        return std::nullopt;
    }

    platform::ScopedTestClock clock;
    test::TempFolder home;
    std::string folder = home.file("Files");
    std::string path = folder + "/song.ogg.part";
    clsFileIO2 file;
};

TEST_F(DownloadFileTest, ChunksReachTheDiskInLargePageAlignedWritesInFileOrder) {
    const std::string bytes = patternBytes(3 * clsFileIO2::BlockBytes + 5000, 3);
    size_t lastSize = 0;
    for (size_t at = 0; at < bytes.size(); at += kChunk) {
        writeAt(static_cast<int64_t>(at), std::string_view(bytes).substr(at, kChunk));
        const auto size = static_cast<size_t>(std::filesystem::file_size(path));
        if (size != lastSize) {
            // Each write to the disk ends on a page and holds a block's worth,
            // and the disk holds exactly the first bytes: never a hole.
            EXPECT_EQ(size % 4096, 0U) << at;
            EXPECT_GE(size - lastSize, size_t{clsFileIO2::BlockBytes} - 4096) << at;
            ASSERT_TRUE(onDisk() == bytes.substr(0, size)) << at;
            lastSize = size;
        }
        EXPECT_EQ(file.size(), static_cast<int64_t>(std::min(at + kChunk, bytes.size())));
    }
    EXPECT_LT(lastSize, bytes.size());
    file.flush();
    EXPECT_TRUE(onDisk() == bytes);
}

TEST_F(DownloadFileTest, BlocksBeyondAGapWaitUntilTheGapIsFilledAndNeverLeaveAHole) {
    const std::string bytes = patternBytes(50000, 4);
    const auto piece = [&](int64_t from, int64_t to) {
        return std::string_view(bytes).substr(from, to - from);
    };
    writeAt(0, piece(0, 10000));
    writeAt(30000, piece(30000, 40000));  // beyond a gap
    writeAt(20000, piece(20000, 30000));  // still beyond it
    file.flush();
    EXPECT_EQ(onDisk(), bytes.substr(0, 10000));  // only what came in order
    writeAt(5000, piece(5000, 20000));            // old bytes again, then the gap
    file.flush();
    EXPECT_EQ(onDisk(), bytes.substr(0, 40000));
    // A gap still open when the file closes: the blocks beyond it never reach the disk.
    writeAt(45000, piece(45000, 50000));
    file.closeFile();
    EXPECT_EQ(onDisk(), bytes.substr(0, 40000));
}

TEST_F(DownloadFileTest, ASenderThatSendsTooMuchBeyondAGapFails) {
    const std::string block(kChunk, 'b');
    int64_t offset = kChunk;  // byte 0 never comes
    const std::optional<std::string> failure = failureOf([&] {
        for (; offset <= clsFileIO2::MaxBytesAhead + kChunk; offset += kChunk) {
            writeAt(offset, block);
        }
    });
    EXPECT_EQ(failure, "Too many blocks out of order");
    EXPECT_GT(offset, clsFileIO2::MaxBytesAhead);
    file.closeFile();
    EXPECT_EQ(onDisk(), "");
}

TEST_F(DownloadFileTest, WhatWaitsGoesOutOnceTheIntervalHasPassedAndWhenTheFileCloses) {
    writeAt(0, "first ");
    EXPECT_EQ(onDisk(), "");
    EXPECT_EQ(file.size(), 6);
    clock.advance(clsFileIO2::CheckIntervalMs);
    writeAt(6, "second ");
    EXPECT_EQ(onDisk(), "first second ");
    writeAt(13, "third");
    EXPECT_EQ(onDisk(), "first second ");
    file.closeFile();
    EXPECT_EQ(onDisk(), "first second third");

    // So does a file whose writer goes without being closed.
    {
        clsFileIO2 other;
        other.openFile(path);
        other.setFilePos(19);
        other.writeChunk(" fourth");
    }
    EXPECT_EQ(onDisk(), "first second third fourth");
}

TEST_F(DownloadFileTest, AFileOrFolderRemovedWhileWrittenFailsWithinTheIntervalWithItsReason) {
    struct Case {
        const char* reason;
        void (*remove)(const std::string& path, const std::string& folder);
    };
    const Case cases[] = {
        {"File removed",
         [](const std::string& path, const std::string&) { std::filesystem::remove(path); }},
        {"Folder removed", [](const std::string&,
                              const std::string& folder) { std::filesystem::remove_all(folder); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::filesystem::create_directory(folder);
        file.openFile(path);
        writeAt(0, "before");
        c.remove(path, folder);
        EXPECT_EQ(failureOf([&] { writeAt(6, "unseen"); }), std::nullopt);
        clock.advance(clsFileIO2::CheckIntervalMs);
        EXPECT_EQ(failureOf([&] { writeAt(12, "found"); }), c.reason);
        // A block that fills the buffer is checked at once, whatever the time.
        std::filesystem::create_directory(folder);
        file.openFile(path);
        c.remove(path, folder);
        EXPECT_EQ(failureOf([&] { writeAt(0, std::string(clsFileIO2::BlockBytes + 1, 'x')); }),
                  c.reason);
        // And so does the flush before the file takes its name.
        std::filesystem::create_directory(folder);
        file.openFile(path);
        writeAt(0, "last");
        c.remove(path, folder);
        EXPECT_EQ(failureOf([&] { file.flush(); }), c.reason);
        file.closeFile();
    }
}

}  // namespace
}  // namespace tornel
