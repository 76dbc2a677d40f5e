// Strangers who open connections and say nothing, or never end a header, or
// keep talking, can neither use up a node's descriptors nor its memory, nor
// keep new peers out: accepted connections are bounded per address and in
// all (below the descriptor limit); at the bound a new address takes a place
// of the address holding most (its oldest connection that has sent no
// packet, else its newest); a connection without a packet, and an unfinished
// header, is closed after its time; unfinished headers are bounded in bytes
// together and give their memory back when closed.
#include "node_fixture.h"

#include "connection.h"
#include "header_budget.h"
#include "library_state.h"
#include "socket_host.h"

#include "platform/accept_limits.h"
#include "platform/event_loop.h"
#include "platform/refusal_log.h"
#include "support/node_process.h"
#include "support/process_resources.h"
#include "support/raw_peer.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace qel::test {
namespace {

using tornel::test::letEventsRun;
using tornel::test::RawPeer;
using tornel::test::realMs;
using tornel::test::waitUntil;

constexpr int64_t Generous = 20000;  // ms

// A connection from `source` (a loopback address) to 127.0.0.1:`port` that
// sends what it is told and never reads; connecting never blocks, so it may
// wait in the listener's queue.
class IdleConnection {
  public:
    IdleConnection(const std::string& source, int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(static_cast<uint16_t>(port));
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd_, reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
    }
    ~IdleConnection() { ::close(fd_); }
    IdleConnection(const IdleConnection&) = delete;
    IdleConnection& operator=(const IdleConnection&) = delete;

    // Whether the node has closed it (the end of the stream, or a reset).
    bool closedByNode() const {
        char byte = 0;
        const ssize_t got = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

    // Writes as much of `bytes` as the system takes now; how much that was.
    size_t send(std::string_view bytes) {
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        const size_t taken = sent > 0 ? static_cast<size_t>(sent) : 0;
        sent_ += taken;
        return taken;
    }
    // Everything sent so far.
    size_t sent() const { return sent_; }

  private:
    int fd_ = -1;
    size_t sent_ = 0;
};

using IdleConnections = std::vector<std::unique_ptr<IdleConnection>>;

void openIdle(IdleConnections& into, const std::string& source, int port, int count) {
    for (int i = 0; i < count; ++i) {
        into.push_back(std::make_unique<IdleConnection>(source, port));
    }
}

// Sends each stranger not yet closed the next piece of `filler`, up to
// `headerBytes` in all; whether every one has sent them all or been closed.
bool feedHeaders(const IdleConnections& strangers, const std::string& filler, size_t headerBytes) {
    bool fed = true;
    for (const auto& stranger : strangers) {
        if (stranger->sent() < headerBytes && !stranger->closedByNode()) {
            stranger->send(std::string_view(filler).substr(
                0, std::min(filler.size(), headerBytes - stranger->sent())));
            fed = false;
        }
    }
    return fed;
}

// Milliseconds from a PING of `peer` to the node's PONG, waiting `ms` at
// most; -1 when none came.
int64_t pingRoundTrip(RawPeer& peer, const std::string& nodeID, const std::string& reqID,
                      int64_t ms = Generous) {
    const int64_t sent = realMs();
    peer.send(peer.packet("PING", nodeID, {{"ReqID", reqID}}));
    if (!waitUntil([&] { return peer.answer("PONG", reqID) != nullptr; }, ms)) {
        return -1;
    }
    return realMs() - sent;
}

class AcceptLimitsTest : public NodesTest {
  protected:
    ~AcceptLimitsTest() override { platform::setAcceptLimits(std::nullopt); }

