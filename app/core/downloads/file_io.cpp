#include "core/downloads/file_io.h"

#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tornel {
namespace {

// Large writes end on a page boundary, so that the next one starts on one.
constexpr int64_t PageBytes = 4096;

}  // namespace

clsFileIO2::~clsFileIO2() {
    closeFile();
}

void clsFileIO2::openFile(const std::string& path) {
    closeFile();
    const int error = file_.open(path, platform::FileAccess::ReadWriteCreate);
    if (error == ENOENT) {
        throw platform::RuntimeError(platform::rt::PathNotFound, "Folder missing");
    }
    platform::throwIfErrno(error);
    path_ = path;
    filePos_ = 1;
    onDisk_ = std::max<int64_t>(file_.size(), 0);
    checkedAt_ = platform::tickCount();
}

void clsFileIO2::writeChunk(std::string_view dataChunk) {
    if (!file_.isOpen()) {
        return;
    }
    if (filePos_ < 1) {
        throw platform::RuntimeError(platform::rt::BadFileNameOrNumber);
    }
    const int64_t offset = filePos_ - 1;
    filePos_ += static_cast<int64_t>(dataChunk.size());
    if (offset > writtenEnd()) {
        holdAhead(offset, dataChunk);
    } else {
        place(offset, dataChunk);
        placeHeldBlocks();
    }
    keepUpWithTime();
}

void clsFileIO2::flush() {
    if (!file_.isOpen()) {
        return;
    }
    writeOut(bufferEnd());
    checkIdentity();
}

void clsFileIO2::closeFile() {
    if (file_.isOpen() && bufferLength_ > 0) {
        try {
            writeOut(bufferEnd());
        } catch (const platform::RuntimeError&) {
            // The file keeps the bytes before those that could not be written.
        }
    }
    file_.close();
    filePos_ = 0;
    onDisk_ = 0;
    buffer_.reset();
    bufferStart_ = 0;
    bufferLength_ = 0;
    ahead_.clear();
    aheadBytes_ = 0;
}

int64_t clsFileIO2::size() const {
    return file_.isOpen() ? std::max(file_.size(), writtenEnd()) : -1;
}

int64_t clsFileIO2::writtenEnd() const {
    return bufferLength_ > 0 ? std::max(onDisk_, bufferEnd()) : onDisk_;
}

// Puts bytes at `offset`, which lies within the bytes written so far or just
// after them: into what waits when they join it, else after what waited has
// gone out.
void clsFileIO2::place(int64_t offset, std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    if (bufferLength_ > 0 && offset >= bufferStart_ && offset <= bufferEnd()) {
        const auto within = static_cast<size_t>(offset - bufferStart_);
        const size_t over = std::min(bytes.size(), static_cast<size_t>(bufferLength_) - within);
        std::memcpy(buffer_.get() + within, bytes.data(), over);
        bytes.remove_prefix(over);
    } else {
        writeOut(bufferEnd());
        bufferStart_ = offset;
    }
    append(bytes);
}

void clsFileIO2::append(std::string_view bytes) {
    if (!buffer_) {
        buffer_ = std::make_unique_for_overwrite<char[]>(BlockBytes);
    }
    while (!bytes.empty()) {
        if (bufferLength_ == BlockBytes) {
            writeFullBlock();
        }
        if (bufferLength_ == 0) {
            bufferedSince_ = platform::tickCount();
        }
        const size_t taken =
            std::min(bytes.size(), static_cast<size_t>(BlockBytes - bufferLength_));
        std::memcpy(buffer_.get() + bufferLength_, bytes.data(), taken);
        bufferLength_ += static_cast<int64_t>(taken);
        bytes.remove_prefix(taken);
    }
}

void clsFileIO2::holdAhead(int64_t offset, std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    const auto held = ahead_.find(offset);
    const int64_t replaced = held != ahead_.end() ? static_cast<int64_t>(held->second.size()) : 0;
    const int64_t total = aheadBytes_ - replaced + static_cast<int64_t>(bytes.size());
    if (total > MaxBytesAhead) {
        throw platform::RuntimeError(platform::rt::OutOfMemory, "Too many blocks out of order");
    }
    ahead_[offset].assign(bytes);
    aheadBytes_ = total;
}

// The blocks held beyond a gap that the bytes written now reach, in order.
void clsFileIO2::placeHeldBlocks() {
    while (!ahead_.empty() && ahead_.begin()->first <= writtenEnd()) {
        auto first = ahead_.begin();
        const std::string block = std::move(first->second);
        aheadBytes_ -= static_cast<int64_t>(block.size());
        const int64_t offset = first->first;
        ahead_.erase(first);
        place(offset, block);
    }
}

// Hands what waits up to `end` to the system; the rest stays at the front.
void clsFileIO2::writeOut(int64_t end) {
    if (bufferLength_ == 0 || end <= bufferStart_) {
        return;
    }
    const int64_t length = end - bufferStart_;
    platform::throwIfErrno(
        file_.write(bufferStart_, std::string_view(buffer_.get(), static_cast<size_t>(length))));
    onDisk_ = std::max(onDisk_, end);
    const int64_t rest = bufferLength_ - length;
    std::memmove(buffer_.get(), buffer_.get() + length, static_cast<size_t>(rest));
    bufferStart_ = end;
    bufferLength_ = rest;
    bufferedSince_ = platform::tickCount();
}

// A full buffer goes out up to its last page boundary, and the file's
// identity is checked with it.
void clsFileIO2::writeFullBlock() {
    const int64_t pageEnd = bufferEnd() / PageBytes * PageBytes;
    writeOut(pageEnd > bufferStart_ ? pageEnd : bufferEnd());
    checkIdentity();
}

void clsFileIO2::checkIdentity() {
    checkedAt_ = platform::tickCount();
    if (!stillAtPath()) {
        throw fileGoneError(path_);
    }
}

// While blocks arrive slowly, what waits goes out and the file is checked
// every CheckIntervalMs.
void clsFileIO2::keepUpWithTime() {
    const int64_t now = platform::tickCount();
    if (bufferLength_ > 0 && now - bufferedSince_ >= CheckIntervalMs) {
        flush();
    } else if (now - checkedAt_ >= CheckIntervalMs) {
        checkIdentity();
    }
}

platform::RuntimeError fileGoneError(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return platform::RuntimeError(platform::rt::PathNotFound,
                                  platform::isFolder(folder.empty() ? "." : folder)
                                      ? "File removed"
                                      : "Folder removed");
}

}  // namespace tornel
