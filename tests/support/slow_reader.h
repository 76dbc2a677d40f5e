#pragma once

#include "support/raw_peer.h"
#include "support/small_window_socket.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tornel::test {

// A peer written from the wire format that reads at most `bytesPerSecond`
// from a small receive window, so the system's buffers do not hide its pace.
// It answers PING, and confirms each FILE flagged "RF" as it reads it.
class SlowReader {
  public:
    SlowReader(std::string nodeID, int64_t bytesPerSecond)
        : nodeID(std::move(nodeID)), rate_(bytesPerSecond) {}

    bool connect(int port) {
        if (!socket_.connect(port)) {
            return false;
        }
        ::fcntl(socket_.fd(), F_SETFL, ::fcntl(socket_.fd(), F_GETFL) | O_NONBLOCK);
        lastRead_ = realMs();
        return true;
    }

    void send(const std::string& method, const std::string& destination, WireFields fields,
              const std::string& resource = {}) {
        WireFields all = {{"Destination", destination},
                          {"Source", nodeID},
                          {"TTL", "5"},
                          {"Hops", "0"},
                          {"Route", nodeID}};
        all.insert(all.end(), fields.begin(), fields.end());
        if (std::none_of(fields.begin(), fields.end(),
                         [](const auto& field) { return field.first == "ID"; })) {
            all.emplace_back("ID", nodeID + "-" + std::to_string(++sent_));
        }
        const std::string text = wireText(method, resource, all);
        ASSERT_TRUE(socket_.sendAll(text));
    }

    // Reads what the pace allows since the last call (never more than a
    // tenth of a second's worth, so a late call does not read in a burst).
    void readOn() {
        const int64_t now = realMs();
        int64_t budget = std::min(rate_ * (now - lastRead_) / 1000, rate_ / 10);
        if (budget <= 0 || closedByNode) {
            return;
        }
        lastRead_ = now;
        std::string piece(static_cast<size_t>(budget), '\0');
        const ssize_t got = ::recv(socket_.fd(), piece.data(), piece.size(), 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            closedByNode = true;
            return;
        }
        if (got > 0) {
            bytesRead += got;
            buffer_.append(piece.data(), static_cast<size_t>(got));
            while (cutOne()) {
            }
        }
    }

    const std::string nodeID;
    bool closedByNode = false;
    int64_t bytesRead = 0;
    std::map<int64_t, std::string> fileAt;  // FILE data by the first byte of its range
    int fileStatus = -1;                    // of the last FILE
    int unflagged = 0;                      // FILEs that asked for no confirmation
    int messages = 0;                       // MSG packets read

  private:
    bool cutOne() {
        // Of a message, only its length matters here.
        const std::optional<WirePacket> packet = cutWirePacket(buffer_);
        if (packet) {
            handle(*packet);
        }
        return packet.has_value();
    }

    void handle(const WirePacket& packet) {
        if (packet.method == "PING") {
            send("PONG", packet.field("Source"), {{"ReqID", packet.field("ReqID")}});
        } else if (packet.method == "MSG") {
            ++messages;
        } else if (packet.method == "FILE") {
            if (packet.field("Flags").find("RF") != std::string::npos) {
                send("FILECONFIRM", packet.field("Source"),
                     {{"ReqID", packet.field("ReqID")}, {"ID", packet.field("ID") + "RF"}});
            } else {
                ++unflagged;
            }
            const std::string range = packet.field("Content-Range");
            if (!range.empty()) {
                fileAt[std::stoll(range.substr(0, range.find('-')))] = packet.body;
            }
            fileStatus = std::stoi(packet.field("FileStatus"));
        }
    }

    SmallWindowSocket socket_{16 * 1024};
    int64_t rate_;
    int64_t lastRead_ = 0;
    std::string buffer_;
    int64_t sent_ = 0;
};

}  // namespace tornel::test
