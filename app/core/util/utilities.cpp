#include "core/util/utilities.h"

#include "core/util/safe_local_name.h"
#include "platform/ascii.h"
#include "platform/identity.h"

#include <array>
#include <charconv>

namespace tornel {
namespace {

// Whether `text` matches `pattern`, in which "*" stands for any run of characters.
bool wildcardMatch(std::string_view text, std::string_view pattern) {
    size_t t = 0;
    size_t p = 0;
    size_t starAt = std::string_view::npos;
    size_t resumeAt = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            t = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

// `value` rounded to a whole number, halves to the even neighbour, in plain
// arithmetic: sizes are shown for every received block, and a call into the
// maths library costs far more than the rounding once a GUI library has used
// the wide vector registers.
double roundedHalfEven(double value) {
    constexpr double AllWhole = 4503599627370496.0;  // 2^52: from here on every double is whole
    if (!(value > -AllWhole && value < AllWhole)) {
        return value;
    }
    const double whole = static_cast<double>(static_cast<int64_t>(value));  // towards zero
    const double beyond = value - whole;
    const double step = value < 0 ? -1.0 : 1.0;
    const double half = beyond * step;  // the distance from `whole`, 0 to below 1
    const bool odd = static_cast<int64_t>(whole) % 2 != 0;
    return half > 0.5 || (half == 0.5 && odd) ? whole + step : whole;
}

// 10^decimals, exact for the places a text may show.
double powerOfTen(int decimals) {
    double power = 1;
    for (int place = 0; place < decimals && place < 22; ++place) {
        power *= 10;
    }
    return power;
}

}  // namespace

std::string decimalText(double value, int decimals) {
    const double scale = powerOfTen(decimals);
    const double rounded = roundedHalfEven(value * scale) / scale;
    // to_chars writes "." whatever the process's locale (printf would not).
    std::array<char, 512> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded,
                                       std::chars_format::fixed, decimals);
    std::string text(buffer.data(), written.ec == std::errc() ? written.ptr : buffer.data());
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text == "-0" ? "0" : text;
}

std::string getFileName(std::string_view path) {
    if (path.size() < 4 && path.find(':') != std::string_view::npos) {
        return std::string(path.substr(0, 1)) + " Drive";
    }
    return std::string(lastPathComponent(path));
}

std::string GUID() {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(32);
    // The fields of a GUID in their text order are its bytes in order.
    for (const uint8_t byte : platform::newGuid()) {
        text += Digits[byte >> 4];
        text += Digits[byte & 0x0F];
    }
    return text;
}

std::string getSize(int64_t value, int decimals, int64_t divisor) {
    static constexpr std::array<const char*, 4> Units = {" bytes", " KB", " MB", " GB"};
    // Single precision, as the sizes have always been shown.
    float x = static_cast<float>(value);
    size_t unit = 0;
    while (divisor > 0 && x >= static_cast<float>(divisor) && unit + 1 < Units.size()) {
        x /= static_cast<float>(divisor);
        ++unit;
    }
    return decimalText(x, decimals) + Units[unit];
}

bool isSystem(std::string_view name) {
    static constexpr std::array<std::string_view, 7> Patterns = {
        "ALBUMART_{*-*-*-*}_*",      "DESKTOP.INI", "RECYCLER", "RECYCLED", "_RESTORE",
        "SYSTEM VOLUME INFORMATION", "THUMBS.DB"};
    std::string upper;
    for (const char c : name) {
        if (c != '\\') {
            upper += platform::asciiUpper(c);
        }
    }
    for (const std::string_view pattern : Patterns) {
        if (wildcardMatch(upper, pattern)) {
            return true;
        }
    }
    return false;
}

}  // namespace tornel
