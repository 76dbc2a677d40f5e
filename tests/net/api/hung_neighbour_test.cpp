// A neighbour that takes packets and never answers (a stopped copy, a laptop
// whose lid closed) must not swallow routed traffic for ever: it is asked
// with a PING once it has been quiet for a few Timeouts, closed when it does
// not answer, and the next packet for a node behind it finds the other path.
// A neighbour that answers the PING stays, however quiet it is otherwise. A
// neighbour closed as hung takes its routes with it, and the link to it,
// should it come back, carries nothing for others until it has answered.
#include "node_fixture.h"

#include "connection.h"
#include "library_state.h"
#include "lookups.h"
#include "route_table.h"
#include "socket_host.h"

#include "support/free_port.h"
#include "support/node_process.h"
#include "support/raw_peer.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace qel::test {
namespace {

using tornel::test::RawPeer;
using tornel::test::realMs;
using tornel::test::waitUntil;

constexpr int64_t Generous = 20000;  // ms

class HungNeighbourTest : public NodesTest {
  protected:
    HungNeighbourTest() {
        // Bounds in Timeouts only (300 ms here), not the floor of a few seconds.
        library().outgoingBounds.minStallMs = 0;
    }

    std::shared_ptr<clsSocket> connectionOf(TestNode& node, const std::string& nodeID) const {
        const SessionPtr own = node.session();
        return own ? getDirectSocket(*own, nodeID) : nullptr;
    }

    // Connects a raw peer to `node` and waits until the node knows it by its ID.
    void join(RawPeer& peer, TestNode& node) {
        ASSERT_TRUE(peer.connect(node.port));
        peer.send(peer.packet("PING", node.id, {{"ReqID", "JOIN"}}));
        ASSERT_TRUE(waitUntil([&] { return peer.answer("PONG", "JOIN") != nullptr; }, Generous));
        ASSERT_TRUE(connectionOf(node, peer.nodeID));
    }

    // Lets events run until `done`, with the connection timer's passes run
    // often rather than every five seconds; each pass, `between` runs first.
    template <class Done, class Between>
    bool passUntil(Done done, Between between, int64_t timeoutMs = Generous) {
        int64_t lastPass = 0;
        return waitUntil(
            [&] {
                if (realMs() - lastPass >= 100) {
                    lastPass = realMs();
                    between();
                    socketHost().timSck_Timer();
                }
                return done();
            },
            timeoutMs);
    }