    TestNode& hub = addNode("Hub");
};

TEST(AcceptLimitsDefaultsTest, KeepRoomForFilesAndOutgoingLinksBelowTheDescriptorLimit) {
    struct Row {
        int64_t descriptors;
        int64_t total;
        int64_t perAddress;
    };
    for (const Row& row : {Row{1024, 768, 96}, Row{256, 192, 24}, Row{100, 36, 4}, Row{50, 1, 1},
                           Row{1 << 20, 4096, 512}}) {
        const platform::AcceptLimits limits = platform::acceptLimitsFor(row.descriptors);
        EXPECT_EQ(limits.total, row.total) << row.descriptors;
        EXPECT_EQ(limits.perAddress, row.perAddress) << row.descriptors;
    }
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    EXPECT_LT(platform::acceptLimits().total, static_cast<int64_t>(own.rlim_cur));
}

// A packet of the hub's own kind from a stranger: it proves the connection.
std::string strangersPacket(const std::string& hubID, const std::string& method = "NOTE") {
    return tornel::test::wireText(method, "",
                                  {{"ID", RawPeer::newID()},
                                   {"Destination", hubID},
                                   {"Source", "IDLE"},
                                   {"ReqID", RawPeer::newID()}});
}

// Peers from two addresses have each sent a packet and hold every place the
// node has: a peer from a new address takes a place of the address holding
// most, while one from an address that holds as many as any is turned away.
TEST_F(AcceptLimitsTest, AtTheBoundANewAddressTakesAPlaceFromTheAddressHoldingMost) {
    platform::setAcceptLimits(platform::AcceptLimits{12, 6});
    IdleConnections second;
    IdleConnections third;
    openIdle(second, "127.0.0.2", hub.port, 6);
    openIdle(third, "127.0.0.3", hub.port, 6);
    ASSERT_TRUE(waitUntil([&] { return hub.events->count("estab ") == 12; }, Generous));
    for (const IdleConnections* from : {&second, &third}) {
        for (const auto& connection : *from) {
            const std::string packet = strangersPacket(hub.id);
            ASSERT_EQ(connection->send(packet), packet.size());
        }
    }
    ASSERT_TRUE(
        waitUntil([] { return library().headerBudget.awaitedFirstPackets() == 0; }, Generous));
    const auto closedOf = [](const IdleConnections& from) {
        return std::count_if(from.begin(), from.end(),
                             [](const auto& connection) { return connection->closedByNode(); });
    };

    // The newcomer from 127.0.0.1 is answered at once; a connection of one
    // of the two others makes way.
    RawPeer newcomer("NEWCOMER");
    ASSERT_TRUE(newcomer.connect(hub.port));
    EXPECT_GE(pingRoundTrip(newcomer, hub.id, "NEW", 5000), 0);
    ASSERT_TRUE(waitUntil([&] { return closedOf(second) + closedOf(third) == 1; }, Generous));
    IdleConnections& gaveWay = closedOf(second) == 1 ? second : third;
    EXPECT_EQ(platform::acceptedConnections(), 12);

    // Neither of the two takes a place from the other: 5 and 6 are as many.
    IdleConnection fromGaveWay(&gaveWay == &second ? "127.0.0.2" : "127.0.0.3", hub.port);
    IdleConnection fromOther(&gaveWay == &second ? "127.0.0.3" : "127.0.0.2", hub.port);
    EXPECT_TRUE(waitUntil([&] { return fromGaveWay.closedByNode(); }, Generous));
    EXPECT_TRUE(waitUntil([&] { return fromOther.closedByNode(); }, Generous));
    EXPECT_EQ(closedOf(second) + closedOf(third), 1);

    // A further new address gets in too, from the address now holding most.
    IdleConnection fourth("127.0.0.4", hub.port);
    ASSERT_TRUE(waitUntil([&] { return closedOf(second) + closedOf(third) == 2; }, Generous));
    EXPECT_EQ(closedOf(gaveWay), 1);
    letEventsRun(200);
    EXPECT_FALSE(fourth.closedByNode());
    EXPECT_GE(pingRoundTrip(newcomer, hub.id, "STILL"), 0);
    EXPECT_EQ(platform::acceptedConnections(), 12);
}

// Strangers from eight addresses hold every place a desktop node has, each
// connection saying something every few seconds: a peer from a ninth
// address is still answered at once.
TEST_F(AcceptLimitsTest, ANewAddressIsAnsweredWhileEightAddressesHoldTheBoundAndKeepTalking) {
    const platform::AcceptLimits desktop = platform::acceptLimitsFor(1024);
    platform::setAcceptLimits(desktop);
    constexpr int64_t kBatch = 24;
    IdleConnections strangers;
    for (int host = 2; host < 10; ++host) {
        for (int64_t fromHost = 0; fromHost < desktop.perAddress; fromHost += kBatch) {
            openIdle(strangers, "127.0.0." + std::to_string(host), hub.port,
                     static_cast<int>(std::min(kBatch, desktop.perAddress - fromHost)));
            const auto opened = static_cast<int64_t>(strangers.size());
            ASSERT_TRUE(
                waitUntil([&] { return platform::acceptedConnections() == opened; }, Generous))
                << "host " << host << ": " << platform::acceptedConnections() << " accepted";
        }
    }
    ASSERT_EQ(platform::acceptedConnections(), desktop.total);
    // Each says something now, and again every three seconds.
    int64_t lastRound = 0;
    const auto keepTalking = [&] {
        if (realMs() - lastRound >= 3000) {
            const char* method = lastRound == 0 ? "NOTE" : "PING";
            lastRound = realMs();
            for (const auto& stranger : strangers) {
                stranger->send(strangersPacket(hub.id, method));
            }
        }
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            keepTalking();
            return library().headerBudget.awaitedFirstPackets() == 0;
        },
        Generous));

