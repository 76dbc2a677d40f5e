#pragma once

#include "platform/file_version.h"
#include "platform/positioned_file.h"
#include "platform/runtime_error.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qel {

// The file a sender serves, read in large blocks from which its chunks are
// cut: one read, and one check that the file is still the version that was
// opened, for a block of transfer_limits::ReadBlockBytes rather than for
// each chunk. A chunk is read from the file as it was when its block was
// read and checked, so every byte sent belongs to the version opened.
class BlockReader {
  public:
    // Opens `path` read-only (never created) and takes its version. The
    // errno, 0 on success.
    int open(const std::string& path);
    void close();

    // The size of the version opened.
    int64_t size() const { return opened_ ? opened_->size : 0; }

    // Copies the `count` bytes from `first` into `out` (within its capacity
    // when that suffices), reading the block from `first` (up to `last`, the
    // last byte wanted at all) when the block read before does not hold
    // them; a chunk as large as a block is read straight into `out`. Fails (RuntimeError) when a read fails or comes up short (the
    // file shrank), or when the file changed since it was opened.
    void copy(int64_t first, int64_t count, int64_t last, std::string& out);
    // Fails (RuntimeError) when the file changed since it was opened: its
    // size or time, or another file now at its path.
    void checkUnchanged() const;

  private:
    // Reads `length` bytes from `first` into `into`, failing when fewer than
    // `needed` (all of them when negative) came or the file changed.
    void read(int64_t first, int64_t length, std::string& into, int64_t needed = -1);
    bool unchanged() const;
    platform::RuntimeError changedError() const;

    platform::PositionedFile file_;
    std::string path_;
    std::optional<platform::FileVersion> opened_;
    std::string block_;
    int64_t blockFirst_ = 0;  // the file offset of the block's first byte
};

}  // namespace qel