    TestNode& a = addNode("A");
    TestNode& b = addNode("B");
    TestNode& d = addNode("D");
    TestNode& e = addNode("E");
};

// A's routes to E: through B and D (the long way), and through the raw peer
// C, which claims E behind it (the short way), then goes silent.
TEST_F(HungNeighbourTest, AHungNeighbourOnTheRouteIsClosedAndTheOtherPathAnswers) {
    link(b, a);
    link(b, d);
    link(d, e);
    ASSERT_FALSE(a->getNodeInfo(e.id, false).empty());
    ASSERT_GE(a->Ping(e.id, 3000), 0) << "the long way works";

    RawPeer c("HUNG-C");
    ASSERT_NO_FATAL_FAILURE(join(c, a));
    // A PONG of E's that came through C: A learns the route E,C.
    c.send(c.packet(
        "PONG", a.id,
        {{"Source", e.id}, {"Hops", "1"}, {"Route", e.id + "," + c.nodeID}, {"ReqID", "ROUTE"}}));
    ASSERT_TRUE(waitUntil([&] {
        const SessionPtr own = a.session();
        return own && findRoute(*own, e.id) == connectionOf(a, c.nodeID);
    }));
    const std::shared_ptr<clsSocket> toC = connectionOf(a, c.nodeID);

    // Quiet neighbours that are alive: B (a node), and a raw peer that
    // answers nothing but PING.
    RawPeer quiet("QUIET-Q");
    ASSERT_NO_FATAL_FAILURE(join(quiet, a));
    const std::shared_ptr<clsSocket> toQuiet = connectionOf(a, quiet.nodeID);
    const std::shared_ptr<clsSocket> toB = connectionOf(a, b.id);
    ASSERT_TRUE(toB && toQuiet);
    size_t pingsAnswered = 0;
    const auto answerPings = [&] {
        for (; pingsAnswered < quiet.received.size(); ++pingsAnswered) {
            const tornel::test::WirePacket& p = quiet.received[pingsAnswered];
            if (p.method == "PING") {
                quiet.send(quiet.packet("PONG", p.field("Source"), {{"ReqID", p.field("ReqID")}}));
            }
        }
    };
    int sent = 0;
    const auto keepSending = [&] {
        answerPings();
        a->sendMessage("to B " + std::to_string(sent), b.id, "quiet");
        a->sendMessage("to Q " + std::to_string(sent), quiet.nodeID, "quiet");
        ++sent;
    };

    // A PING to E goes to C and is lost.
    EXPECT_EQ(a->Ping(e.id, 600), -1);
    const int64_t lost = realMs();
    ASSERT_TRUE(passUntil([&] { return !toC->isConnected; }, keepSending));
    EXPECT_LT(realMs() - lost, 20 * 300) << "closed only after " << realMs() - lost << " ms";
    const auto probe = std::find_if(c.received.rbegin(), c.received.rend(),
                                    [](const auto& p) { return p.method == "PING"; });
    ASSERT_NE(probe, c.received.rend()) << "C was never asked";
    EXPECT_EQ(probe->field("Destination"), c.nodeID);
    EXPECT_EQ(probe->field("TTL"), "1");

    // The next PING to E takes the other path.
    EXPECT_GE(a->Ping(e.id, 3000), 0);

    // The quiet ones, which answer PING, stay linked for many more bounds.
    const int64_t quietSince = realMs();
    ASSERT_FALSE(passUntil([] { return false; }, keepSending, 20 * 300));
    EXPECT_GE(realMs() - quietSince, 20 * 300);
    EXPECT_GE(quiet.count("PING"), 2) << "the quiet peer was not asked again";
    EXPECT_TRUE(toQuiet->isConnected);
    EXPECT_TRUE(quiet.isConnected());
    EXPECT_TRUE(toB->isConnected);
    EXPECT_GE(a->Ping(e.id, 3000), 0);
}

// The mesh A-B, A-C, C-E, B-D, D-E, with C a node of its own process that A
// keeps a link to: A reaches E through C, the shortest way. C is stopped
// (its system still completes a connect to it): A closes its link to C as
// hung and takes C's routes with it, and although the link comes back at
// once, nothing for E goes into it again; A reaches E the long way, and
// keeps reaching it.
TEST_F(HungNeighbourTest, AStoppedNeighbourSwallowsNothingOnceClosedThoughItsLinkComesBack) {
    library().timers->connection.setInterval(250);
    link(b, a);
    link(b, d);
    link(d, e);
    const int cPort = tornel::test::freePort();
    tornel::test::NodeProcess c({"--name", "C", "--port", QString::number(cPort), "--set",
                                 "nodeID=NODE-C", "--connect", QString::fromStdString(e.address())});
    ASSERT_TRUE(c.started());
    ASSERT_EQ(c.readyID(), "NODE-C");
    ASSERT_TRUE(c.lineStartingWith("connectionEstab ").has_value());
    ASSERT_FALSE(a->Connect("127.0.0.1:" + std::to_string(cPort), false, true).empty());
    ASSERT_TRUE(waitUntil([&] { return connectionOf(a, "NODE-C") != nullptr; }));
    const std::shared_ptr<clsSocket> toC = connectionOf(a, "NODE-C");
    ASSERT_FALSE(a->getNodeInfo(e.id, false).empty());
    const auto routeToE = [&] {
        const SessionPtr own = a.session();
        return own ? findRoute(*own, e.id) : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] {
        a->Ping(e.id, 1000);
        return routeToE() == toC;
    })) << "A never routed to E through C";

    c.signal(SIGSTOP);
    const int64_t stopped = realMs();
    ASSERT_TRUE(waitUntil([&] { return a->Ping(e.id, 1000) >= 0; }, Generous))
        << "E was not reached again";
    const int64_t reachedAgain = realMs();
    EXPECT_LT(reachedAgain - stopped, 10000);

    // Many cycles of A's link to C coming back and being closed again.
    int failed = 0;
    int pings = 0;
    const int64_t keptSince = realMs();
    while (realMs() - keptSince < 8000) {
        failed += a->Ping(e.id, 2000) < 0 ? 1 : 0;
        ++pings;
        tornel::test::letEventsRun(100);
    }
    EXPECT_EQ(failed, 0) << "of " << pings;
    EXPECT_NE(routeToE(), toC);
    EXPECT_GE(a.events->count("closed 127.0.0.1:" + std::to_string(cPort)), 2)
        << "the link to C did not come back and close again";
    c.signal(SIGCONT);
}

// A node in a process of its own asks a quiet neighbour with a PING and is
// stopped at once (a suspended laptop, a loaded machine); the neighbour's
// answer arrives while it stands still. Once it goes on, the answer counts:
// the neighbour is kept.
TEST(StoppedNodeTest, AnAnswerThatArrivedWhileTheNodeStoodStillKeepsTheNeighbour) {
    const int port = tornel::test::freePort();
    tornel::test::NodeProcess node(
        {"--port", QString::number(port), "--set", "nodeID=STOPPED", "--set", "Timeout=300"});
    ASSERT_TRUE(node.started());
    ASSERT_EQ(node.readyID(), "STOPPED");
    RawPeer neighbour("NEIGHBOUR");
    ASSERT_TRUE(neighbour.connect(port));
    // Its PONG is the node's last word; the neighbour says nothing more.
    neighbour.send(neighbour.packet("PING", "STOPPED", {{"ReqID", "HELLO"}}));
    ASSERT_TRUE(waitUntil([&] { return neighbour.answer("PONG", "HELLO") != nullptr; }));

    ASSERT_TRUE(waitUntil([&] { return neighbour.count("PING") == 1; }, Generous))
        << "the quiet neighbour was never asked";
    node.signal(SIGSTOP);
    const tornel::test::WirePacket& probe = neighbour.received.back();
    neighbour.send(neighbour.packet("PONG", probe.field("Source"), {{"ReqID", probe.field("ReqID")}}));
    // Stopped past the time the answer had, and more than a pass of its timer.
    tornel::test::letEventsRun(12000);
    node.signal(SIGCONT);

    // Two passes of its timer and more: the link stays.
    EXPECT_FALSE(node.lineStartingWith("connectionClosed ", 12000).has_value());
    EXPECT_TRUE(neighbour.isConnected());
}

}  // namespace
}  // namespace qel::test
