#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qel {

// What each sender of DISCOVER datagrams (the IP address they come from)
// has named lately. Anyone on the network can send one naming any number of
// addresses, and a search connects to the first few heard: one sender names
// at most AddressesPerSender addresses a minute, so that it never takes the
// places of the nodes other senders name. An honest node names one, its own.
class DiscoverySenders {
  public:
    static constexpr size_t AddressesPerSender = 2;
    static constexpr int64_t MinuteMs = 60000;
    // Senders remembered at once; a sender beyond them names nothing until
    // others' minutes are over.
    static constexpr size_t MaxSenders = 1024;

    // Whether `sender` may name `address` at `now`: an address it named
    // within the minute, or a new one while it has named fewer than
    // AddressesPerSender in it.
    bool admit(const std::string& sender, const std::string& address, int64_t now);

  private:
    struct Named {
        std::string address;
        int64_t at;  // when it was first named, within the minute
    };
    // Forgets what was named a minute or more before `now`: by one sender,
    // and by every sender (and the senders left with nothing).
    static void forgetNamedBefore(std::vector<Named>& named, int64_t now);
    void forgetOlderThanAMinute(int64_t now);

    static constexpr int64_t SweepIntervalMs = 1000;

    std::unordered_map<std::string, std::vector<Named>> named_;
    std::optional<int64_t> lastForgotten_;
};

}  // namespace qel
