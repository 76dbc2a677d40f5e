#pragma once

#include <cstdio>
#include <string>

namespace bench {

// One line to the process that started this one, at once.
inline void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace bench