    RawPeer newcomer("NEWCOMER");  // from 127.0.0.1
    ASSERT_TRUE(newcomer.connect(hub.port));
    const int64_t sent = realMs();
    newcomer.send(newcomer.packet("PING", hub.id, {{"ReqID", "NEW"}}));
    ASSERT_TRUE(waitUntil(
        [&] {
            keepTalking();
            return newcomer.answer("PONG", "NEW") != nullptr;
        },
        Generous));
    EXPECT_LT(realMs() - sent, 5000);
    const auto closedCount = std::count_if(strangers.begin(), strangers.end(),
                                           [](const auto& s) { return s->closedByNode(); });
    EXPECT_EQ(closedCount, 1);
    EXPECT_LE(platform::acceptedConnections(), desktop.total);
}

TEST_F(AcceptLimitsTest, OneAddressGetsOnlyItsShareAndOthersAreStillTaken) {
    platform::setAcceptLimits(platform::AcceptLimits{50, 4});
    IdleConnections idle;
    openIdle(idle, "127.0.0.2", hub.port, 4);
    ASSERT_TRUE(waitUntil([] { return platform::acceptedConnections() == 4; }, Generous));

    IdleConnection oneTooMany("127.0.0.2", hub.port);
    EXPECT_TRUE(waitUntil([&] { return oneTooMany.closedByNode(); }, Generous));
    EXPECT_EQ(platform::acceptedConnections(), 4);

    RawPeer other("OTHER-ADDRESS");  // from 127.0.0.1
    ASSERT_TRUE(other.connect(hub.port));
    EXPECT_GE(pingRoundTrip(other, hub.id, "OTHER"), 0);

    // A closed connection gives its address its place back.
    idle.pop_back();
    ASSERT_TRUE(waitUntil([] { return platform::acceptedConnections() == 4; }, Generous));
    IdleConnection again("127.0.0.2", hub.port);
    ASSERT_TRUE(waitUntil([] { return platform::acceptedConnections() == 5; }, Generous));
    letEventsRun(200);
    EXPECT_FALSE(again.closedByNode());
}

