/*
 * Drives SocketControl over loopback TCP through its whole life: listening, connection requests
 * accepted or left alone, data both ways, large writes and reused buffers, closes from either
 * side, failed connects and refused arguments. Each test starts from the fixture's listener, the
 * element that accepts its requests, and a client, each reporting to its own SocketRecorder. Calls
 * wrapped in an InsideOperation mark a span during which the control's own call is running, and
 * TearDown expects no recorder to have seen an event raised in such a span, so events must come
 * later, from the event loop that waitUntil and letEventsRun drive.
 */
#include "platform/event_loop.h"
#include "platform/runtime_error.h"
#include "platform/socket_control.h"
#include "support/socket_recorder.h"
#include "support/wait.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using platform::SocketControl;
using platform::SocketState;
using tornel::test::InsideOperation;
using tornel::test::letEventsRun;
using tornel::test::patternBytes;
using tornel::test::SocketRecorder;
using tornel::test::waitUntil;
namespace sockerr = platform::sockerr;

namespace {

// A listener, the element that accepts its requests, and a client.
class TcpSocketTest : public ::testing::Test {
  protected:
    SocketRecorder listenerEvents;
    SocketRecorder serverEvents;
    SocketRecorder clientEvents;
    // Each control holds a pointer to the recorder declared above it; members are built in
    // declaration order and destroyed in reverse, so every recorder exists for the whole life of
    // its control.
    SocketControl listener{&listenerEvents};
    SocketControl server{&serverEvents};
    SocketControl client{&clientEvents};

    void TearDown() override {
        EXPECT_FALSE(listenerEvents.raisedInsideOperation);
        EXPECT_FALSE(serverEvents.raisedInsideOperation);
        EXPECT_FALSE(clientEvents.raisedInsideOperation);
    }

    // Local port 0 lets the system pick a free port; localPort() after listen() returns the one it
    // picked, which the tests pass on to connect.
    int listenOnFreePort() {
        listener.setLocalPort(0);
        listener.listen();
        EXPECT_EQ(listener.state(), SocketState::Listening);
        return listener.localPort();
    }

    // The handler keeps element by reference and accepts every later request into it, replacing
    // any earlier handler, so element must stay alive while requests can still arrive.
    void acceptRequestsOn(SocketControl& element) {
        listenerEvents.onRequest = [&element](SocketControl&, int64_t requestId) {
            InsideOperation inside;
            element.accept(requestId);
        };
    }

    // Inside an operation, so the Connect event must come later from the event loop, never from
    // within connect() itself.
    void connectClient(int port) {
        InsideOperation inside;
        client.connect("127.0.0.1", port);
    }

