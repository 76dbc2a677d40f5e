// A reader that takes bytes slowly but steadily, behind a relay: the relay
// neither silences the neighbour the transfer comes from nor closes the slow
// reader, and the file arrives whole.
#include "transfer_fixture.h"

#include "connection.h"
#include "library_state.h"
#include "lookups.h"

#include "platform/socket_control.h"
#include "support/raw_peer.h"
#include "support/small_window_socket.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qel::test {
namespace {

using tornel::test::realMs;
using tornel::test::WireFields;
using tornel::test::WirePacket;
using tornel::test::wireText;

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
        if (budget <= 0) {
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
            buffer_.append(piece.data(), static_cast<size_t>(got));
            while (cutOne()) {
            }
        }
    }

    const std::string nodeID;
    bool closedByNode = false;
    std::map<int64_t, std::string> fileAt;  // FILE data by the first byte of its range
    int fileStatus = -1;                    // of the last FILE
    int unflagged = 0;                      // FILEs that asked for no confirmation

  private:
    bool cutOne() {
        const std::optional<WirePacket> packet = tornel::test::cutWirePacket(buffer_);
        if (packet) {
            handle(*packet);
        }
        return packet.has_value();
    }

    void handle(const WirePacket& packet) {
        if (packet.method == "PING") {
            send("PONG", packet.field("Source"), {{"ReqID", packet.field("ReqID")}});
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

    tornel::test::SmallWindowSocket socket_{16 * 1024};
    int64_t rate_;
    int64_t lastRead_ = 0;
    std::string buffer_;
    int64_t sent_ = 0;
};

// The system's send buffers made small, so that a modest file fills them as a
// large one would fill the system's usual ones.
class SlowRelayTest : public TransferTest {
  protected:
    SlowRelayTest() { platform::setSendBufferBytes(32 * 1024); }
    ~SlowRelayTest() override { platform::setSendBufferBytes(0); }
};

TEST_F(SlowRelayTest, ASlowReaderBehindARelaySilencesNobodyAndIsNeverClosed) {
    // A small mark too, for the same reason.
    library().outgoingBounds.floodSoftMarkBytes = 64 * 1024;
    const Peer a = addPeer("A", {{"Timeout", "1500"}}, true);
    const Peer relay = addPeer("R", {{"Timeout", "1500"}});
    link(*relay.node, *a.node);
    const std::string bytes = sharedFile("slow.bin", 640 * 1024);

    SlowReader reader("SLOW-READER", 64 * 1024);
    ASSERT_TRUE(reader.connect(relay->port));
    ASSERT_NO_FATAL_FAILURE(reader.send("GET", a.id(), {{"ReqID", "SLOW"}}, "\\slow.bin"));
    const auto toReader = [&] { return getDirectSocket(*relay->session(), reader.nodeID); };

    int64_t slowestPing = 0;
    int pings = 0;
    int64_t lastPing = 0;
    const auto transferEnded = [&] {
        reader.readOn();
        if (realMs() - lastPing >= 250) {
            const int64_t roundTrip = a.api().Ping(relay.id(), 3000);
            slowestPing = std::max(slowestPing, roundTrip < 0 ? int64_t{3000} : roundTrip);
            ++pings;
            lastPing = realMs();
        }
        return reader.closedByNode || reader.fileStatus == FS_Complete ||
               reader.fileStatus == FS_Canceled;
    };
    ASSERT_TRUE(
        tornel::test::waitWhileProgressing(transferEnded, [&] { return reader.fileAt.size(); }));
    EXPECT_FALSE(reader.closedByNode);
    EXPECT_EQ(reader.fileStatus, FS_Complete);
    EXPECT_EQ(reader.unflagged, 0);
    std::string received;
    for (const auto& [first, data] : reader.fileAt) {
        EXPECT_EQ(first, static_cast<int64_t>(received.size()));
        received += data;
    }
    EXPECT_TRUE(received == bytes) << received.size() << " of " << bytes.size() << " bytes";
    EXPECT_GT(pings, 10);
    EXPECT_LT(slowestPing, 1000) << "A's PING to the relay waited behind the transfer";
    EXPECT_TRUE(toReader() && toReader()->isConnected);
}

}  // namespace
}  // namespace qel::test
