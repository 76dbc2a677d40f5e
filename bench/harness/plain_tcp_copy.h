#pragma once

#include "failure.h"
#include "lines.h"
#include "sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The reference a transfer is measured against: a file sent over one TCP
// connection in blocks, read and written at their offsets, with nothing else
// on the way. Each side runs in a process of its own.
namespace bench::plain_copy {

inline void check(bool ok, const char* what) {
    if (!ok) {
        throw Failure(std::string("plain copy: ") + what + " failed");
    }
}

// Listens on a free port of 127.0.0.1, says "ready <port>", and sends the
// file to the first connection in blocks of `blockSize` bytes.
inline void serve(const std::string& path, int64_t blockSize) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const Descriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    check(file.get() >= 0 && listener.get() >= 0, "open");
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    check(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length) == 0 &&
              ::listen(listener.get(), 1) == 0 &&
              ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) == 0,
          "listen");
    say("ready " + std::to_string(ntohs(address.sin_port)));
    const Descriptor peer(::accept(listener.get(), nullptr, nullptr));
    check(peer.get() >= 0, "accept");
    std::vector<char> block(static_cast<size_t>(blockSize));
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(file.get(), block.data(), block.size(), offset);
        check(got >= 0, "read");
        if (got == 0) {
            return;
        }
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t n = ::send(peer.get(), block.data() + sent, static_cast<size_t>(got - sent),
                                     MSG_NOSIGNAL);
            check(n > 0, "send");
            sent += n;
        }
        offset += got;
    }
}

// Connects to `port`, writes what arrives to `out` in blocks of `blockSize`
// bytes at their offsets, and says "done <milliseconds> <bytes>".
inline void fetch(int port, const std::string& out, int64_t blockSize) {
    const Descriptor file(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    const Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    check(file.get() >= 0 && socket.get() >= 0, "open");
    const sockaddr_in address = loopbackAddress(port);
    const auto start = std::chrono::steady_clock::now();
    check(::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0,
          "connect");
    std::vector<char> block(static_cast<size_t>(blockSize));
    off_t offset = 0;
    for (bool ended = false; !ended;) {
        size_t filled = 0;
        while (filled < block.size()) {
            const ssize_t n = ::recv(socket.get(), block.data() + filled, block.size() - filled, 0);
            check(n >= 0, "receive");
            if (n == 0) {
                ended = true;
                break;
            }
            filled += static_cast<size_t>(n);
        }
        for (size_t written = 0; written < filled;) {
            const ssize_t n =
                ::pwrite(file.get(), block.data() + written, filled - written, offset);
            check(n > 0, "write");
            written += static_cast<size_t>(n);
            offset += n;
        }
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    say("done " + std::to_string(took.count()) + " " + std::to_string(offset));
}

}  // namespace bench::plain_copy
