// The connections that the users search opens to the nodes discovery finds:
// a few a search and a few a minute, whatever the datagrams name, and none
// kept up.
#include "core/network/discovery_connections.h"
#include "app_fixture.h"
#include "core/network/connections.h"
#include "qellib/qel.h"
#include "support/node_process.h"
#include "support/raw_peer.h"
#include "support/wait.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tornel {
namespace {

using test::RawPeer;
using test::waitUntil;

std::vector<std::string> addresses(int first, int count) {
    std::vector<std::string> found{""};
    for (int i = first; i < first + count; ++i) {
        found.push_back("127.0.0.1:" + std::to_string(40000 + i));
    }
    return found;
}

TEST(DiscoveryConnectionsTest, OpensAFewASearchAndAFewAMinuteNeverTheSameTwiceInAMinute) {
    DiscoveryConnections connections;
    const auto none = [](const std::string&) { return false; };
    const std::vector<std::string> found = addresses(0, 40);
    const size_t perSearch = DiscoveryConnections::kMaxPerSearch;

    const std::vector<std::string> first = connections.toOpen(found, 1000, none);
    ASSERT_EQ(first.size(), perSearch);
    EXPECT_EQ(first.front(), found[1]);
    EXPECT_EQ(first.back(), found[perSearch]);

    // The next search goes on with the addresses not opened yet.
    const std::vector<std::string> second = connections.toOpen(found, 2000, none);
    ASSERT_EQ(second.size(), perSearch);
    EXPECT_EQ(second.front(), found[perSearch + 1]);
    EXPECT_TRUE(connections.toOpen(found, 3000, none).empty());  // the minute's are spent

    // A minute after the first search its places, and its addresses, are
    // free again; those of the second are not yet.
    const std::vector<std::string> later =
        connections.toOpen(found, 1000 + DiscoveryConnections::kMinuteMs, none);
    EXPECT_EQ(later, first);
    const std::vector<std::string> third =
        connections.toOpen(found, 1999 + DiscoveryConnections::kMinuteMs, none);
    EXPECT_TRUE(third.empty());
}

TEST(DiscoveryConnectionsTest, LeavesOutEmptyEntriesAndTheUsersServers) {
    DiscoveryConnections connections;
    const std::vector<std::string> found{"", "", "127.0.0.1:1", "127.0.0.1:2", "127.0.0.1:3"};
    const std::vector<std::string> opened = connections.toOpen(
        found, 1000, [](const std::string& address) { return address == "127.0.0.1:2"; });
    EXPECT_EQ(opened, (std::vector<std::string>{"127.0.0.1:1", "127.0.0.1:3"}));
}

// The program's node searching for users while DISCOVER datagrams name 1 100
// addresses: the first 40 are listeners of the test on 127.0.0.1, the others
// addresses where nothing listens.
class DiscoveryFloodTest : public test::AppFixture {
  protected:
    static constexpr int kListeners = 40;
    static constexpr int kNamed = 1100;

    DiscoveryFloodTest() {
        std::filesystem::create_directory(file("share"));
        for (int i = 0; i < kListeners; ++i) {
            auto server = std::make_unique<QTcpServer>();
            EXPECT_TRUE(server->listen(QHostAddress::LocalHost, 0));
            QObject::connect(server.get(), &QTcpServer::newConnection, [this, s = server.get()] {
                while (QTcpSocket* socket = s->nextPendingConnection()) {
                    accepted.push_back(socket);
                }
            });
            named.push_back("127.0.0.1:" + std::to_string(server->serverPort()));
            servers.push_back(std::move(server));
        }
        // Nothing can listen on these: the port is the first listener's,
        // bound to 127.0.0.1 alone.
        const std::string port = std::to_string(servers.front()->serverPort());
        for (int i = 0; static_cast<int>(named.size()) < kNamed; ++i) {
            named.push_back("127.3." + std::to_string(i / 250) + "." +
                            std::to_string(i % 250 + 1) + ":" + port);
        }
        startSharingNode(2000);
        EXPECT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
    }
    ~DiscoveryFloodTest() override { state.qelSession->shutDown(); }

