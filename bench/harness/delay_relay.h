#pragma once

#include "failure.h"
#include "lines.h"
#include "sockets.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// A TCP forwarder on 127.0.0.1 that holds every byte for `delay` in each
// direction before passing it on, as a link with that one-way latency would.
// It reads whatever arrives at once (up to a bound per direction far above
// what a fast link carries in the delay) and sends each byte when its time
// comes, so that the delay, not the relay, limits what goes through. It
// serves every connection made to it until its standard input ends.
class DelayRelay {
  public:
    using Clock = std::chrono::steady_clock;

    DelayRelay(int targetPort, Clock::duration delay)
        : target_(loopbackAddress(targetPort)), delay_(delay), listener_(openListener()) {}

    // Says "ready <port>", then relays until standard input ends.
    void run() {
        say("ready " + std::to_string(port()));
        for (;;) {
            // One moment for the whole pass, so that bytes falling due are
            // either polled for room or counted in the wait.
            const Clock::time_point now = Clock::now();
            pollFor(now);
            const timespec wait = untilNextDue(now);
            if (::ppoll(polled_.data(), polled_.size(), &wait, nullptr) < 0 && errno != EINTR) {
                throw Failure("relay: poll failed");
            }
            if (polled_[0].revents != 0 && inputEnded()) {
                return;
            }
            stepLinks();
            if (polled_[1].revents != 0) {
                accept();  // after the links: a new one has no place in this pass
            }
        }
    }

  private:
    // Bytes read at one moment, due for sending `delay` later.
    struct Held {
        Clock::time_point due;
        std::vector<char> bytes;
        size_t sent = 0;
    };

    // One direction of a connection: what was read from `from` and waits
    // to be written to `to`.
    struct Direction {
        static constexpr size_t kHeldBound = size_t{64} << 20;
        static constexpr size_t kReadSize = size_t{256} << 10;

        int from = -1;
        int to = -1;
        std::deque<Held> held;
        size_t heldBytes = 0;
        bool inputEnded = false;
        bool outputShut = false;
        bool broken = false;
        std::vector<char> buffer;  // what one read takes, before it is held

        bool wantsRead() const { return !inputEnded && !broken && heldBytes < kHeldBound; }
        bool wantsWrite(Clock::time_point now) const {
            return !held.empty() && held.front().due <= now;
        }

        void read(Clock::duration delay) {
            buffer.resize(kReadSize);
            while (wantsRead()) {
                const ssize_t n = ::recv(from, buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (n > 0) {
                    held.push_back({Clock::now() + delay, {buffer.begin(), buffer.begin() + n}});
                    heldBytes += static_cast<size_t>(n);
                } else if (n == 0) {
                    inputEnded = true;
                } else {
                    broken = errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
                    return;
                }
            }
        }

        void writeDue() {
            while (!broken && wantsWrite(Clock::now())) {
                Held& front = held.front();
                const ssize_t n = ::send(to, front.bytes.data() + front.sent,
                                         front.bytes.size() - front.sent,
                                         MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n < 0) {
                    broken = errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
                    return;
                }
                front.sent += static_cast<size_t>(n);
                heldBytes -= static_cast<size_t>(n);
                if (front.sent < front.bytes.size()) {
                    return;
                }
                held.pop_front();
            }
            if (inputEnded && held.empty() && !outputShut) {
                ::shutdown(to, SHUT_WR);
                outputShut = true;
            }
        }
    };

    // A connection made to the relay and the one it made to the target.
    struct Link {
        Descriptor client;
        Descriptor server;
        Direction up;
        Direction down;

        Link(Descriptor fromClient, Descriptor toServer)
            : client(std::move(fromClient)), server(std::move(toServer)) {
            up.from = down.to = client.get();
            up.to = down.from = server.get();
        }

        short eventsOf(int fd, Clock::time_point now) const {
            const Direction& reading = fd == up.from ? up : down;
            const Direction& writing = fd == up.to ? up : down;
            return static_cast<short>((reading.wantsRead() ? POLLIN : 0) |
                                      (writing.wantsWrite(now) ? POLLOUT : 0));
        }
        void step(bool clientReady, bool serverReady, Clock::duration delay) {
            if (clientReady) {
                up.read(delay);
            }
            if (serverReady) {
                down.read(delay);
            }
            up.writeDue();
            down.writeDue();
        }
        bool over() const {
            return up.broken || down.broken || (up.outputShut && down.outputShut);
        }
    };

    static void sendAtOnce(int fd) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }

    static Descriptor openListener() {
        Descriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        sockaddr_in address = loopbackAddress(0);
        if (listener.get() < 0 ||
            ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener.get(), 64) != 0) {
            throw Failure("relay: cannot listen");
        }
        return listener;
    }

    int port() const {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

    void accept() {
        for (;;) {
            Descriptor client(::accept4(listener_.get(), nullptr, nullptr,
                                        SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (client.get() < 0) {
                return;
            }
            Descriptor server(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            if (server.get() < 0 || ::connect(server.get(), reinterpret_cast<const sockaddr*>(&target_),
                                              sizeof target_) != 0) {
                continue;  // the target refuses: so does the relay, by closing
            }
            ::fcntl(server.get(), F_SETFL, O_NONBLOCK);
            sendAtOnce(client.get());
            sendAtOnce(server.get());
            links_.emplace_back(std::move(client), std::move(server));
        }
    }

    // Standard input, the listener, then both sockets of each link.
    void pollFor(Clock::time_point now) {
        polled_.clear();
        polled_.push_back({STDIN_FILENO, POLLIN, 0});
        polled_.push_back({listener_.get(), POLLIN, 0});
        for (const Link& link : links_) {
            polled_.push_back({link.client.get(), link.eventsOf(link.client.get(), now), 0});
            polled_.push_back({link.server.get(), link.eventsOf(link.server.get(), now), 0});
        }
    }

    // Moves what each link can move; a link that is over goes.
    void stepLinks() {
        size_t index = 2;
        for (auto link = links_.begin(); link != links_.end();) {
            const bool clientReady = polled_[index++].revents != 0;
            const bool serverReady = polled_[index++].revents != 0;
            link->step(clientReady, serverReady, delay_);
            link = link->over() ? links_.erase(link) : std::next(link);
        }
    }

    // Whether standard input has ended (it carries nothing else).
    static bool inputEnded() {
        char byte = 0;
        return ::read(STDIN_FILENO, &byte, 1) <= 0;
    }

    // The time until the earliest held bytes fall due; a while when none
    // are held. Bytes due already wait for room, which the poll reports.
    timespec untilNextDue(Clock::time_point now) const {
        Clock::duration wait = std::chrono::milliseconds(200);
        for (const Link& link : links_) {
            for (const Direction* direction : {&link.up, &link.down}) {
                if (!direction->held.empty() && direction->held.front().due > now) {
                    wait = std::min(wait, direction->held.front().due - now);
                }
            }
        }
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
        return {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    }

    sockaddr_in target_;
    Clock::duration delay_;
    Descriptor listener_;
    std::list<Link> links_;
    std::vector<pollfd> polled_;
};

}  // namespace bench
