#pragma once

#include "source_files.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace bench {

// Readies the machine for a measured copy of `bytes`: every write of the run
// on the disk, then a scratch file of that size at `scratch` written and
// removed, so that the copy about to be made lands in memory the system
// already holds. On a virtual machine whose host takes back free memory
// within seconds, a file written into such memory costs seconds of
// processor time per GiB that no code under test pays; every side of a
// comparison is readied alike.
inline void warmFreeMemory(const std::string& scratch, int64_t bytes) {
    ::sync();
    source_files::writeBlocks(scratch, bytes, [](char* block, size_t length) {
        std::memset(block, 0x5A, length);
    });
    std::remove(scratch.c_str());
}

}  // namespace bench