    // The accepting handler is set before the client connects, because the request can be
    // delivered during the wait below.
    void connectPair() {
        acceptRequestsOn(server);
        connectClient(listenOnFreePort());
        ASSERT_TRUE(waitUntil([&] {
            return client.state() == SocketState::Connected &&
                   server.state() == SocketState::Connected;
        }));
    }
};

// Accepting inside the request handler leaves the server Connected at once and it never gets a
// Connect event (checked at the end), while the client gets exactly one.
TEST_F(TcpSocketTest, ConnectsAndAcceptsThroughConnectionRequest) {
    std::string requesterIp;
    listenerEvents.onRequest = [&](SocketControl& requested, int64_t requestId) {
        requesterIp = requested.remoteHostIP();
        {
            InsideOperation inside;
            server.accept(requestId);
        }
        EXPECT_EQ(server.state(), SocketState::Connected);  // at once, no Connect event
    };
    const int port = listenOnFreePort();
    connectClient(port);
    EXPECT_EQ(client.state(), SocketState::Connecting);
    ASSERT_TRUE(waitUntil([&] { return client.state() == SocketState::Connected; }));

    EXPECT_EQ(requesterIp, "127.0.0.1");
    EXPECT_EQ(client.remoteHostIP(), "127.0.0.1");
    EXPECT_EQ(client.remotePort(), port);
    EXPECT_EQ(server.remoteHostIP(), "127.0.0.1");
    // The two ends of one connection: the server's remote port is the client's local port.
    EXPECT_EQ(server.remotePort(), client.localPort());
    EXPECT_EQ(clientEvents.log, std::vector<std::string>{"Connect"});

    client.sendData("ping");
    server.sendData("pong");
    ASSERT_TRUE(
        waitUntil([&] { return serverEvents.data == "ping" && clientEvents.data == "pong"; }));
    EXPECT_EQ(serverEvents.count("Connect"), 0);
    EXPECT_EQ(listener.state(), SocketState::Listening);
}

// With no request handler set, the request is left unanswered: the client sees one Close and ends
// PeerClosed, while the listener keeps listening.
TEST_F(TcpSocketTest, RequestNotAcceptedIsSeenClosedByThePeer) {
    connectClient(listenOnFreePort());
    ASSERT_TRUE(waitUntil([&] { return clientEvents.count("Close") == 1; }));
    EXPECT_EQ(listenerEvents.log, std::vector<std::string>{"Request"});
    EXPECT_EQ(client.state(), SocketState::PeerClosed);
    EXPECT_EQ(listener.state(), SocketState::Listening);
}

// Inside the request's handler: the peer writes and goes before the accept.
void peerWritesAndGoes(SocketControl& peer) {
    // An ASSERT in a void function only returns from it on failure; the wait lets events run
    // inside the request handler until the client side completes its connect.
    ASSERT_TRUE(waitUntil([&] { return peer.state() == SocketState::Connected; }))
        << int(peer.state());
    peer.sendData("hello");
    peer.close();
    // Gives the bytes and the close time to reach the not yet accepted socket, so the accept that
    // follows finds both already waiting.
    letEventsRun(200);
}

// What arrived before the accept is reported after it, data first and then the close, never the
// other way round.
TEST_F(TcpSocketTest, AcceptDeliversWhatArrivedBeforeItAndAnEarlyPeerClose) {
    listenerEvents.onRequest = [&](SocketControl&, int64_t requestId) {
        peerWritesAndGoes(client);
        InsideOperation inside;
        server.accept(requestId);
    };
    connectClient(listenOnFreePort());

    ASSERT_TRUE(waitUntil([&] { return serverEvents.count("Close") == 1; }));
    EXPECT_EQ(serverEvents.log, (std::vector<std::string>{"Data", "Close"}));
    EXPECT_EQ(serverEvents.data, "hello");
    EXPECT_EQ(server.state(), SocketState::PeerClosed);
}

// When "first" arrives, its handler sends 256 KiB and waits inside itself; arrivals delivered
// during that wait run the handler again at depth 1, which only marks nestedArrival. The awaited
// size 5 + later.size() counts the 5 bytes of "first".
TEST_F(TcpSocketTest, WaitingDataArrivalHandlerReceivesLaterBytesNested) {
    connectPair();
    const std::string later = patternBytes(256 * 1024, 1);
    const std::string expected = "first" + later + "last";
    int depth = 0;
    bool nestedArrival = false;
    serverEvents.afterData = [&](SocketControl&) {
        if (depth > 0) {
            nestedArrival = true;
            return;
        }
        // Only the arrival that makes the data exactly "first" starts the nested send; later
        // arrivals at depth 0 return here.
        if (serverEvents.data != "first") {
            return;
        }
        ++depth;
        client.sendData(later);
        EXPECT_TRUE(waitUntil([&] { return serverEvents.data.size() == 5 + later.size(); }));
        --depth;
    };
    client.sendData("first");
    ASSERT_TRUE(waitUntil([&] { return serverEvents.data.size() == 5 + later.size(); }));
    client.sendData("last");
    ASSERT_TRUE(waitUntil([&] { return serverEvents.data.size() == expected.size(); }));
    EXPECT_TRUE(nestedArrival);
    // One comparison of the whole text catches a lost, repeated or reordered byte.
    EXPECT_TRUE(serverEvents.data == expected);  // every byte once, in order
}

// The server's 200 KiB are handed over and it closes at once; its own state is Closed at that
// moment, yet the client still gets every byte and only then one Close.
TEST_F(TcpSocketTest, BytesSentJustBeforeThePeerClosesArriveBeforeItsClose) {
    connectPair();
    const std::string lastWords = patternBytes(200 * 1024, 2);
    server.sendData(lastWords);
    server.close();
    EXPECT_EQ(server.state(), SocketState::Closed);

    ASSERT_TRUE(waitUntil([&] { return clientEvents.count("Close") == 1; }));
    EXPECT_TRUE(clientEvents.data == lastWords);
    EXPECT_EQ(clientEvents.log.back(), "Close");
    EXPECT_EQ(client.state(), SocketState::PeerClosed);
    letEventsRun(50);
    EXPECT_EQ(client.state(), SocketState::PeerClosed);  // until we close too
    // A control whose peer closed refuses to send with a RuntimeError.
    EXPECT_THROW(client.sendData("too late"), platform::RuntimeError);
    client.close();
    EXPECT_EQ(client.state(), SocketState::Closed);
}

// A 1 MiB write inside an operation reports progress and completion only later; the progress
// totals the whole size, ends with 0 remaining and brings exactly one Complete even after further
// events run.
TEST_F(TcpSocketTest, LargeWriteReportsProgressTotalsAndOneCompletion) {
    connectPair();
    const std::string megabyte = patternBytes(1024 * 1024, 3);
    {
        InsideOperation inside;
        client.sendData(megabyte);
    }
    ASSERT_TRUE(waitUntil([&] {
        return clientEvents.count("Complete") == 1 && serverEvents.data.size() == megabyte.size();
    }));
    letEventsRun(50);
    EXPECT_EQ(clientEvents.count("Complete"), 1);
    EXPECT_EQ(clientEvents.progressTotal, static_cast<int64_t>(megabyte.size()));
    EXPECT_EQ(clientEvents.lastRemaining, 0);
    EXPECT_EQ(clientEvents.log.back(), "Complete");
    EXPECT_TRUE(serverEvents.data == megabyte);

    {
        InsideOperation inside;
        // An empty send still brings a Complete, but not from within the call: the count is 1
        // right after it and reaches 2 only through the event loop.
        client.sendData("");
    }
    EXPECT_EQ(clientEvents.count("Complete"), 1);
    ASSERT_TRUE(waitUntil([&] { return clientEvents.count("Complete") == 2; }));
}

// Bytes the system has not taken yet stay queued as they were given, though
// the caller reuses its buffers at once: for a header and body written
// together as for one text, from the side that connected (which writes
// straight to the system) and from the accepting side (which Qt buffers).
TEST_F(TcpSocketTest, ReusedBuffersDoNotChangeBytesAlreadyQueued) {
    connectPair();
    // Both directions in turn, since the connecting side writes straight to the system and the
    // accepting side goes through Qt's buffer.
    for (const bool fromClient : {true, false}) {
        SocketControl& writer = fromClient ? client : server;
        SocketRecorder& writerEvents = fromClient ? clientEvents : serverEvents;
        SocketRecorder& readerEvents = fromClient ? serverEvents : clientEvents;
        // Earlier rounds' bytes, progress and completions are cleared or remembered so the checks
        // below count this round only.
        readerEvents.data.clear();
        writerEvents.progressTotal = 0;
        const int completesBefore = writerEvents.count("Complete");
        // Far more than the socket buffers take at once.
        std::string header = "HEAD 1\r\n\r\n";
        std::string body = patternBytes(8 * 1024 * 1024, 5);
        std::string expected = header + body;
        {
            InsideOperation inside;
            writer.sendData(header, body);
            // "HEAD 1\r\n\r\n" becomes "HEAD 2\r\n\r\n" by replacing the character at index 5.
            header.replace(5, 1, "2");
            std::fill(body.begin(), body.end(), 'x');  // the same buffers, reused
            expected += header + body;
            writer.sendData(header, body);
            // The body is then replaced by a 64 KiB pattern, sent alone, and overwritten with 'y';
            // the reader must still receive the pattern.
            body = patternBytes(64 * 1024, 9);
            expected += body;
            writer.sendData(body);
            std::fill(body.begin(), body.end(), 'y');
        }
        ASSERT_TRUE(waitUntil([&] {
            // At least, not exactly, so extra bytes end the wait and fail the comparison below
            // instead of waiting out the timeout.
            return readerEvents.data.size() >= expected.size() &&
                   writerEvents.count("Complete") >= completesBefore + 1;
        })) << fromClient;
        EXPECT_TRUE(readerEvents.data == expected) << fromClient;
        EXPECT_EQ(writerEvents.progressTotal, static_cast<int64_t>(expected.size()));
        EXPECT_EQ(writerEvents.log.back(), "Complete");
    }
}

// Arrivals taken through one buffer of the reader's: every byte arrives in
// order, and the control fills the buffers it is handed back instead of
// allocating one per arrival.
TEST_F(TcpSocketTest, TakenDataTradesBuffersWithTheReader) {
    // Instead of recording each arrival itself, Taker pulls the bytes into its one buffer with
    // takeData and notes the largest capacity that buffer ever had.
    struct Taker : SocketRecorder {
        std::string buffer;
        size_t largestCapacity = 0;
        void onDataArrival(SocketControl& control, int64_t) override {
            control.takeData(buffer);
            largestCapacity = std::max(largestCapacity, buffer.capacity());
            data += buffer;
            log.push_back("Data");
        }
    };
    Taker taker;
    // Set before connectPair so the accepted server reports to taker from the start; the recorder
    // is put back at the end because taker is destroyed when the test returns.
    server.setEvents(&taker);
    connectPair();
    taker.buffer.reserve(64 * 1024);
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        const std::string bytes = patternBytes(1000, i);
        expected += bytes;
        client.sendData(bytes);
        // Waiting after each send keeps every 1000 bytes a separate arrival, which is what lets
        // the test expect 40 Data entries.
        ASSERT_TRUE(waitUntil([&] { return taker.data.size() == expected.size(); })) << i;
    }
    EXPECT_TRUE(taker.data == expected);
    EXPECT_EQ(taker.log.size(), 40U);
    // Later arrivals came in the buffer the reader handed over first.
    EXPECT_GE(taker.largestCapacity, 64U * 1024);
    server.setEvents(&serverEvents);
}

