#pragma once

#include "platform/accept_limits.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

// Counts the connections the process's listeners accepted, by peer address,
// from their accept until their socket is gone (its descriptor closed). At
// the bound, a new connection takes the place of one from the address that
// holds the most (its oldest whose peer has not proven itself by a whole
// packet, else its newest), unless its own address holds about as many:
// strangers who fill the bound from a few addresses keep no new address out.
class AcceptGate {
  public:
    static AcceptGate& instance();

    AcceptGate();
    ~AcceptGate();
    AcceptGate(const AcceptGate&) = delete;
    AcceptGate& operator=(const AcceptGate&) = delete;

    AcceptLimits limits() const;
    void setLimits(std::optional<AcceptLimits> limits);
    int64_t accepted() const { return accepted_; }

    // Whether the connection `socket` just accepted may stay; when it may,
    // it is counted until the socket is destroyed (or closed to make room).
    bool admit(QTcpSocket& socket);
    // The peer of an accepted connection has proven itself: its address
    // gives up such a connection for a newcomer only once it has no other.
    void markProven(const QTcpSocket& socket);

    // The system refused a listener a descriptor: it pauses until a
    // connection closes, or for a short while at most.
    void listenerStarved(QTcpServer& listener);
    // A listener is destroyed: it is resumed no more.
    void removeListener(QTcpServer& listener);

  private:
    using Sockets = std::list<QTcpSocket*>;

    // What one peer address holds, each list oldest first.
    struct Holding {
        Sockets unproven;
        Sockets proven;
        int64_t count() const { return static_cast<int64_t>(unproven.size() + proven.size()); }
    };
    struct Admitted {
        std::string address;
        bool proven = false;
        Sockets::iterator place;  // in its holding's list
    };

    int64_t heldBy(const std::string& address) const;
    // Closes a connection of the address holding most, so that one from
    // `address` (which holds `held`) can take its place; whether it did.
    bool makeRoomFor(const std::string& address, int64_t held);
    void release(const QTcpSocket* socket);
    // Keeps the ranking of addresses by what they hold as `address` goes
    // from holding `before` to `after`.
    void rerank(const std::string& address, int64_t before, int64_t after);
    void resumeStarved();

    std::optional<AcceptLimits> override_;
    std::map<std::string, Holding> byAddress_;
    std::set<std::pair<int64_t, std::string>> ranking_;  // (held, address): most last
    std::unordered_map<const QTcpSocket*, Admitted> admitted_;
    int64_t accepted_ = 0;
    std::vector<QPointer<QTcpServer>> starved_;  // paused for want of a descriptor
};

}  // namespace platform
