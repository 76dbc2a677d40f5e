// A transfer's waits for its peer (a sender's for confirmations or for its
// receiver's answer, a receiver's for its sender after their connection
// closed) are judged by the one rule of every watch: a node stopped longer
// than a wait, while its peer went on answering, takes the answers that
// came meanwhile and goes on to the end; a peer that really stays silent is
// still given up, at its deadline and within a pass after it.
#include "transfer_fixture.h"

#include "chunk_ids.h"
#include "transfer_limits.h"

#include "support/free_port.h"
#include "support/node_process.h"
#include "support/raw_peer.h"
#include "support/wait.h"

#include <signal.h>

#include <QStringList>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qel::test {
namespace {

using tornel::test::NodeProcess;
using tornel::test::RawPeer;
using tornel::test::realMs;
using tornel::test::waitUntil;
using tornel::test::WirePacket;

constexpr int64_t Generous = 20000;  // ms
// Longer than a node stopped in a test waits for its peer, and than a pass after it.
constexpr int64_t StoppedMs = 4000;
// How late a loaded machine may run a timer, on top of a wait and its pass.
constexpr int64_t LateTimerMs = 2000;
constexpr const char* SenderID = "SENDER";
constexpr const char* ReceiverID = "RECEIVER";

// First byte, last byte and body of a FILE's chunk; none for one without a range.
struct Chunk {
    int64_t first = 0;
    int64_t last = -1;
    std::string body;
};

std::optional<Chunk> chunkOf(const WirePacket& file) {
    const std::string range = file.field("Content-Range");
    const size_t dash = range.find('-');
    const size_t slash = range.find('/');
    if (dash == std::string::npos || slash == std::string::npos) {
        return std::nullopt;
    }
    return Chunk{std::stoll(range.substr(0, dash)),
                 std::stoll(range.substr(dash + 1, slash - dash - 1)), file.body};
}

std::vector<const WirePacket*> filesOf(const RawPeer& peer, const std::string& reqID) {
    std::vector<const WirePacket*> files;
    for (const WirePacket& packet : peer.received) {
        if (packet.method == "FILE" && packet.field("ReqID") == reqID) {
            files.push_back(&packet);
        }
    }
    return files;
}

const WirePacket* cancelOf(const RawPeer& peer, const std::string& reqID) {
    for (const WirePacket* file : filesOf(peer, reqID)) {
        if (file->field("FileStatus") == "3") {
            return file;
        }
    }
    return nullptr;
}

// The last byte a raw receiver holds of `reqID` without a gap from the first,
// its bytes having been checked against `bytes`; -1 when it holds none.
int64_t heldThrough(const RawPeer& peer, const std::string& reqID, const std::string& bytes) {
    std::map<int64_t, Chunk> chunks;
    for (const WirePacket* file : filesOf(peer, reqID)) {
        if (std::optional<Chunk> chunk = chunkOf(*file)) {
            chunks.emplace(chunk->first, std::move(*chunk));
        }
    }
    int64_t held = -1;
    for (const auto& [first, chunk] : chunks) {
        if (first > held + 1) {
            break;
        }
        EXPECT_TRUE(chunk.body == bytes.substr(static_cast<size_t>(first), chunk.body.size()))
            << "bytes " << first << "-" << chunk.last;
        held = std::max(held, chunk.last);
    }
    return held;
}

// A verdict `elapsedMs` after its wait of `waitMs` started (as far as the
// test can tell, which is a little after): not before the wait ran out, and
// no later than a pass after it, give or take a late timer.
void expectJudgedInTime(int64_t elapsedMs, int64_t waitMs) {
    EXPECT_GE(elapsedMs, waitMs - transfer_limits::WatchIntervalMs);
    EXPECT_LE(elapsedMs, waitMs + transfer_limits::WatchIntervalMs + LateTimerMs);
}

// Lets the nodes of this process run until `node` prints a line that starts
// with `prefix`, looking for it (a few ms, while nothing here runs) every
// `lookEveryMs`; the line, none when it did not come in time.
std::optional<std::string> lineWhileRunning(NodeProcess& node, const std::string& prefix,
                                            int64_t lookEveryMs) {
    std::optional<std::string> line;
    int64_t lookedAt = 0;
    waitUntil(
        [&] {
            if (realMs() - lookedAt < lookEveryMs) {
                return false;
            }
            lookedAt = realMs();
            line = node.lineStartingWith(prefix, 5);
            return line.has_value();
        },
        Generous);
    return line;
}

class TransferWaitTest : public TransferTest {
  protected:
    // A node of its own process that serves the share as `SenderID`, with
    // the advanced settings given.
    NodeProcess& startSender(const QStringList& settings) {
        senderPort = tornel::test::freePort();
        QStringList arguments{"--port",  QString::number(senderPort),
                              "--set",   QString("nodeID=") + SenderID,
                              "--share", QString::fromStdString(share())};
        for (const QString& setting : settings) {
            arguments << "--set" << setting;
        }
        NodeProcess& started = processes.emplace_back(arguments);
        EXPECT_TRUE(started.started());
        EXPECT_EQ(started.readyID(), SenderID);
        return started;
    }