    // A users search's connecting step while the datagrams arrive, a hundred
    // at a pass so that none is lost to a full receive buffer.
    void searchDuringFlood() {
        size_t next = 0;
        QTimer flood;
        QObject::connect(&flood, &QTimer::timeout, [&] {
            for (size_t end = std::min(next + 100, named.size()); next < end; ++next) {
                const std::string record = "DISCOVER " + named[next] + " QEL/2.1\r\n\r\n";
                udp.writeDatagram(record.data(), static_cast<qint64>(record.size()),
                                  QHostAddress::LocalHost,
                                  static_cast<quint16>(state.Port + 1));
            }
            if (next == named.size()) {
                flood.stop();
            }
        });
        flood.start(2);
        connectLocal(state);
        EXPECT_EQ(next, named.size()) << "the search ended before the flood";
    }

    std::vector<std::unique_ptr<QTcpServer>> servers;
    std::vector<QTcpSocket*> accepted;  // owned by their servers
    std::vector<std::string> named;
    QUdpSocket udp;
};

// One sender names two addresses a minute: the flood opens the first two
// listeners it names, and later searches within the minute open nothing more.
TEST_F(DiscoveryFloodTest, DatagramsNamingAThousandAddressesOpenOnlyAFew) {
    RawPeer peer;
    ASSERT_TRUE(peer.connect(static_cast<int>(state.Port)));
    searchDuringFlood();
    constexpr size_t perSender = 2;
    ASSERT_TRUE(waitUntil([&] { return accepted.size() == perSender; }));

    const int64_t sentAt = platform::tickCount();
    peer.send(peer.packet("PING", state.NodeGUID, {{"ReqID", "P1"}}));
    ASSERT_TRUE(waitUntil([&] { return peer.answer("PONG", "P1") != nullptr; }, 10000));
    EXPECT_LT(peer.answer("PONG", "P1")->arrivedAt - sentAt, 1000);

    searchDuringFlood();
    searchDuringFlood();
    // Connections to the listeners would be accepted by now: the program
    // answers a ping only after what it did before.
    peer.send(peer.packet("PING", state.NodeGUID, {{"ReqID", "P2"}}));
    ASSERT_TRUE(waitUntil([&] { return peer.answer("PONG", "P2") != nullptr; }, 10000));
    test::letEventsRun(200);
    EXPECT_EQ(accepted.size(), perSender);
    EXPECT_LE(state.connections.count(), perSender + 1);  // and the peer's
}

// A real node on 127.0.0.2 searches the program's address every 50 ms, while
// a stranger on 127.0.0.3 sends datagrams of 24 records naming new ports of
// its own more often still, so that its records are always heard first: a
// search of the program still connects to the real node.
class StrangerDiscoveryTest : public test::AppFixture {
  protected:
    StrangerDiscoveryTest() {
        std::filesystem::create_directory(file("share"));
        // A search listens for half the Timeout: long enough that a loaded
        // machine still hears the real node within it.
        startSharingNode(10000);
        const QString port = QString::number(state.Port);
        const QString udpPort = QString::number(state.Port + 1);
        node = std::make_unique<test::NodeProcess>(
            QStringList{"--bind", "127.0.0.2", "--port", port, "--udp", udpPort});
        EXPECT_TRUE(node->started());
        EXPECT_FALSE(node->readyID().empty());
        EXPECT_TRUE(stranger.bind(QHostAddress("127.0.0.3"), 0));
    }
    ~StrangerDiscoveryTest() override { state.qelSession->shutDown(); }

    void flood() {
        std::string records;
        for (int i = 0; i < 24; ++i) {
            records += "DISCOVER 127.0.0.3:" + std::to_string(1024 + nextPort++ % 60000) +
                       " QEL/2.1\r\n\r\n";
        }
        stranger.writeDatagram(records.data(), static_cast<qint64>(records.size()),
                               QHostAddress::LocalHost, static_cast<quint16>(state.Port + 1));
    }

