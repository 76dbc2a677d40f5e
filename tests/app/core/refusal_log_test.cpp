// What a stranger's input is refused for at the node's bounds reaches the
// program's "Log.txt", each kind under its name, a few lines a minute of
// each however often it comes.
#include "platform/refusal_log.h"

#include "app_fixture.h"
#include "platform/accept_limits.h"
#include "qellib/qel.h"
#include "support/raw_peer.h"
#include "support/wait.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tornel {
namespace {

using platform::Refusal;
using test::RawPeer;
using test::waitUntil;

// A share whose recursive listing passes what an asker takes: files deep in
// a chain of folders with long names, each entry some 3.3 KB long.
void makeDeepShare(const std::string& share) {
    std::string folder = share;
    for (int depth = 0; depth < 12; ++depth) {
        folder += "/" + std::string(250, static_cast<char>('a' + depth));
        std::filesystem::create_directory(folder);
    }
    for (int i = 0; i < 6000; ++i) {
        std::string name = std::to_string(i) + " ";
        name.resize(250, 'f');
        const int fd = ::open((folder + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
}

class RefusalsInLog : public test::AppFixture {
  protected:
    RefusalsInLog() {
        std::filesystem::create_directory(file("share"));
        makeDeepShare(file("share"));
        startSharingNode(2000);
        EXPECT_TRUE(peer.connect(static_cast<int>(state.Port)));
    }
    ~RefusalsInLog() override {
        platform::setAcceptLimits(std::nullopt);
        state.qelSession->shutDown();
    }

    // The lines of "Log.txt" of one kind of refusal.
    int linesOf(Refusal kind) const {
        const std::string start = "[" + std::string(platform::refusalName(kind)) + "] Error";
        const std::string text = logText();
        int lines = 0;
        for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
            lines += at == 0 || text[at - 1] == '\n' ? 1 : 0;
        }
        return lines;
    }

    // Whether the node has handled what the peer sent so far.
    bool pinged(const std::string& reqID) {
        peer.send(peer.packet("PING", state.NodeGUID, {{"ReqID", reqID}}));
        return waitUntil([&] { return peer.answer("PONG", reqID) != nullptr; }, 20000);
    }

    RawPeer peer;
};

TEST_F(RefusalsInLog, EachKindIsWrittenAndAFloodStaysWithinItsLinesAMinute) {
    // Bodies beyond what a PING may hold, twenty of them.
    for (int i = 0; i < 20; ++i) {
        peer.send(peer.packet("PING", state.NodeGUID, {{"ReqID", "BIG"}}, std::string(20000, 'b')));
    }
    // A user list of more accounts than the store keeps.
    std::string list = "<Settings>";
    for (int i = 0; i < 10001; ++i) {
        list += "\r\n  <u" + std::to_string(i) + ">\r\n    <Password>p</Password>\r\n  </u" +
                std::to_string(i) + ">";
    }
    peer.send(peer.packet("USERLIST", state.NodeGUID, {}, list + "\r\n</Settings>"));
    // Recursive listings of the whole share, beyond what an asker takes.
    const std::string recursive = test::settingsBody("Common", {{"SearchSubDirs", "True"}});
    for (int i = 0; i < 2; ++i) {
        peer.send(peer.packet("GETCONTENTS", state.NodeGUID, {{"ReqID", "L" + std::to_string(i)}},
                              recursive, "\\"));
    }
    ASSERT_TRUE(pinged("AFTER-PACKETS"));
    ASSERT_TRUE(waitUntil([&] { return linesOf(Refusal::ListingRefused) == 2; }, 60000));

    // Discovery records of one sender naming ever new addresses.
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress("127.0.0.9"), 0));
    for (int i = 0; i < 10; ++i) {
        const std::string records =
            "DISCOVER 127.0.0.9:" + std::to_string(2 * i + 1000) +
            " QEL/2.1\r\n\r\nDISCOVER 127.0.0.9:" + std::to_string(2 * i + 1001) +
            " QEL/2.1\r\n\r\n";
        stranger.writeDatagram(records.data(), static_cast<qint64>(records.size()),
                               QHostAddress::LocalHost, static_cast<quint16>(state.Port + 1));
    }
    ASSERT_TRUE(waitUntil([&] { return linesOf(Refusal::DiscoveryRefused) > 0; }));

    // Headers that pass the longest a header may be, on connections of their own.
    for (int i = 0; i < 5; ++i) {
        QTcpSocket socket;
        socket.connectToHost("127.0.0.1", static_cast<quint16>(state.Port));
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        const std::string header = "PING  QEL/2.1\r\nX: " + std::string(2 * 1024 * 1024, 'h');
        socket.write(header.data(), static_cast<qint64>(header.size()));
        ASSERT_TRUE(waitUntil([&] { return socket.state() != QAbstractSocket::ConnectedState; }));
    }

    // Connections from an address that holds its share of the accept limits.
    platform::setAcceptLimits(platform::AcceptLimits{64, 1});
    for (int i = 0; i < 5; ++i) {
        QTcpSocket socket;
        socket.connectToHost("127.0.0.1", static_cast<quint16>(state.Port));
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    }
    ASSERT_TRUE(pinged("AFTER-CONNECTIONS"));

    for (const Refusal kind :
         {Refusal::BodySkipped, Refusal::HeaderCut, Refusal::ConnectionRefused,
          Refusal::UserListCut, Refusal::ListingRefused, Refusal::DiscoveryRefused}) {
        SCOPED_TRACE(std::string(platform::refusalName(kind)));
        EXPECT_GE(linesOf(kind), 1);
        EXPECT_LE(linesOf(kind), platform::RefusalLinesPerMinute);
    }
    // The floods wrote their few lines and no more.
    EXPECT_EQ(linesOf(Refusal::BodySkipped), platform::RefusalLinesPerMinute);
    EXPECT_EQ(linesOf(Refusal::HeaderCut), platform::RefusalLinesPerMinute);
    EXPECT_EQ(linesOf(Refusal::ConnectionRefused), platform::RefusalLinesPerMinute);
    EXPECT_NE(logText().find("[Body skipped] Error: Packet dropped: a PING body of"),
              std::string::npos);
}

}  // namespace
}  // namespace tornel