// A reader that has handled an arrival takes what came meanwhile at once,
// without another pass of the event loop: on the stream it opened, not while
// its reading is paused, and never on a stream a listener accepted (Qt reads
// those itself). Nothing arrives twice.
TEST_F(TcpSocketTest, AReaderTakesWhatCameWhileItHandledAnArrivalAtOnce) {
    connectPair();
    const std::string first = patternBytes(5000, 1);
    const std::string second = patternBytes(7000, 2);
    int64_t readOn = -1;
    int64_t readOnPaused = -1;
    clientEvents.afterData = [&](SocketControl& control) {
        // readOn stays -1 until the first arrival is handled, so arrivals after it return at once.
        if (readOn >= 0) {
            return;  // the first arrival only
        }
        server.sendData(second);  // on loopback, in the reader's system buffer at once
        control.setReadPaused(true);
        // While reading is paused, readWaiting takes nothing: readOnPaused must be 0.
        readOnPaused = control.readWaiting();
        control.setReadPaused(false);  // reads what waits, as its own arrival
        // Appends what the resumed reading took, so the recorded data keeps the order in which
        // bytes came.
        clientEvents.data += control.getData();
        server.sendData(second);
        // The system may hand the bytes over a moment later: waited for
        // without letting events run, so that none can take them.
        readOn = 0;
        // At most 5000 tries, sleeping 1 ms only when nothing was taken, so roughly five seconds
        // at most, until the 7000 bytes of the second send are counted.
        for (int tries = 0; readOn < static_cast<int64_t>(second.size()) && tries < 5000; ++tries) {
            const int64_t taken = control.readWaiting();
            readOn += taken;
            if (taken == 0) {
                platform::sleepMs(1);
            }
        }
        clientEvents.data += control.getData();
    };
    {
        InsideOperation inside;
        server.sendData(first);
    }
    ASSERT_TRUE(waitUntil([&] { return readOn >= 0; }));
    EXPECT_EQ(readOnPaused, 0);
    EXPECT_GE(readOn, static_cast<int64_t>(second.size()));
    ASSERT_TRUE(
        waitUntil([&] { return clientEvents.data.size() >= first.size() + 2 * second.size(); }));
    // first once and second twice, in order: no byte was taken both by readWaiting and by a later
    // event.
    EXPECT_TRUE(clientEvents.data == first + second + second);

    {
        InsideOperation inside;
        client.sendData(first);
    }
    ASSERT_TRUE(waitUntil([&] { return serverEvents.data == first; }));
    client.sendData(second);
    EXPECT_EQ(server.readWaiting(), 0);  // accepted: its bytes come by its events
    ASSERT_TRUE(waitUntil([&] { return serverEvents.data == first + second; }));
    letEventsRun(50);
    EXPECT_TRUE(clientEvents.data == first + second + second);
    EXPECT_TRUE(serverEvents.data == first + second);
}

