#pragma once

#include "platform/accept_limits.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <list>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

// Counts the connections the process's listeners accepted, by peer address,
// from their accept until their socket is gone (its descriptor closed). At
// the bound, a new connection takes the place of the oldest one whose peer
// has not proven itself (sent a whole packet); while every connection is
// proven, every listener stops accepting.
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
    // The peer of an accepted connection has proven itself: the connection
    // is never closed to make room for another.
    void markProven(const QTcpSocket& socket);

    // A listener the gate pauses and resumes; it leaves the gate when destroyed.
    void addListener(QTcpServer& listener);
    void removeListener(QTcpServer& listener);
    // The system refused a listener a descriptor: it pauses until a
    // connection closes, or for a short while at most.
    void listenerStarved(QTcpServer& listener);

  private:
    struct Admitted {
        std::string address;
        std::list<QTcpSocket*>::iterator unproven;  // unproven_.end() once proven
    };

    void release(const QTcpSocket* socket);
    void uncount(const std::string& address);
    bool makeRoom();
    void updateListeners();
    bool mustPause() const;

    std::optional<AcceptLimits> override_;
    std::map<std::string, int64_t> byAddress_;
    std::unordered_map<const QTcpSocket*, Admitted> admitted_;
    std::list<QTcpSocket*> unproven_;  // admitted and not proven, oldest first
    int64_t accepted_ = 0;
    bool paused_ = false;
    std::vector<QPointer<QTcpServer>> listeners_;
    std::vector<QPointer<QTcpServer>> starved_;  // paused for want of a descriptor
};

}  // namespace platform
