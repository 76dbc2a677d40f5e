/*
 * Serves byte ranges of one file opened read-only, keeping the last block read in block_ so that
 * small chunks are cut from memory. Every read from the file is followed by a check that the file
 * is still the version taken at open, and any failure empties what was read before it throws.
 */
#include "block_reader.h"

#include "transfer_limits.h"

#include "platform/runtime_error.h"

#include <algorithm>

namespace qel {

int BlockReader::open(const std::string& path) {
    // Dropping any earlier file and its cached block first keeps a block of an old file from
    // answering copies from the new one.
    close();
    if (const int error = file_.open(path, platform::FileAccess::ReadOnly); error != 0) {
        return error;
    }
    // Without a version there is nothing to compare later reads against, so the open fails with
    // EIO and the file is not kept.
    opened_ = file_.version();
    if (!opened_) {
        file_.close();
        return EIO;
    }
    path_ = path;
    return 0;
}

void BlockReader::close() {
    file_.close();
    opened_.reset();
    // Swapping with an empty string releases the block's memory, which clear() would keep.
    std::string().swap(block_);
    blockFirst_ = 0;
}

void BlockReader::copy(int64_t first, int64_t count, int64_t last, std::string& out) {
    if (count >= transfer_limits::ReadBlockBytes) {
        read(first, count, out);  // a chunk of a block's size or more is its own block
        return;
    }
    const int64_t blockEnd = blockFirst_ + static_cast<int64_t>(block_.size());
    // A refill happens when the chunk is not wholly inside the cached block: with a 50-byte block
    // at 100, bytes 120 to 139 come from memory, while 140 to 159 run past 149 and start a new
    // block at 140.
    if (first < blockFirst_ || first + count > blockEnd) {
        blockFirst_ = first;
        // Reads at least count bytes and, when more of the range is wanted, up to a whole block
        // but not past last. Only count bytes are required, so a block cut short by the file's end
        // still serves this chunk.
        read(first, std::max(count, std::min(transfer_limits::ReadBlockBytes, last - first + 1)),
             block_, count);
    }
    out.assign(block_, static_cast<size_t>(first - blockFirst_), static_cast<size_t>(count));
}

void BlockReader::read(int64_t first, int64_t length, std::string& into, int64_t needed) {
    const int error = file_.read(first, length, into);
    const auto got = static_cast<int64_t>(into.size());
    const bool cutShort = got < (needed < 0 ? length : needed);  // the file shrank
    // Checked after the read, so that what was read is covered.
    if (error == 0 && !cutShort && unchanged()) {
        return;
    }
    into.clear();  // nothing of it is sent
    // The failures are reported in this order: the read's own errno, then a short read, then a
    // changed file.
    if (error != 0) {
        throw platform::errorFromErrno(error);
    }
    if (cutShort) {
        throw platform::RuntimeError(platform::rt::InputPastEndOfFile);
    }
    throw changedError();
}

bool BlockReader::unchanged() const {
    return opened_ && file_.version() == opened_ && platform::versionAt(path_) == opened_;
}

platform::RuntimeError BlockReader::changedError() const {
    return platform::RuntimeError(platform::rt::DeviceIOError,
                                  "The file \"" + path_ + "\" changed while it was sent");
}

void BlockReader::checkUnchanged() const {
    if (!unchanged()) {
        throw changedError();
    }
}

}  // namespace qel