// Strangers on many connections each send most of a header and never end it.
TEST_F(AcceptLimitsTest, UnfinishedHeadersAreBoundedTogetherAndClosedAfterTheirTime) {
    HeaderBudget& budget = library().headerBudget;
    budget.bounds.maxWaitMs = 1000;
    constexpr size_t kHeaderBytes = 960 * 1024;  // each: just below a header's bound
    constexpr int kStrangers = 100;              // together: twelve times the budget
    const std::string start = "GET \\file QEL/2.1\r\nX-Padding: ";
    const std::string filler(64 * 1024, 'p');

    // A batch at a time, so that the system's queue drops none.
    IdleConnections strangers;
    for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
        openIdle(strangers, source, hub.port, kStrangers / 4);
        const auto opened = static_cast<int64_t>(strangers.size());
        ASSERT_TRUE(waitUntil([&] { return platform::acceptedConnections() == opened; }, Generous));
    }
    const tornel::test::MemoryPeak memory;
    int64_t mostHeld = 0;
    const auto watchBudget = [&] { mostHeld = std::max(mostHeld, budget.heldBytes()); };
    for (const auto& stranger : strangers) {
        stranger->send(start);
    }
    // Whether every stranger has sent its header, or been closed.
    const auto feedAll = [&] {
        const bool fed = feedHeaders(strangers, filler, kHeaderBytes);
        watchBudget();
        return fed;
    };
    ASSERT_TRUE(waitUntil(feedAll, Generous));
    RawPeer honest("HONEST");
    ASSERT_TRUE(honest.connect(hub.port));
    EXPECT_GE(pingRoundTrip(honest, hub.id, "DURING"), 0);
    const auto closedCount = [&] {
        return std::count_if(strangers.begin(), strangers.end(),
                             [](const auto& stranger) { return stranger->closedByNode(); });
    };
    EXPECT_GT(closedCount(), 0) << "the budget closed nobody";
    EXPECT_LE(mostHeld, budget.bounds.maxBytes);

    // The rest are closed once their headers have waited past their time,
    // while the honest peer stays.
    ASSERT_TRUE(waitUntil(
        [&] {
            watchBudget();
            return closedCount() == kStrangers;
        },
        Generous));
    EXPECT_LE(mostHeld, budget.bounds.maxBytes);
    EXPECT_LT(memory.growthMiB(), 64);
    EXPECT_EQ(budget.unfinishedHeaders(), 0U);
    EXPECT_EQ(budget.heldBytes(), 0);
    EXPECT_TRUE(honest.isConnected());
    EXPECT_GE(pingRoundTrip(honest, hub.id, "AFTER"), 0);
}

// Strangers from eight addresses open as many connections as the node takes
// and never send a byte.
TEST_F(AcceptLimitsTest, SilentConnectionsMakeRoomForANewPeerAndAreClosedAfterTheHeaderTime) {
    const platform::AcceptLimits desktop = platform::acceptLimitsFor(1024);
    platform::setAcceptLimits(desktop);
    std::vector<std::pair<platform::Refusal, std::string>> refusals;
    platform::installRefusalWriter([&refusals](platform::Refusal kind, std::string_view line) {
        refusals.emplace_back(kind, std::string(line));
    });
    const auto logged = [&refusals](platform::Refusal kind, std::string_view words) {
        return std::any_of(refusals.begin(), refusals.end(), [&](const auto& refusal) {
            return refusal.first == kind && refusal.second.find(words) != std::string::npos;
        });
    };
    HeaderBudget& budget = library().headerBudget;
    budget.bounds.maxWaitMs = 600'000;  // no silent connection runs out of time at first
    library().timers->connection.setInterval(250);

    RawPeer early("EARLY");  // an honest peer, the oldest connection of all
    ASSERT_TRUE(early.connect(hub.port));
    ASSERT_GE(pingRoundTrip(early, hub.id, "EARLY-1"), 0);

    // From eight addresses, each up to its share, until the node holds all
    // it may; a batch at a time, so that the system's queue drops none.
    constexpr int64_t kBatch = 24;
    const auto room = static_cast<size_t>(desktop.total - 1);  // beside the early peer
    IdleConnections silent;
    for (int host = 2; silent.size() < room; ++host) {
        for (int64_t fromHost = 0; fromHost < desktop.perAddress && silent.size() < room;) {
            const int64_t batch = std::min({kBatch, desktop.perAddress - fromHost,
                                            static_cast<int64_t>(room - silent.size())});
            openIdle(silent, "127.0.0." + std::to_string(host), hub.port, static_cast<int>(batch));
            fromHost += batch;
            const auto opened = static_cast<int64_t>(silent.size()) + 1;
            ASSERT_TRUE(
                waitUntil([&] { return platform::acceptedConnections() == opened; }, Generous))
                << "host " << host << ": " << platform::acceptedConnections() << " accepted";
        }
    }
    ASSERT_EQ(platform::acceptedConnections(), desktop.total);

    // A peer from a ninth address is taken at once, in place of the oldest
    // silent connection of an address holding the most, and answered.
    RawPeer newcomer("NEWCOMER");
    ASSERT_TRUE(newcomer.connect(hub.port));
    const int64_t roundTrip = pingRoundTrip(newcomer, hub.id, "NEW", 5000);
    EXPECT_GE(roundTrip, 0);
    EXPECT_LT(roundTrip, 2000);
    const auto closedCount = [&] {
        return std::count_if(silent.begin(), silent.end(),
                             [](const auto& connection) { return connection->closedByNode(); });
    };
    EXPECT_TRUE(waitUntil([&] { return closedCount() == 1; }, Generous));
    const auto gaveWay = std::find_if(silent.begin(), silent.end(),
                                      [](const auto& connection) { return connection->closedByNode(); });
    ASSERT_NE(gaveWay, silent.end());
    // The first of its address: each address's are opened together, in turn.
    const auto index = gaveWay - silent.begin();
    EXPECT_EQ(index % desktop.perAddress, 0) << index;
    EXPECT_TRUE(logged(platform::Refusal::ConnectionRefused, "holds the most connections"));
    EXPECT_GE(pingRoundTrip(early, hub.id, "EARLY-2"), 0);
    EXPECT_LE(platform::acceptedConnections(), desktop.total);

    // Once the header time has passed since their accept, every silent
    // connection is closed; the peers that sent packets stay.
    budget.bounds.maxWaitMs = 1000;
    EXPECT_TRUE(waitUntil([&] { return closedCount() == std::ssize(silent); }, Generous))
        << closedCount() << " of " << silent.size() << " closed";
    EXPECT_TRUE(waitUntil([] { return platform::acceptedConnections() == 2; }, Generous))
        << platform::acceptedConnections();
    EXPECT_GE(pingRoundTrip(early, hub.id, "EARLY-3"), 0);
    EXPECT_GE(pingRoundTrip(newcomer, hub.id, "NEW-2"), 0);
    EXPECT_TRUE(logged(platform::Refusal::HeaderCut, "of its accept"));
    EXPECT_LE(refusals.size(), 2U * platform::RefusalLinesPerMinute);
    platform::installRefusalWriter({});
}

