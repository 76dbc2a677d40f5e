/*
 * Converts variant values to text and parses text back into numbers, flags and dates. A date is a
 * count of days from 1899-12-30 whose fraction is the time of day. splitDate breaks it into a
 * calendar day and a second of the day, and joinDate rebuilds it; both dateText and parseDate go
 * through this pair. toText visits the variant and gives no text for arrays or Missing. The
 * parsers accept a value only when it fills the whole text.
 */
#include "qellib/variant.h"

#include "platform/ascii.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace qel {
namespace {

namespace chrono = std::chrono;

// Day zero of the Date count; fractional days after it give the time of day.
constexpr chrono::sys_days kDateOrigin{chrono::year{1899} / chrono::December / 30};
constexpr int64_t kSecondsPerDay = 86400;
// Well beyond the years 0 to 9999, and small enough to convert to int64 safely.
constexpr double kDaysLimit = 1e7;

struct DateParts {
    chrono::year_month_day day;
    int64_t secondOfDay = 0;
};

// Gives none for a NaN or infinite value, for one beyond kDaysLimit days, or for one outside the
// years 0 to 9999.
std::optional<DateParts> splitDate(Date date) {
    if (!std::isfinite(date.days) || std::abs(date.days) > kDaysLimit) {
        return std::nullopt;
    }
    const double whole = std::trunc(date.days);
    int64_t dayNumber = static_cast<int64_t>(whole);
    // The fraction's sign is dropped, so -1.25 gives day -1 (1899-12-29) at 21600 seconds, which
    // is 06:00.
    int64_t seconds = std::llround(std::abs(date.days - whole) * kSecondsPerDay);
    // A fraction that rounds to a full day rolls over to 00:00:00 of the next day number; for
    // example, 0.9999999 gives 86400 seconds.
    if (seconds == kSecondsPerDay) {
        ++dayNumber;
        seconds = 0;
    }
    const chrono::year_month_day day{kDateOrigin + chrono::days{dayNumber}};
    if (day.year() < chrono::year{0} || day.year() > chrono::year{9999}) {
        return std::nullopt;
    }
    return DateParts{day, seconds};
}

// Inverse of splitDate: the time is subtracted for days before the origin, so day -1 at 06:00
// gives -1.25 again.
Date joinDate(const DateParts& parts) {
    const int64_t dayNumber = (chrono::sys_days{parts.day} - kDateOrigin).count();
    const double time = static_cast<double>(parts.secondOfDay) / kSecondsPerDay;
    return Date{dayNumber < 0 ? static_cast<double>(dayNumber) - time
                              : static_cast<double>(dayNumber) + time};
}

std::optional<std::string> dateText(Date date) {
    const auto parts = splitDate(date);
    if (!parts) {
        return std::nullopt;
    }
    char text[64];
    // The year is zero-padded to four digits, which splitDate's range allows, for example
    // "1899-12-30 00:00:00".
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", int{parts->day.year()},
                  unsigned{parts->day.month()}, unsigned{parts->day.day()},
                  static_cast<int>(parts->secondOfDay / 3600),
                  static_cast<int>(parts->secondOfDay / 60 % 60),
                  static_cast<int>(parts->secondOfDay % 60));
    return text;
}

std::string doubleText(double number) {
    char text[32];
    // std::to_chars with no format gives the shortest text that parses back to the same double.
    const auto result = std::to_chars(text, text + sizeof text, number);
    return std::string(text, result.ptr);
}

struct TextForm {
    // Empty becomes an empty string, while arrays and Missing become none.
    std::optional<std::string> operator()(Empty) const { return std::string(); }
    std::optional<std::string> operator()(const std::string& text) const { return text; }
    std::optional<std::string> operator()(int64_t number) const { return std::to_string(number); }
    std::optional<std::string> operator()(double number) const { return doubleText(number); }
    std::optional<std::string> operator()(bool flag) const {
        return std::string(flag ? "True" : "False");
    }
    std::optional<std::string> operator()(Date date) const { return dateText(date); }
    std::optional<std::string> operator()(const StringArray&) const { return std::nullopt; }
    std::optional<std::string> operator()(Missing) const { return std::nullopt; }
};

template <typename Number>
std::optional<Number> parseWhole(std::string_view text) {
    Number number{};
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, number);
    // Fails on empty text, on an out-of-range value, and on any character left unread, such as a
    // leading '+' or a space.
    if (text.empty() || result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

std::optional<std::string> toText(const Variant& value) {
    return std::visit(TextForm{}, value);
}

std::optional<int64_t> parseInt64(std::string_view text) {
    return parseWhole<int64_t>(text);
}

std::optional<double> parseDouble(std::string_view text) {
    return parseWhole<double>(text);
}

std::optional<bool> parseBool(std::string_view text) {
    if (platform::asciiEqualsIgnoreCase(text, "True")) {
        return true;
    }
    if (platform::asciiEqualsIgnoreCase(text, "False")) {
        return false;
    }
    return std::nullopt;
}

std::optional<Date> parseDate(std::string_view text) {
    // "yyyy-mm-dd hh:mm:ss": digits everywhere but at the separators.
    constexpr std::string_view kShape = "0000-00-00 00:00:00";
    if (text.size() != kShape.size()) {
        return std::nullopt;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digitWanted = kShape[i] == '0';
        const bool isDigit = text[i] >= '0' && text[i] <= '9';
        if (digitWanted ? !isDigit : text[i] != kShape[i]) {
            return std::nullopt;
        }
    }
    // The dereference always has a value, because the loop above saw a digit at every field
    // position.
    const auto field = [text](size_t at, size_t length) {
        return *parseWhole<int>(text.substr(at, length));
    };
    const chrono::year_month_day day{chrono::year{field(0, 4)},
                                     chrono::month{static_cast<unsigned>(field(5, 2))},
                                     chrono::day{static_cast<unsigned>(field(8, 2))}};
    const int hour = field(11, 2);
    const int minute = field(14, 2);
    const int second = field(17, 2);
    // day.ok() turns away impossible dates such as 2023-02-30.
    if (!day.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    return joinDate({day, hour * int64_t{3600} + minute * 60 + second});
}

// Today's local wall-clock time as a Date.
Date currentDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0, hence the offsets.
    const chrono::year_month_day day{chrono::year{local.tm_year + 1900},
                                     chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                     chrono::day{static_cast<unsigned>(local.tm_mday)}};
    const int second = std::min(local.tm_sec, 59);  // a leap second reads as :59
    return joinDate({day, local.tm_hour * int64_t{3600} + local.tm_min * 60 + second});
}

}  // namespace qel
