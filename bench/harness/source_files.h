#pragma once

#include "failure.h"


#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The files a transfer benchmark moves, and the check that a copy is whole.
namespace bench::source_files {

constexpr size_t kBlock = size_t{1} << 20;

// Writes `size` bytes that `fill` makes, one block at a time.
template <class Fill>
void writeBlocks(const std::string& path, int64_t size, Fill fill) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> block(kBlock);
    for (int64_t left = size; left > 0;) {
        const auto length = static_cast<size_t>(std::min<int64_t>(left, kBlock));
        fill(block.data(), length);
        out.write(block.data(), static_cast<std::streamsize>(length));
        left -= static_cast<int64_t>(length);
    }
    if (!out.flush()) {
        throw Failure("cannot write " + path);
    }
}

// Bytes no compressor can shrink, like media or archives: the same for
// the same size on every run.
inline void writeRandom(const std::string& path, int64_t size) {
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    writeBlocks(path, size, [&state](char* block, size_t length) {
        for (size_t i = 0; i < length; i += 8) {
            // splitmix64
            uint64_t value = (state += 0x9E3779B97F4A7C15ULL);
            value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
            value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
            value ^= value >> 31;
            std::memcpy(block + i, &value, std::min<size_t>(8, length - i));
        }
    });
}

// The system's C headers, in the order of their paths.
inline std::vector<std::filesystem::path> headerFiles() {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    const auto options = std::filesystem::directory_options::skip_permission_denied;
    for (auto it = std::filesystem::recursive_directory_iterator("/usr/include", options, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().extension() == ".h" && it->is_regular_file(error)) {
            found.push_back(it->path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Text as people keep it: the system's C headers one after another, from
// the first again until `size` bytes are written.
inline void writeText(const std::string& path, int64_t size) {
    const std::vector<std::filesystem::path> headers = headerFiles();
    size_t next = 0;
    std::string pending;
    size_t taken = 0;
    int64_t readBytes = 0;
    writeBlocks(path, size, [&](char* block, size_t length) {
        for (size_t filled = 0; filled < length;) {
            if (taken == pending.size()) {
                if (headers.empty() || (next == headers.size() && readBytes == 0)) {
                    throw Failure("no C headers under /usr/include to make the text from");
                }
                if (next == headers.size()) {
                    next = 0;
                }
                std::ifstream in(headers[next++], std::ios::binary);
                pending.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                readBytes += static_cast<int64_t>(pending.size());
                taken = 0;
                continue;
            }
            const size_t step = std::min(length - filled, pending.size() - taken);
            std::memcpy(block + filled, pending.data() + taken, step);
            filled += step;
            taken += step;
        }
    });
}

// Whether the two files hold the same bytes.
inline bool sameFiles(const std::string& first, const std::string& second) {
    std::ifstream a(first, std::ios::binary);
    std::ifstream b(second, std::ios::binary);
    if (!a || !b) {
        return false;
    }
    std::vector<char> blockA(kBlock);
    std::vector<char> blockB(kBlock);
    for (;;) {
        a.read(blockA.data(), static_cast<std::streamsize>(blockA.size()));
        b.read(blockB.data(), static_cast<std::streamsize>(blockB.size()));
        if (a.gcount() != b.gcount() ||
            std::memcmp(blockA.data(), blockB.data(), static_cast<size_t>(a.gcount())) != 0) {
            return false;
        }
        if (a.gcount() == 0) {
            return true;
        }
    }
}

}  // namespace bench::source_files