// A connection that sends nothing after its accept, and one whose header
// stops short of its end after a packet, are each closed at the first pass
// of the connection timer past their time whose pass before saw nothing
// more: within the time and one pass, whatever the passes' phase.
TEST_F(AcceptLimitsTest, SilenceAndUnfinishedHeadersAreClosedWithinTheirTimeAndOnePass) {
    platform::ScopedTestClock clock;
    const int64_t maxWait = library().headerBudget.bounds.maxWaitMs;
    const int64_t pass = library().timers->connection.interval();
    IdleConnection silent("127.0.0.2", hub.port);
    IdleConnection unfinished("127.0.0.3", hub.port);
    ASSERT_TRUE(waitUntil([] { return platform::acceptedConnections() == 2; }, Generous));
    const std::string header = "GET \\file QEL/2.1\r\nX-Padding: ";
    ASSERT_EQ(unfinished.send(strangersPacket(hub.id) + header),
              strangersPacket(hub.id).size() + header.size());
    ASSERT_TRUE(waitUntil([] { return library().headerBudget.unfinishedHeaders() == 1; },
                          Generous));
    const auto passAt = [&](int64_t sinceAccept) {
        clock.set(1000 + sinceAccept);
        socketHost().timSck_Timer();
    };
    passAt(maxWait - 1);  // the last pass within their time
    letEventsRun(100);
    EXPECT_FALSE(silent.closedByNode());
    EXPECT_FALSE(unfinished.closedByNode());
    passAt(maxWait - 1 + pass);
    EXPECT_TRUE(waitUntil([&] { return silent.closedByNode() && unfinished.closedByNode(); },
                          Generous));
    EXPECT_EQ(library().headerBudget.unfinishedHeaders(), 0U);
    EXPECT_EQ(library().headerBudget.awaitedFirstPackets(), 0U);
}

// Many strangers each send most of a header and never end it, on new
// connections or after a packet of their own: the node reads their headers
// only within the budget, and what they held is given back once their
// connections are closed.
class UnfinishedHeaderMemoryTest : public AcceptLimitsTest,
                                   public ::testing::WithParamInterface<bool> {};