    // Connects `peer` to the node on `port` and waits until it knows the
    // connection as `id`'s, asking the node who it is.
    static void join(const Peer& peer, int port, const std::string& id) {
        ASSERT_FALSE(peer.api().Connect("127.0.0.1:" + std::to_string(port)).empty());
        ASSERT_TRUE(waitUntil(
            [&] {
                const SessionPtr own = peer->session();
                if (own && getDirectSocket(*own, id) != nullptr) {
                    return true;
                }
                peer.api().getNodeInfo(id, false);  // its answer names the connection
                return false;
            },
            Generous));
    }

    // Connects raw receivers to the node `nodeID` on `port`, each a
    // connection of `ReceiverID`, which the node knows by that name once it
    // has answered.
    static void joinAsReceiver(const std::vector<RawPeer*>& connections, int port,
                               const std::string& nodeID) {
        for (RawPeer* connection : connections) {
            connection->answersPing = true;
            ASSERT_TRUE(connection->connect(port));
            const std::string ping = connection->nodeID + "-JOIN";
            connection->send(
                connection->packet("PING", nodeID, {{"Source", ReceiverID}, {"ReqID", ping}}));
            ASSERT_TRUE(waitUntil(
                [&] {
                    return std::any_of(connections.begin(), connections.end(), [&](RawPeer* any) {
                        return any->answer("PONG", ping) != nullptr;
                    });
                },
                Generous));
        }
    }

    // Asks the node `nodeID` on `port` for `path` over two raw connections
    // of the receiver, and waits for its FILEs on one: that one, and the other.
    static std::pair<RawPeer*, RawPeer*> requestOverTwoConnections(RawPeer& one, RawPeer& other,
                                                                   int port,
                                                                   const std::string& nodeID,
                                                                   const std::string& path,
                                                                   const std::string& reqID) {
        joinAsReceiver({&one, &other}, port, nodeID);
        one.send(one.packet("GET", nodeID, {{"Source", ReceiverID}, {"ReqID", reqID}}, {}, path));
        EXPECT_TRUE(waitUntil(
            [&] { return !filesOf(one, reqID).empty() || !filesOf(other, reqID).empty(); },
            Generous));
        return filesOf(one, reqID).empty() ? std::pair{&other, &one} : std::pair{&one, &other};
    }

    // The raw receiver's answer to the sender's question where it stands:
    // it holds every byte through `held`.
    static void answer(RawPeer& receiver, const WirePacket& question, int64_t held) {
        receiver.send(
            tornel::test::wireText("FILECONFIRM", "",
                                   {{"ID", answerNaming(question.field("ID"), held) + "RF"},
                                    {"Destination", question.field("Source")},
                                    {"TTL", "1"},
                                    {"Hops", "0"},
                                    {"Source", ReceiverID},
                                    {"ReqID", question.field("ReqID")}}));
    }

