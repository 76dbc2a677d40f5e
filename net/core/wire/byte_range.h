#pragma once

#include "qellib/x_range.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace qel {

// The three parts of a range text, -1 for a part not given.
struct RangeParts {
    int64_t start = -1;
    int64_t end = -1;
    int64_t length = -1;
};

// Reads "start-end" or "start-end/length" (parts trimmed; an empty part is
// -1). Gives null for a lone "-"; without a "-", with the "-" after the "/",
// or with a part that is not a number of 0 or more, reports and gives null.
std::shared_ptr<cXRange> parseRange(std::string_view text);
// The same without a range object and without a report: none for a lone
// "-", and a RuntimeError thrown where parseRange reports.
std::optional<RangeParts> readRange(std::string_view text);

// A new range holding the three values.
std::shared_ptr<cXRange> makeRange(int64_t lngStart, int64_t lngEnd, int64_t lngLen);

}  // namespace qel