TEST_P(UnfinishedHeaderMemoryTest, HeadersAreReadWithinTheBudgetAndLeaveNothingOnceClosed) {
    const bool spokeFirst = GetParam();
    HeaderBudget& budget = library().headerBudget;
    budget.bounds.maxWaitMs = 1000;
    library().timers->connection.setInterval(250);
    constexpr size_t kHeaderBytes = 960 * 1024;  // each: just below a header's bound
    constexpr int kStrangers = 150;
    const std::string start = "GET \\file QEL/2.1\r\nX-Padding: ";
    const std::string filler(64 * 1024, 'p');

    const int64_t residentBefore = tornel::test::residentBytes();
    const tornel::test::MemoryPeak peak;
    IdleConnections strangers;
    for (int host = 2; strangers.size() < static_cast<size_t>(kStrangers); ++host) {
        openIdle(strangers, "127.0.0." + std::to_string(host), hub.port, kStrangers / 6);
        const auto opened = static_cast<int64_t>(strangers.size());
        ASSERT_TRUE(waitUntil([&] { return hub.events->count("estab ") == opened; }, Generous));
    }
    for (const auto& stranger : strangers) {
        const std::string hello =
            spokeFirst ? tornel::test::wireText("NOTE", "", {{"ID", RawPeer::newID()}})
                       : std::string();
        ASSERT_EQ(stranger->send(hello + start), hello.size() + start.size());
    }
    ASSERT_TRUE(waitUntil([&] { return feedHeaders(strangers, filler, kHeaderBytes); }, Generous));
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::all_of(strangers.begin(), strangers.end(),
                               [](const auto& stranger) { return stranger->closedByNode(); });
        },
        Generous));
    ASSERT_TRUE(waitUntil([] { return platform::acceptedConnections() == 0; }, Generous));
    EXPECT_EQ(budget.heldBytes(), 0);
    const auto growthMiB = [&] {
        return (tornel::test::residentBytes() - residentBefore) / (1024 * 1024);
    };
    EXPECT_TRUE(waitUntil([&] { return growthMiB() < 16; }, Generous)) << growthMiB() << " MiB";
    // The budget's 8 MiB, the room its buffers grow by, and a small piece
    // read ahead on each connection.
    EXPECT_LT(peak.growthMiB(), 40);
}

INSTANTIATE_TEST_SUITE_P(OnNewConnectionsAndAfterAPacket, UnfinishedHeaderMemoryTest,
                         ::testing::Bool());

// Whether `connection` got all of `text` out, letting events run meanwhile.
bool sendWhole(IdleConnection& connection, const std::string& text) {
    size_t done = 0;
    return waitUntil(
        [&] {
            done += connection.send(std::string_view(text).substr(done));
            return done == text.size();
        },
        Generous);
}

TEST_F(AcceptLimitsTest, OverTheHeaderBudgetTheConnectionHoldingMostIsClosed) {
    HeaderBudget& budget = library().headerBudget;
    budget.bounds.maxBytes = 1 << 20;
    const std::string start = "GET \\file QEL/2.1\r\nX-Padding: ";
    IdleConnection big("127.0.0.2", hub.port);
    IdleConnection older("127.0.0.3", hub.port);
    IdleConnection newest("127.0.0.4", hub.port);
    ASSERT_TRUE(waitUntil([] { return platform::acceptedConnections() == 3; }, Generous));

    // Each waits until the node holds what came before it.
    ASSERT_TRUE(sendWhole(older, start + std::string(200 * 1024, 'o')));
    ASSERT_TRUE(waitUntil([&] { return budget.heldBytes() >= 200 * 1024; }, Generous));
    ASSERT_TRUE(sendWhole(big, start + std::string(600 * 1024, 'b')));
    ASSERT_TRUE(waitUntil([&] { return budget.heldBytes() >= 800 * 1024; }, Generous));
    EXPECT_EQ(budget.unfinishedHeaders(), 2U);
    ASSERT_TRUE(sendWhole(newest, start + std::string(300 * 1024, 'n')));

    ASSERT_TRUE(waitUntil([&] { return big.closedByNode(); }, Generous));
    ASSERT_TRUE(waitUntil([&] { return budget.heldBytes() >= 500 * 1024; }, Generous));
    EXPECT_LE(budget.heldBytes(), budget.bounds.maxBytes);
    EXPECT_EQ(budget.unfinishedHeaders(), 2U);
    EXPECT_FALSE(older.closedByNode());
    EXPECT_FALSE(newest.closedByNode());
}