    int senderPort = 0;
    std::deque<NodeProcess> processes;
};

// The sender, paced by confirmations, is stopped mid-transfer for longer
// than it waits for one, while the receiver confirms what was under way:
// once it goes on, those confirmations count, and the file arrives whole.
TEST_F(TransferWaitTest, AStoppedSenderTakesTheConfirmationsThatCameMeanwhileAndGoesOn) {
    constexpr int64_t Timeout = 300;  // ms: it waits 8 of them for a confirmation
    ASSERT_LT(transfer_limits::ConfirmWaitTimeouts * Timeout + transfer_limits::WatchIntervalMs,
              StoppedMs);
    const std::string bytes = sharedFile("paced.bin", 16 << 20);
    NodeProcess& sender =
        startSender({"Timeout=" + QString::number(Timeout), "routeFiles=True", "filePacket=1"});
    const Peer b = addPeer("B");
    ASSERT_NO_FATAL_FAILURE(join(b, senderPort, SenderID));

    const std::string reqID = b.api().requestFile("\\paced.bin", SenderID);
    ASSERT_TRUE(waitUntil([&] { return bytesReceived(b, reqID) >= 256 * 1024; }, Generous));
    ASSERT_FALSE(b.events->ended(reqID));
    sender.signal(SIGSTOP);
    tornel::test::letEventsRun(StoppedMs);
    sender.signal(SIGCONT);
    expectArrivedWhole(b, reqID, bytes, "paced");
}

// The receiver's connection that carried the chunks closes; the sender
// asks it where it stands by its other one and is stopped at once,
// for longer than it waits for the answer, which comes meanwhile. Once it
// goes on, the answer counts: the transfer goes on after the last byte the
// receiver holds, to the end.
TEST_F(TransferWaitTest, AStoppedSenderTakesTheAnswerThatCameMeanwhileAndGoesOn) {
    constexpr int64_t Timeout = 1000;  // ms: it settles within one of its question
    ASSERT_LT(Timeout + transfer_limits::WatchIntervalMs, StoppedMs);
    const std::string bytes = sharedFile("asked.bin", 16 << 20);
    NodeProcess& sender = startSender({"Timeout=" + QString::number(Timeout), "filePacket=1"});
    RawPeer one("RECEIVER-ONE");
    RawPeer other("RECEIVER-OTHER");
    const std::string reqID = "ASKED";
    const auto [carrier, spare] =
        requestOverTwoConnections(one, other, senderPort, SenderID, "\\asked.bin", reqID);

    carrier->close();
    const int64_t held = heldThrough(*carrier, reqID, bytes);
    ASSERT_TRUE(waitUntil([&] { return spare->answer("REQCONFIRM", reqID) != nullptr; }, Generous));
    sender.signal(SIGSTOP);
    answer(*spare, *spare->answer("REQCONFIRM", reqID), held);
    tornel::test::letEventsRun(StoppedMs);
    sender.signal(SIGCONT);

    ASSERT_TRUE(waitUntil(
        [&] {
            const std::vector<const WirePacket*> files = filesOf(*spare, reqID);
            return !files.empty() && files.back()->field("FileStatus") != "1";
        },
        Generous));
    EXPECT_EQ(cancelOf(*spare, reqID), nullptr);
    std::string rest;
    for (const WirePacket* file : filesOf(*spare, reqID)) {
        rest += file->body;
    }
    EXPECT_EQ(filesOf(*spare, reqID).back()->field("FileStatus"), "2");
    EXPECT_TRUE(rest == bytes.substr(static_cast<size_t>(held + 1)))
        << rest.size() << " bytes after byte " << held;
}

// The receiver, a node of its own process, closes the connection its chunks
// came by and is stopped at once, for longer than it waits for its sender
// to come back; meanwhile the sender asks it by the way round through C.
// Once it goes on, that question is its sender heard again: it answers,
// and the file arrives whole.
TEST_F(TransferWaitTest, AStoppedReceiverHearsItsSenderComeBackAnotherWay) {
    constexpr int64_t Timeout = 300;  // ms: the receiver waits 2 of them for its sender
    ASSERT_LT(transfer_limits::SenderGraceTimeouts * Timeout + transfer_limits::WatchIntervalMs,
              StoppedMs);
    const std::string bytes = sharedFile("back.bin", 8 << 20);
    // The sender waits long for the receiver's answer.
    const Peer s = addPeer("S", {{"Timeout", "20000"}, {"filePacket", "1"}}, true);
    const Peer c = addPeer("C");
    link(*c.node, *s.node);
    const int port = tornel::test::freePort();
    NodeProcess receiver({"--port", QString::number(port), "--set", QString("nodeID=") + ReceiverID,
                          "--set", "Timeout=" + QString::number(Timeout), "--connect",
                          QString::fromStdString(s->address()), "--connect",
                          QString::fromStdString(c->address())});
    ASSERT_TRUE(receiver.started());
    ASSERT_EQ(receiver.readyID(), ReceiverID);
    ASSERT_TRUE(waitUntil([&] {
        return findNodeInfo(*s->session(), ReceiverID) >= 0 &&
               findNodeInfo(*c->session(), ReceiverID) >= 0;
    }));

    const std::string copy = folder.file("back");
    receiver.command("get " + s.id() + " \\back.bin - " + copy);
    const std::optional<std::string> asked = receiver.lineStartingWith("get ");
    ASSERT_TRUE(asked);
    const std::string reqID = asked->substr(5, asked->size() - 6);
    // The first chunk comes while the receiver's lines are looked for all
    // the time, which holds the sender back; after it, they are looked for
    // now and then, the nodes here running between.
    ASSERT_TRUE(lineWhileRunning(receiver, "FileReceived ", 0));
    ASSERT_FALSE(receiver.lineStartingWith("got ", 5))
        << "it came whole before the connection closed";
    // Nothing runs here until the receiver has stopped: the sender cannot
    // have asked it yet.
    receiver.command("disconnect " + s->address());
    ASSERT_EQ(receiver.lineStartingWith("disconnect "), "disconnect true");
    receiver.signal(SIGSTOP);
    tornel::test::letEventsRun(StoppedMs);
    receiver.signal(SIGCONT);

    const std::optional<std::string> got = lineWhileRunning(receiver, "got ", 100);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->starts_with("got \"" + reqID + "\" 2 ")) << *got;
    EXPECT_TRUE(tornel::test::readFile(copy) == bytes);
}

