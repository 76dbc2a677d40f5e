/*
 * Keeps user accounts in a cSettings store and merges accounts from other nodes within limits on
 * the account count and the store's text size. saveUser, removeUser and storeHasRoomFor act on a
 * single account. mergeUserList, which takes a parsed store, and mergeUserListText, which reads
 * settings text one section at a time, both pass each account through mergeAccount. mergeAccount
 * takes an account only when its name is storable, its Updated is newer than ours and the store
 * has room for it. Times are compared in whole seconds through parseUpdated and secondsOf.
 */
#include "user_store.h"

#include "input_limits.h"
#include "settings_text.h"

#include "platform/ascii.h"
#include "platform/runtime_error.h"
#include "qellib/settings.h"

#include <array>
#include <cmath>
#include <utility>

namespace qel {
namespace {

constexpr int64_t SecondsPerDay = 86400;

// A value of the store as text ("" when it has none).
std::string textOf(const cSettings& store, std::string_view name, std::string_view section) {
    return toText(store.GetSetting(name, std::string(), section)).value_or("");
}

int64_t secondsOf(Date date) {
    // The integer part counts days and the absolute fraction is the time of day, so for -1.25 the
    // whole part is -1 and the time is 0.25, giving -0.75 × 86400 = -64800 seconds.
    const double whole = std::trunc(date.days);
    const double timeOfDay = std::fabs(date.days - whole);
    return std::llround((whole + timeOfDay) * SecondsPerDay);
}

Date requireDate(std::string_view text) {
    const std::optional<Date> date = parseUpdated(text);
    if (!date) {
        throw platform::RuntimeError(platform::rt::TypeMismatch);
    }
    return *date;
}

// Whether an account received for `user`, set at `arrived`, replaces the one
// we hold.
bool receivedIsNewer(const cSettings& store, const std::string& user, const std::string& arrived) {
    const std::string local = textOf(store, "Updated", user);
    // An account with no local Updated always yields, and a received account with no Updated never
    // replaces a dated one.
    if (local.empty()) {
        return true;
    }
    if (arrived.empty()) {
        return false;
    }
    // The local time is parsed first, so an unreadable local Updated throws TypeMismatch even when
    // the received one is valid.
    const Date ours = requireDate(local);
    // The received time must be at least one whole second later; a time in the same second as ours
    // keeps our account.
    return secondsOf(requireDate(arrived)) - secondsOf(ours) > 0;
}

// The value stored under `name` for `user`, when there is one.
std::optional<std::string> storedText(const cSettings& store, std::string_view name,
                                      std::string_view user) {
    // An entry for which isEmpty holds gives nullopt, so growthOf prices it as a new entry.
    const Variant value = store.GetSetting(name, Missing{}, user);
    if (isEmpty(value)) {
        return std::nullopt;
    }
    return toText(value);
}

// What the account's text adds to the store: a new user's section with its
// three entries, or, for a known user, what its values grow by.
struct AccountGrowth {
    int64_t bytes = 0;
    bool newUser = true;  // none of the three values is stored yet
};

AccountGrowth growthOf(const cSettings& store, const std::string& user,
                       const std::array<std::pair<std::string_view, size_t>, 3>& values) {
    AccountGrowth growth;
    // Growth adds up per key. For a known user, a password stored as "abc" and received as
    // "abcdef" adds 3 bytes. An absent key adds its whole entry text.
    for (const auto& [key, length] : values) {
        if (const std::optional<std::string> old = storedText(store, key, user)) {
            growth.newUser = false;
            growth.bytes += static_cast<int64_t>(length) - static_cast<int64_t>(old->size());
        } else {
            growth.bytes += static_cast<int64_t>(settings_text::entryTextLength(key, length));
        }
    }
    // The section's own text is added only when none of the three keys exists; a partly stored
    // account pays for no section.
    if (growth.newUser) {
        growth.bytes += static_cast<int64_t>(settings_text::sectionTextLength(user));
    }
    return growth;
}

// The first entry of `key` (any case) in a section as read; null when absent.
const settings_text::TextEntry* findEntry(const settings_text::TextSection& section,
                                          std::string_view key) {
    for (const settings_text::TextEntry& entry : section.entries) {
        if (platform::asciiEqualsIgnoreCase(entry.key, key)) {
            return &entry;
        }
    }
    return nullptr;
}

// The first value of `key` (any case) in a section as read; "" when absent.
std::string entryText(const settings_text::TextSection& section, std::string_view key) {
    const settings_text::TextEntry* entry = findEntry(section, key);
    return entry != nullptr ? entry->value : std::string();
}

// Merges one account received from another node; false when it would be
// taken but finds no room.
bool mergeAccount(cSettings& store, const std::string& user, const std::string& password,
                  const std::string& authority, const std::string& updated) {
    // Unstorable names and accounts that are not newer return true, so they are never counted as
    // refused.
    if (!isStorableUserName(user) || !receivedIsNewer(store, user, updated)) {
        return true;
    }
    if (!storeHasRoomFor(store, user, password, authority, updated)) {
        return false;
    }
    saveUser(store, user, password, authority, updated);
    return true;
}

}  // namespace

bool storeHasRoomFor(const cSettings& store, const std::string& user, const std::string& password,
                     const std::string& authority, const std::string& updated) {
    constexpr size_t DateTimeLength = 19;  // what an empty "Updated" becomes
    const AccountGrowth growth =
        growthOf(store, user,
                 {{{"Password", password.size()},
                   {"Authority", authority.size()},
                   {"Updated", updated.empty() ? DateTimeLength : updated.size()}}});
    // The account cap applies only to a new user, so updating a known user never reaches it.
    if (growth.newUser && static_cast<int64_t>(store.sectionCount()) >= limits::MaxUserAccounts) {
        return false;
    }
    // An account that shrinks the text or leaves it the same size is taken even when the store is
    // already over the byte limit.
    return growth.bytes <= 0 ||
           static_cast<int64_t>(store.textLength()) + growth.bytes <= limits::MaxUserStoreBytes;
}

void saveUser(cSettings& store, const std::string& user, const std::string& password,
              const std::string& authority, const std::string& updated) {
    store.SaveSetting("Password", password, user);
    store.SaveSetting("Authority", authority, user);
    // An empty updated becomes the current date as text, which is the 19 characters
    // storeHasRoomFor assumed for it.
    store.SaveSetting("Updated", updated.empty() ? toText(currentDate()).value_or("") : updated,
                      user);
}

void removeUser(cSettings& store, const std::string& user) {
    store.DeleteSetting("Password", user);
    store.DeleteSetting("Authority", user);
    store.DeleteSetting("Updated", user);
}

bool isStorableUserName(std::string_view name) {
    return !name.empty() && name.find_first_of("<>\r\n") == std::string_view::npos &&
           !platform::asciiEqualsIgnoreCase(name, "Common");
}

std::optional<Date> parseUpdated(std::string_view text) {
    constexpr size_t DateTimeLength = 19;  // yyyy-mm-dd hh:mm:ss
    // text[10] is read only after the length check. Text shorter than 19 characters, or without a
    // T, goes to parseDate unchanged.
    if (text.size() < DateTimeLength || text[10] != 'T') {
        return parseDate(text);
    }
    const std::string_view fraction = text.substr(DateTimeLength);
    // A fraction such as ".5" is accepted. A lone "." or any other suffix, such as "Z" or
    // "+01:00", gives nullopt.
    if (!fraction.empty() &&
        (fraction[0] != '.' || fraction.size() == 1 ||
         fraction.find_first_not_of("0123456789", 1) != std::string_view::npos)) {
        return std::nullopt;
    }
    // Any fraction is dropped, and the T becomes a space so that parseDate reads the store's own
    // form.
    std::string spaced(text.substr(0, DateTimeLength));
    spaced[10] = ' ';
    return parseDate(spaced);
}

AccountChange readAccountChange(std::string_view text) {
    settings_text::ReadBounds bounds;
    // Tight bounds are enough here because an account change carries only a few sections and
    // entries.
    bounds.sections = 4;
    bounds.entries = 16;
    bounds.bytes = static_cast<size_t>(limits::MaxUserStoreBytes);
    const std::vector<settings_text::TextSection> sections =
        settings_text::readSettingsText(text, bounds).sections;
    // The first value of `key` in a section "Common" (any case), as a lookup
    // of the store finds it.
    const auto common = [&sections](std::string_view key) {
        // Sections are scanned in order, so a later Common section supplies only the keys that
        // earlier Common sections lack.
        for (const settings_text::TextSection& section : sections) {
            const settings_text::TextEntry* entry =
                platform::asciiEqualsIgnoreCase(section.name, "Common") ? findEntry(section, key)
                                                                        : nullptr;
            if (entry != nullptr) {
                return entry->value;
            }
        }
        return std::string();
    };
    return {common("Operation"), common("Name"), common("Password")};
}

int64_t mergeUserList(cSettings& store, const cSettings& received) {
    const StringArray users = received.ListSections();
    int64_t refused = 0;
    // The first listed section is skipped, and every later one is treated as a user. A date that
    // does not read as a date throws here, leaving the earlier users merged.
    for (size_t i = 1; i < users.size(); ++i) {
        const std::string& user = users[i];
        if (!mergeAccount(store, user, textOf(received, "Password", user),
                          textOf(received, "Authority", user), textOf(received, "Updated", user))) {
            ++refused;
        }
    }
    return refused;
}

int64_t mergeUserListText(cSettings& store, std::string_view text) {
    int64_t refused = 0;
    settings_text::ReadBounds bounds;
    // The reading stops after 16 × MaxUserAccounts sections, four entries per section on average,
    // or the store's byte limit, whichever comes first.
    bounds.sections = static_cast<size_t>(MaxUserListSections);
    bounds.entries = 4 * bounds.sections;
    bounds.bytes = static_cast<size_t>(limits::MaxUserStoreBytes);
    bounds.sectionEntries = MaxUserEntriesKept;
    settings_text::visitSettingsSections(
        text,
        [&](settings_text::TextSection&& account) {
            // Each key takes its first entry in any case, and a missing key reads as "".
            if (!mergeAccount(store, account.name, entryText(account, "Password"),
                              entryText(account, "Authority"), entryText(account, "Updated"))) {
                ++refused;
            }
        },
        bounds);
    return refused;
}

}  // namespace qel
