#pragma once

#include "platform/positioned_file.h"
#include "platform/runtime_error.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tornel {

// The local file of a download, written block after block at a position
// counted from 1. Received chunks are small; they are collected in memory
// and reach the disk in large writes that end on page boundaries, in file
// order, so that the file never has a hole under its length: a block that
// starts beyond the bytes written so far waits in memory until the gap
// before it is filled. The file's identity is checked with each large write,
// and at least every CheckIntervalMs while blocks arrive; what waits in
// memory also goes out then, so the disk is never far behind. A process
// that is killed loses at most those bytes, and its partial then holds
// exactly the bytes its length says.
//
// Failures (a file that cannot be made, a full disk, a file or folder
// removed while it is written) are raised as RuntimeError for the caller
// to log.
class clsFileIO2 {
  public:
    // What is collected before it is written.
    static constexpr int64_t BlockBytes = 1 << 20;
    // What may wait beyond a gap (a sender that sent blocks out of order).
    static constexpr int64_t MaxBytesAhead = 16 << 20;
    static constexpr int64_t CheckIntervalMs = 300;

    clsFileIO2() = default;
    // Closes the file, writing out what waits (failures are not raised).
    ~clsFileIO2();
    clsFileIO2(const clsFileIO2&) = delete;
    clsFileIO2& operator=(const clsFileIO2&) = delete;

    // Opens `path`, created when missing (without the executable bit) and
    // never emptied; the position becomes 1. A missing folder fails as
    // "Folder missing".
    void openFile(const std::string& path);
    // Writes the bytes at the position and advances it by their count;
    // nothing when no file is open. Fails when writing out what waited
    // fails, or when the file is found to be no longer at its path: the
    // bytes then went into a file nobody can reach.
    void writeChunk(std::string_view dataChunk);
    // Hands every byte that waits (but those beyond a gap) to the system and
    // checks that the file is still at its path; fails like writeChunk.
    // Nothing when no file is open.
    void flush();
    // Writes out what waits (a failure is not raised: the file then holds
    // fewer bytes, never a hole) and closes the file (harmless when none is
    // open); the position becomes 0. Blocks still beyond a gap are dropped.
    void closeFile();
    bool fileOpen() const { return file_.isOpen(); }

    // The path the open file was opened as ("" before the first open).
    const std::string& path() const { return path_; }
    // The open file's size in bytes with the bytes still waiting to be
    // written in order, -1 when none is open.
    int64_t size() const;
    // Whether the open file is still the one its path names.
    bool stillAtPath() const { return file_.isAt(path_); }

    // The position of the next byte written: 1 after openFile, 0 while no
    // file is open.
    int64_t filePos() const { return filePos_; }
    void setFilePos(int64_t position) { filePos_ = position; }

  private:
    int64_t bufferEnd() const { return bufferStart_ + bufferLength_; }
    int64_t writtenEnd() const;
    void place(int64_t offset, std::string_view bytes);
    void append(std::string_view bytes);
    void holdAhead(int64_t offset, std::string_view bytes);
    void placeHeldBlocks();
    void writeOut(int64_t end);
    void writeFullBlock();
    void checkIdentity();
    void keepUpWithTime();

    int64_t filePos_ = 0;
    std::string path_;
    platform::PositionedFile file_;
    // Bytes from the first on that the file holds with no gap.
    int64_t onDisk_ = 0;
    // Bytes waiting to be written at bufferStart_, in file order.
    std::unique_ptr<char[]> buffer_;
    int64_t bufferStart_ = 0;
    int64_t bufferLength_ = 0;
    int64_t bufferedSince_ = 0;  // tick count of the oldest byte waiting
    int64_t checkedAt_ = 0;      // tick count of the last identity check
    // Blocks beyond a gap, by their offset, until the bytes before them come.
    std::map<int64_t, std::string> ahead_;
    int64_t aheadBytes_ = 0;
};

// The error of a download file that is no longer at `path`: "Folder
// removed" when its folder went too, else "File removed".
platform::RuntimeError fileGoneError(const std::string& path);

}  // namespace tornel