// Closing drops unread bytes and any events still queued for the old connection, and the same
// client control can then connect again, this time to a new element accepted through the same
// listener.
TEST_F(TcpSocketTest, CloseIsImmediateDropsStaleEventsAndTheElementConnectsAgain) {
    connectPair();
    server.sendData("unread");
    ASSERT_TRUE(
        waitUntil([&] { return client.bytesReceived() > 0 || !clientEvents.data.empty(); }));
    clientEvents.log.clear();
    {
        InsideOperation inside;
        client.close();
    }
    EXPECT_EQ(client.state(), SocketState::Closed);
    // The unread bytes counted before the close are gone with it.
    EXPECT_EQ(client.bytesReceived(), 0);
    server.sendData("more");
    letEventsRun(100);
    EXPECT_TRUE(clientEvents.log.empty());

    SocketRecorder againEvents;
    SocketControl again(&againEvents);
    acceptRequestsOn(again);
    connectClient(listener.localPort());
    ASSERT_TRUE(waitUntil([&] { return client.state() == SocketState::Connected; }));
    EXPECT_EQ(clientEvents.log, std::vector<std::string>{"Connect"});
    client.sendData("fresh");
    ASSERT_TRUE(waitUntil([&] { return againEvents.data == "fresh"; }));
}

// Closing right after the accept inside the request handler drops the data and the close the peer
// had already sent: the server reports nothing at all.
TEST_F(TcpSocketTest, CloseRightAfterAcceptDropsTheQueuedArrivalAndClose) {
    listenerEvents.onRequest = [&](SocketControl&, int64_t requestId) {
        peerWritesAndGoes(client);
        server.accept(requestId);
        server.close();
        EXPECT_EQ(server.state(), SocketState::Closed);
    };
    connectClient(listenOnFreePort());
    ASSERT_TRUE(waitUntil([&] { return listenerEvents.count("Request") == 1; }));
    letEventsRun(100);
    EXPECT_TRUE(serverEvents.log.empty());
}

