// A reader that takes bytes slowly but steadily, behind a relay: the relay
// neither silences the neighbour the transfer comes from nor closes the slow
// reader, and the file arrives whole.
#include "transfer_fixture.h"

#include "connection.h"
#include "library_state.h"
#include "lookups.h"

#include "platform/socket_control.h"
#include "support/raw_peer.h"
#include "support/slow_reader.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace qel::test {
namespace {

using tornel::test::realMs;
using tornel::test::SlowReader;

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
