/*
 * Reads and writes one file at a 1-based position that each read or write advances by the bytes
 * moved, and turns errno results into RuntimeError throws. readChunk and writeChunk do nothing
 * without an open file, while endOfFile throws.
 */
#include "chunked_file_io.h"

#include "platform/runtime_error.h"

#include <algorithm>
#include <cerrno>

namespace qel {
void clsFileIO2::openFile(const std::string& path, platform::FileAccess access) {
    closeFile();
    platform::throwIfErrno(file_.open(path, access));
    filePos_ = 1;
}

int64_t clsFileIO2::fileLength() const {
    const int64_t length = file_.size();
    if (length < 0) {
        // A negative size with errno unset still fails, as EIO.
        platform::throwIfErrno(errno != 0 ? errno : EIO);
    }
    return length;
}

int64_t clsFileIO2::readChunk(int64_t lngSize, std::string& bytData) {
    if (!file_.isOpen()) {
        return 0;
    }
    // Counts the bytes from filePos_ through the end: a 10-byte file at position 4 has 7 left, and
    // at position 11 it has none.
    const int64_t left = fileLength() - filePos_ + 1;
    if (lngSize < 1 || filePos_ < 1 || left < 1) {
        throw platform::RuntimeError(platform::rt::SubscriptOutOfRange);
    }
    // The offset is filePos_ - 1 because the file itself counts from 0.
    platform::throwIfErrno(file_.read(filePos_ - 1, std::min(lngSize, left), bytData));
    if (bytData.empty()) {
        throw platform::RuntimeError(platform::rt::InputPastEndOfFile);  // the file shrank
    }
    const auto count = static_cast<int64_t>(bytData.size());
    filePos_ += count;
    return count;
}

bool clsFileIO2::endOfFile() const {
    if (!file_.isOpen()) {
        throw platform::RuntimeError(platform::rt::BadFileNameOrNumber);
    }
    // A 10-byte file is at its end once filePos_ reaches 11.
    return filePos_ > fileLength();
}

void clsFileIO2::writeChunk(std::string_view dataChunk) {
    if (!file_.isOpen()) {
        return;
    }
    if (filePos_ < 1) {
        throw platform::RuntimeError(platform::rt::BadFileNameOrNumber);
    }
    // Writing at filePos_ - 1 overwrites bytes already there and extends the file only past its
    // end.
    platform::throwIfErrno(file_.write(filePos_ - 1, dataChunk));
    filePos_ += static_cast<int64_t>(dataChunk.size());
}

void clsFileIO2::closeFile() {
    file_.close();
    filePos_ = 0;
}

}  // namespace qel