// A port just listened on and then closed has nothing behind it, so a connect to it fails; each
// host must give its own error number and the matching text from socketErrorText.
TEST_F(TcpSocketTest, FailedConnectEndsInErrorStateWithAnErrorEvent) {
    const int closedPort = listenOnFreePort();
    listener.close();
    struct Case {
        std::string host;
        int number;
    };
    for (const Case& attempt :
         {Case{"127.0.0.1", sockerr::ConnectionRefused}, Case{"::1", sockerr::HostNotFound}}) {
        SCOPED_TRACE(attempt.host);
        clientEvents.log.clear();
        // The first attempt leaves the client in Error; close resets it before the next connect.
        client.close();
        {
            InsideOperation inside;
            client.connect(attempt.host, closedPort);
        }
        EXPECT_NE(client.state(), SocketState::Error);  // only when the failure is delivered
        ASSERT_TRUE(waitUntil([&] { return client.state() == SocketState::Error; }));
        EXPECT_EQ(clientEvents.log,
                  std::vector<std::string>{"Error " + std::to_string(attempt.number)});
        EXPECT_EQ(clientEvents.errorText, platform::socketErrorText(attempt.number));
    }
}

// Each of these calls must throw InvalidPort and change nothing: the state stays Closed and the
// local port stays 0.
TEST_F(TcpSocketTest, PortsOutsideTheRangeAreRefused) {
    const std::vector<std::function<void()>> outOfRange = {
        [&] { client.setLocalPort(-1); },         [&] { client.setLocalPort(65536); },
        [&] { client.setRemotePort(70000); },     [&] { client.connect("127.0.0.1", 65536); },
        [&] { client.connect("127.0.0.1", -1); },
    };
    for (const auto& attempt : outOfRange) {
        try {
            attempt();
            ADD_FAILURE() << "accepted a port outside 0-65535";
        } catch (const platform::RuntimeError& error) {
            EXPECT_EQ(error.number(), sockerr::InvalidPort);
        }
        EXPECT_EQ(client.state(), SocketState::Closed);
    }
    EXPECT_EQ(client.localPort(), 0);
}