// A receiver that never confirms: the sender, paced by confirmations, gives
// the transfer up once it has waited 8 Timeouts for one, and not before.
TEST_F(TransferWaitTest, ASenderGivesUpAReceiverThatNeverConfirmsAtItsDeadline) {
    constexpr int64_t Timeout = 250;  // ms
    sharedFile("unconfirmed.bin", 1 << 20);
    const Peer a = addPeer(
        "A", {{"Timeout", std::to_string(Timeout)}, {"routeFiles", "True"}, {"filePacket", "1"}},
        true);
    RawPeer receiver(ReceiverID);
    ASSERT_NO_FATAL_FAILURE(joinAsReceiver({&receiver}, a->port, a.id()));
    receiver.send(
        receiver.packet("GET", a.id(), {{"ReqID", "UNCONFIRMED"}}, {}, "\\unconfirmed.bin"));
    ASSERT_TRUE(waitUntil([&] { return cancelOf(receiver, "UNCONFIRMED") != nullptr; }, Generous));
    const WirePacket* first = filesOf(receiver, "UNCONFIRMED").front();
    expectJudgedInTime(cancelOf(receiver, "UNCONFIRMED")->arrivedAt - first->arrivedAt,
                       transfer_limits::ConfirmWaitTimeouts * Timeout);
}

// The connection that carried the chunks closes and the receiver never
// answers by its other one: the sender gives up within the Timeout of its
// question, the pass that judges it included, and not before its wait.
TEST_F(TransferWaitTest, ASenderGivesUpAReceiverThatNeverAnswersWithinTheTimeout) {
    constexpr int64_t Timeout = 1000;  // ms
    sharedFile("unanswered.bin", 16 << 20);
    const Peer a = addPeer("A", {{"Timeout", std::to_string(Timeout)}, {"filePacket", "1"}}, true);
    RawPeer one("RECEIVER-ONE");
    RawPeer other("RECEIVER-OTHER");
    const std::string reqID = "UNANSWERED";
    const auto [carrier, spare] =
        requestOverTwoConnections(one, other, a->port, a.id(), "\\unanswered.bin", reqID);
    carrier->close();
    ASSERT_TRUE(waitUntil([&] { return cancelOf(*spare, reqID) != nullptr; }, Generous));
    // Its wait is a Timeout less the pass that may judge it after its end.
    expectJudgedInTime(
        cancelOf(*spare, reqID)->arrivedAt - spare->answer("REQCONFIRM", reqID)->arrivedAt,
        Timeout - transfer_limits::WatchIntervalMs);
}

// A sender that goes after its first chunk, its only connection closed, is
// given up by the receiver once it has waited 2 Timeouts for it, and not
// before: the application hears a cancel without data.
TEST_F(TransferWaitTest, AReceiverGivesUpASenderThatWentAtItsDeadline) {
    constexpr int64_t Timeout = 300;  // ms, the fixture's
    const Peer b = addPeer("B");
    RawPeer sender("RAW-SENDER");
    ASSERT_TRUE(sender.connect(b->port));
    sender.send(sender.packet("PING", b.id(), {{"ReqID", "JOIN"}}));
    ASSERT_TRUE(waitUntil([&] { return sender.answer("PONG", "JOIN") != nullptr; }, Generous));
    const std::string reqID = b.api().requestFile("\\gone.bin", sender.nodeID);
    ASSERT_TRUE(waitUntil([&] { return sender.answer("GET", reqID) != nullptr; }, Generous));
    sender.send(sender.packet("FILE", b.id(),
                              {{"ReqID", reqID}, {"FileStatus", "1"}, {"Content-Range", "0-4/100"}},
                              "first"));
    ASSERT_TRUE(waitUntil([&] { return !b.events->of(reqID).empty(); }, Generous));

    sender.close();
    const int64_t closed = realMs();
    ASSERT_TRUE(waitUntil([&] { return b.events->ended(reqID); }, Generous));
    const int64_t givenUp = realMs();
    EXPECT_EQ(b.events->of(reqID).back().status, FS_Canceled);
    EXPECT_EQ(b.events->of(reqID).back().data, "");
    expectJudgedInTime(givenUp - closed, transfer_limits::SenderGraceTimeouts * Timeout);
}

}  // namespace
}  // namespace qel::test
