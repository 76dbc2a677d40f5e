#include "support/free_port.h"
#include "support/node_process.h"
#include "support/raw_peer.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using tornel::test::freePort;
using tornel::test::NodeProcess;
using tornel::test::RawPeer;
using tornel::test::waitUntil;

// Two nodes, each in a process of its own (as two machines, or one program
// started twice), send many packets; a raw peer connected to each reads
// them. Every packet ID has the shape of an identifier and none repeats,
// within a node or across the two: duplicate suppression would drop a
// packet whose ID came again.
TEST(PacketIds, NeverRepeatWithinANodeNorAcrossTwoProcesses) {
    constexpr int kMessages = 3000;
    std::vector<std::unique_ptr<NodeProcess>> nodes;
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (const char* name : {"A", "B"}) {
        const int port = freePort();
        nodes.push_back(std::make_unique<NodeProcess>(
            QStringList{"--name", name, "--port", QString::number(port)}));
        ASSERT_TRUE(nodes.back()->started());
        ASSERT_FALSE(nodes.back()->readyID().empty());
        // A packet over the connection proves the peer, which answers the
        // node's PINGs while it waits.
        peers.push_back(std::make_unique<RawPeer>());
        ASSERT_TRUE(peers.back()->connect(port));
        peers.back()->answersPing = true;
        peers.back()->send(peers.back()->packet("PING", "BROADCAST", {{"ReqID", "P"}}));
    }
    // The nodes flood their messages to the peers once they have taken the
    // connections; the peers go on reading meanwhile.
    for (const auto& node : nodes) {
        ASSERT_TRUE(waitUntil(
            [&] { return node->lineStartingWith("connectionEstab ", 0).has_value(); }, 60000));
    }
    std::string commands;
    for (int i = 0; i < kMessages; ++i) {
        commands += "msg BROADCAST chat m" + std::to_string(i) + "\n";
    }
    for (const auto& node : nodes) {
        node->command(commands);
    }
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& peer : peers) {
                if (peer->count("MSG") < kMessages) {
                    return false;
                }
            }
            return true;
        },
        60000));

    const std::regex shape("[0-9A-F]{32}");
    std::unordered_set<std::string> seen;
    size_t packets = 0;
    for (const auto& peer : peers) {
        for (const auto& packet : peer->received) {
            const std::string id = packet.field("ID");
            ASSERT_TRUE(std::regex_match(id, shape)) << id;
            seen.insert(id);
            ++packets;
        }
    }
    EXPECT_GE(packets, size_t{2 * kMessages});
    EXPECT_EQ(seen.size(), packets);
}

}  // namespace