TEST_F(TcpSocketTest, ListenOnAPortInUseFailsWithAddressInUse) {
    const int port = listenOnFreePort();
    // A control built without a recorder reports no events; it is only used to see listen() throw.
    SocketControl second;
    second.setLocalPort(port);
    try {
        second.listen();
        ADD_FAILURE() << "a second listener on one port";
    } catch (const platform::RuntimeError& error) {
        EXPECT_EQ(error.number(), sockerr::AddressInUse);
        EXPECT_EQ(error.description(), "Address in use");
    }
    EXPECT_EQ(second.state(), SocketState::Closed);
}

TEST_F(TcpSocketTest, OperationsOutOfStateAreRefused) {
    // Returns the error number a throwing call carried, or 0 when the call did not throw, so each
    // line below can compare one number.
    auto numberOf = [](const std::function<void()>& operation) {
        try {
            operation();
        } catch (const platform::RuntimeError& error) {
            return error.number();
        }
        return 0;
    };
    EXPECT_EQ(numberOf([&] { client.sendData("x"); }), sockerr::WrongState);
    // Accepting a request number no listener gave is refused as an invalid argument, not as a
    // wrong state.
    EXPECT_EQ(numberOf([&] { client.accept(123456789); }), sockerr::InvalidArgument);
    listenOnFreePort();
    EXPECT_EQ(numberOf([&] { listener.listen(); }), sockerr::WrongState);
    EXPECT_EQ(numberOf([&] { listener.connect("127.0.0.1", 1); }), sockerr::WrongState);
}

// A process bound to one address connects from it: a plain listener on
// 127.0.0.1 reads the address each connection comes from. An address that
// is not on this machine fails the connect with an error event.
TEST_F(TcpSocketTest, OutgoingConnectionsComeFromTheBindAddress) {
    // Saved so it can be put back right after each connect; the connection still comes from the
    // address set before connect, so it is read when connect is called.
    const std::string previous = platform::bindAddress();
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress("127.0.0.1"), 0));
    for (const char* bound : {"127.0.0.2", "127.0.0.3"}) {
        SCOPED_TRACE(bound);
        platform::setBindAddress(bound);
        client.close();
        connectClient(plain.serverPort());
        platform::setBindAddress(previous);
        ASSERT_TRUE(waitUntil([&] { return plain.hasPendingConnections(); }));
        // nextPendingConnection hands over the socket; unique_ptr deletes it at the end of each
        // loop pass.
        const std::unique_ptr<QTcpSocket> accepted(plain.nextPendingConnection());
        EXPECT_EQ(accepted->peerAddress().toString().toStdString(), bound);
        ASSERT_TRUE(waitUntil([&] { return client.state() == SocketState::Connected; }));
        EXPECT_EQ(client.remoteHostIP(), "127.0.0.1");
    }

    // Per the test's premise, an address not on this machine: binding to it must fail the connect
    // with AddressNotAvailable and no connection reaches the plain listener.
    platform::setBindAddress("192.0.2.1");
    clientEvents.log.clear();
    client.close();
    connectClient(plain.serverPort());
    platform::setBindAddress(previous);
    ASSERT_TRUE(waitUntil([&] { return client.state() == SocketState::Error; }));
    EXPECT_EQ(clientEvents.log,
              std::vector<std::string>{"Error " + std::to_string(sockerr::AddressNotAvailable)});
    EXPECT_FALSE(plain.hasPendingConnections());
}

}  // namespace
