#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <cstdint>
#include <string_view>

namespace tornel::test {

// A TCP socket on loopback whose receive window is `windowBytes` (the system
// raises a smaller one to its least), so that the node's bytes wait in the
// node's own buffers rather than ours. Closed when it goes.
class SmallWindowSocket {
  public:
    explicit SmallWindowSocket(int windowBytes) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &windowBytes, sizeof windowBytes);
    }
    ~SmallWindowSocket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    SmallWindowSocket(const SmallWindowSocket&) = delete;
    SmallWindowSocket& operator=(const SmallWindowSocket&) = delete;

    bool connect(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

    // Whether all of `bytes` were handed to the system at once.
    bool sendAll(std::string_view bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }

    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace tornel::test
