// A stranger floods readers through a relay with messages addressed to them:
// the relay holds no more than its bounds, per connection and in all, drops
// what does not fit, and never closes a reader that reads, however slowly.
#include "node_fixture.h"

#include "connection.h"
#include "library_state.h"
#include "lookups.h"

#include "support/process_resources.h"
#include "support/raw_peer.h"
#include "support/slow_reader.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qel::test {
namespace {

using tornel::test::RawPeer;
using tornel::test::SlowReader;
using tornel::test::waitUntil;
using tornel::test::wireText;

constexpr int64_t Generous = 60000;  // ms
constexpr int64_t MessageBytes = 512 * 1024;

class RelayFloodTest : public NodesTest {
  protected:
    RelayFloodTest() {
        library().timers->connection.setInterval(250);  // the watches look often
        stranger.answersPing = true;
    }

    std::shared_ptr<clsSocket> linkTo(const std::string& nodeID) const {
        const SessionPtr own = relay.session();
        return own ? getDirectSocket(*own, nodeID) : nullptr;
    }

    // Connects a reader and makes it known to the relay by a PING of its own.
    void join(SlowReader& reader) {
        ASSERT_TRUE(reader.connect(relay.port));
        ASSERT_NO_FATAL_FAILURE(reader.send("PING", relay.id, {{"ReqID", "HELLO"}}));
        ASSERT_TRUE(waitUntil([&] { return linkTo(reader.nodeID) != nullptr; }));
    }

    // A message of the stranger's for `destination`, which the relay passes on.
    static std::string message(const std::string& destination, int number) {
        return wireText("MSG", "",
                        {{"Destination", destination},
                         {"Source", "STRANGER"},
                         {"TTL", "5"},
                         {"Hops", "0"},
                         {"ID", RawPeer::newID()},
                         {"Type", "flood"},
                         {"Number", std::to_string(number)}},
                        std::string(static_cast<size_t>(MessageBytes), 'f'));
    }

    // The stranger sends `perReader` messages to each reader in turn, each
    // once the one before has left this side (so the test holds none of
    // them), then a PING the relay answers only after all of them; `between`
    // runs meanwhile. Whether the relay answered.
    bool flood(const std::vector<SlowReader*>& readers, int perReader,
               const std::function<void()>& between) {
        int sent = 0;
        const int all = perReader * static_cast<int>(readers.size());
        const bool handedOver = tornel::test::waitWhileProgressing(
            [&] {
                between();
                if (stranger.written() && sent < all) {
                    const SlowReader& reader = *readers[static_cast<size_t>(sent) % readers.size()];
                    stranger.send(message(reader.nodeID, sent++));
                }
                return sent == all;
            },
            [&] { return sent; });
        stranger.send(stranger.packet("PING", relay.id, {{"ReqID", "AFTER"}}));
        return handedOver && waitUntil(
                                 [&] {
                                     between();
                                     return stranger.answer("PONG", "AFTER") != nullptr;
                                 },
                                 Generous);
    }

    TestNode& relay = addNode("R");
    RawPeer stranger{"STRANGER"};
};

// B reads 64 KiB a second; the stranger sends it 80 MiB through the relay.
TEST_F(RelayFloodTest, TheSteadyReaderKeepsItsLinkWhileAStrangerFloodsIt) {
    SlowReader b("READER-B", 64 * 1024);
    ASSERT_NO_FATAL_FAILURE(join(b));
    ASSERT_TRUE(stranger.connect(relay.port));
    const std::shared_ptr<clsSocket> toB = linkTo(b.nodeID);
    const OutgoingBounds& bounds = library().outgoingBounds;

    int64_t mostQueued = 0;
    const auto readOn = [&] {
        b.readOn();
        mostQueued = std::max(mostQueued, toB->queuedBytes());
    };
    ASSERT_TRUE(flood({&b}, 160, readOn));
    const int64_t readBefore = b.bytesRead;
    // Many passes of the watches while B goes on reading.
    tornel::test::waitUntil(
        [&] {
            readOn();
            return b.closedByNode;
        },
        3000);
    EXPECT_FALSE(b.closedByNode);
    EXPECT_TRUE(toB->isConnected);
    EXPECT_EQ(linkTo(b.nodeID), toB);
    EXPECT_GT(b.bytesRead, readBefore);
    EXPECT_LE(mostQueued, bounds.relayMarkBytes + MessageBytes);
    EXPECT_TRUE(stranger.isConnected());
}

// Twelve readers of 16 KiB a second each; the stranger sends each 8 MiB
// through the relay, whose bounds are made small so that the flood is many
// times what they allow.
TEST_F(RelayFloodTest, MemoryStaysWithinTheBoundInAllWithManySlowReadersFlooded) {
    OutgoingBounds& bounds = library().outgoingBounds;
    bounds.floodSoftMarkBytes = 1024 * 1024;
    bounds.relayMarkBytes = 2 * 1024 * 1024;
    bounds.maxQueuedBytesInAll = 16 * 1024 * 1024;
    bounds.maxRelayedBytesInAll = 8 * 1024 * 1024;
    std::vector<std::unique_ptr<SlowReader>> readers;
    std::vector<SlowReader*> flooded;
    for (int i = 0; i < 12; ++i) {
        readers.push_back(std::make_unique<SlowReader>("READER-" + std::to_string(i), 16 * 1024));
        ASSERT_NO_FATAL_FAILURE(join(*readers.back()));
        flooded.push_back(readers.back().get());
    }
    ASSERT_TRUE(stranger.connect(relay.port));

    const tornel::test::MemoryPeak memory;
    QueuedInAll most;
    const auto readOn = [&] {
        for (const auto& reader : readers) {
            reader->readOn();
        }
        most.bytes = std::max(most.bytes, library().queuedInAll.bytes);
        most.relayed = std::max(most.relayed, library().queuedInAll.relayed);
    };
    ASSERT_TRUE(flood(flooded, 16, readOn));  // 96 MiB in all
    EXPECT_LE(most.bytes, bounds.maxQueuedBytesInAll);
    EXPECT_LE(most.relayed, bounds.maxRelayedBytesInAll);
    EXPECT_GT(most.relayed, 0);
    // The bounds in all, and what the relay reads at once.
    EXPECT_LT(memory.growthMiB(), 48);
    for (const auto& reader : readers) {
        EXPECT_FALSE(reader->closedByNode) << reader->nodeID;
        const std::shared_ptr<clsSocket> link = linkTo(reader->nodeID);
        EXPECT_TRUE(link && link->isConnected) << reader->nodeID;
    }
}

}  // namespace
}  // namespace qel::test