    std::unique_ptr<test::NodeProcess> node;
    QUdpSocket stranger;
    int nextPort = 0;
};

TEST_F(StrangerDiscoveryTest, AStrangersFloodLeavesTheRealNodeFound) {
    QTimer strangerTimer;
    QObject::connect(&strangerTimer, &QTimer::timeout, [&] { flood(); });
    QTimer nodeTimer;
    QObject::connect(&nodeTimer, &QTimer::timeout, [&] { node->command("discover 40 127.0.0.1"); });
    flood();
    strangerTimer.start(10);
    nodeTimer.start(50);
    connectLocal(state);
    // The real node is connected to within the search's answers.
    EXPECT_TRUE(node->lineStartingWith("connectionEstab \"127.0.0.1\"", 20000).has_value());
}

// Eight strangers on 127.0.0.3 to 127.0.0.10 each name two listening ports
// of their own every 50 ms, always ahead of a real node on 127.0.0.2 that
// searches the program's address as often: two users searches of the
// program connect to every one of the nine senders.
class ManySendersDiscoveryTest : public test::AppFixture {
  protected:
    static constexpr int kStrangers = 8;

    ManySendersDiscoveryTest() {
        std::filesystem::create_directory(file("share"));
        startSharingNode(10000);  // a search listens for 5 s
        node = std::make_unique<test::NodeProcess>(
            QStringList{"--bind", "127.0.0.2", "--port", QString::number(state.Port), "--udp",
                        QString::number(state.Port + 1)});
        EXPECT_TRUE(node->started());
        EXPECT_FALSE(node->readyID().empty());
        for (int i = 0; i < kStrangers; ++i) {
            Stranger& stranger = strangers.emplace_back();
            const QHostAddress own(QString::fromStdString("127.0.0." + std::to_string(i + 3)));
            for (QTcpServer& server : stranger.servers) {
                EXPECT_TRUE(server.listen(own, 0));
                QObject::connect(&server, &QTcpServer::newConnection, [&stranger, &server] {
                    while (QTcpSocket* socket = server.nextPendingConnection()) {
                        stranger.accepted.push_back(socket);
                    }
                });
                stranger.records += "DISCOVER " + own.toString().toStdString() + ":" +
                                    std::to_string(server.serverPort()) + " QEL/2.1\r\n\r\n";
            }
            EXPECT_TRUE(stranger.udp.bind(own, 0));
        }
    }
    ~ManySendersDiscoveryTest() override { state.qelSession->shutDown(); }

    void nameAll() {
        for (Stranger& stranger : strangers) {
            stranger.udp.writeDatagram(stranger.records.data(),
                                       static_cast<qint64>(stranger.records.size()),
                                       QHostAddress::LocalHost,
                                       static_cast<quint16>(state.Port + 1));
        }
    }

    struct Stranger {
        QTcpServer servers[2];
        QUdpSocket udp;
        std::string records;
        std::vector<QTcpSocket*> accepted;  // owned by their servers
    };
    std::unique_ptr<test::NodeProcess> node;
    std::deque<Stranger> strangers;
};

TEST_F(ManySendersDiscoveryTest, EverySenderGetsAConnectionBeforeAnyGetsASecond) {
    QTimer strangerTimer;
    QObject::connect(&strangerTimer, &QTimer::timeout, [&] { nameAll(); });
    QTimer nodeTimer;
    QObject::connect(&nodeTimer, &QTimer::timeout, [&] { node->command("discover 40 127.0.0.1"); });
    nameAll();
    strangerTimer.start(50);
    nodeTimer.start(50);
    connectLocal(state);
    connectLocal(state);
    EXPECT_TRUE(node->lineStartingWith("connectionEstab \"127.0.0.1\"", 20000).has_value());
    for (const Stranger& stranger : strangers) {
        EXPECT_TRUE(waitUntil([&] { return !stranger.accepted.empty(); }, 20000))
            << stranger.records;
        EXPECT_LE(stranger.accepted.size(), 2U);
    }
}

}  // namespace
}  // namespace tornel