// The CPU time a process has used, in ms; -1 when it cannot be read.
int64_t processCpuMs(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t afterName = text.rfind(')');
    if (afterName == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(afterName + 2));
    std::string field;
    int64_t utime = 0;
    int64_t stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) {
            utime = std::stoll(field);
        } else if (index == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    return (utime + stime) * 1000 / ::sysconf(_SC_CLK_TCK);
}

int openDescriptorsOf(qint64 pid) {
    std::error_code error;
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        ++count;
    }
    return count;
}

// A node process with few descriptors, offered more idle connections than it
// has descriptors, from many addresses.
TEST(AcceptDescriptorLimitTest, ANodeWithFewDescriptorsNeverRunsOutAndAnswersANewPeerLater) {
    constexpr rlim_t kDescriptors = 200;
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    ASSERT_GE(own.rlim_cur, 4 * kDescriptors);
    // The node inherits the lowered limit; this process gets its own back.
    rlimit lowered = own;
    lowered.rlim_cur = kDescriptors;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const int port = tornel::test::freePort();
    tornel::test::NodeProcess node(
        {"--name", "Few", "--port", QString::number(port), "--set", "nodeID=FEW-DESCRIPTORS"});
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &own), 0);
    ASSERT_TRUE(node.started());
    ASSERT_EQ(node.readyID(), "FEW-DESCRIPTORS");
    const int64_t bound = platform::acceptLimitsFor(kDescriptors).total;
    const int64_t perAddress = platform::acceptLimitsFor(kDescriptors).perAddress;
    const int baseDescriptors = openDescriptorsOf(node.pid());

    // The strangers come a few at a time (more at once would overflow the
    // system's queue, which drops connections the node never sees), until
    // the node has taken all it may; then more than the node has descriptors.
    constexpr int kSlack = 4;  // a descriptor of the node's own may come or go
    const auto held = [&] { return openDescriptorsOf(node.pid()); };
    IdleConnections idle;
    for (int host = 2; idle.size() < static_cast<size_t>(kDescriptors + 20); ++host) {
        openIdle(idle, "127.0.0." + std::to_string(host), port, static_cast<int>(perAddress));
        if (idle.size() <= static_cast<size_t>(bound)) {
            const int taken = static_cast<int>(idle.size());
            ASSERT_TRUE(
                waitUntil([&] { return held() >= baseDescriptors + taken - kSlack; }, Generous))
                << "the node holds " << held() << " descriptors, " << baseDescriptors
                << " at first";
        }
    }

    // At its bound: descriptors to spare, and next to no CPU spent waiting.
    const int64_t cpuBefore = processCpuMs(node.pid());
    const int64_t wallBefore = realMs();
    letEventsRun(2000);
    const int64_t cpuUsed = processCpuMs(node.pid()) - cpuBefore;
    const int64_t wall = realMs() - wallBefore;
    EXPECT_LT(cpuUsed, wall / 5 + 50) << "cpu " << cpuUsed << " ms in " << wall << " ms";
    EXPECT_LE(held(), baseDescriptors + bound + kSlack);
    EXPECT_LT(held(), static_cast<int>(kDescriptors) - 32);

    // Once the strangers go, a new peer is taken and answered.
    idle.clear();
    RawPeer newcomer("NEWCOMER");
    ASSERT_TRUE(newcomer.connect(port, Generous));
    newcomer.send(newcomer.packet("PING", "FEW-DESCRIPTORS", {{"ReqID", "LATER"}}));
    EXPECT_TRUE(waitUntil([&] { return newcomer.answer("PONG", "LATER") != nullptr; }, Generous));
}

}  // namespace
}  // namespace qel::test
