#include "transfer_fixture.h"

#include "connection.h"
#include "dispatch_table.h"
#include "error_log.h"
#include "fields.h"
#include "identifiers.h"
#include "lookups.h"
#include "route_table.h"
#include "stream_framing.h"
#include "transfer_limits.h"

#include "platform/socket_control.h"
#include "support/process_resources.h"
#include "support/raw_peer.h"
#include "support/socket_recorder.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <map>
#include <set>

#include <string>
#include <vector>

// Transfers that meet a fault between nodes still end: completed, re-routed
// or cancelled with both sides told.
namespace qel::test {
namespace {

using tornel::test::openFiles;
using tornel::test::waitUntil;

constexpr int64_t Generous = 20000;  // ms

// A peer written from the wire format: it connects, sends what the test
// writes and keeps everything that arrives, and answers nothing.
class RawPeer {
  public:
    explicit RawPeer(std::string id) : id(std::move(id)) {}

    bool connectTo(int port) {
        control.connect("127.0.0.1", port);
        return waitUntil([&] { return control.state() == platform::SocketState::Connected; },
                         Generous);
    }

    // One packet from this peer: the fields given, then its own (a new ID
    // unless the fields give one).
    void send(const std::string& method, const std::string& resource,
              const std::vector<std::pair<std::string, std::string>>& fields) {
        std::string text = method + " " + resource + " QEL/2.1\r\n";
        for (const auto& [name, value] : fields) {
            text += name + ": " + value + "\r\n";
        }
        const bool idGiven = std::any_of(fields.begin(), fields.end(),
                                         [](const auto& field) { return field.first == "ID"; });
        text += "Source: " + id + "\r\nTTL: 5\r\nHops: 0\r\n";
        text += idGiven ? "\r\n" : "ID: " + newID() + "\r\n\r\n";
        control.sendData(text);
    }

    // The packets that have arrived since the last call, in order.
    std::vector<clsPacket> takeArrived() {
        framer.append(std::exchange(recorder.data, std::string()));
        std::vector<clsPacket> packets;
        for (clsPacket packet; framer.next(packet) == PacketFramer::Cut::Packet;) {
            packets.push_back(std::move(packet));
            packet = clsPacket();
        }
        return packets;
    }

    std::string id;
    tornel::test::SocketRecorder recorder;
    platform::SocketControl control{&recorder};

  private:
    PacketFramer framer;
};

class TransferFaultTest : public TransferTest {
  protected:
    static bool debugWindowShown() {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
            return window->isVisible() && window->windowTitle() == "QEL - Debug Output";
        });
    }

    // The cancels a receiver heard for `reqID`: status 3, no data, no range.
    static int cancelsOf(const Peer& peer, const std::string& reqID) {
        int cancels = 0;
        for (const ReceivedFile& file : peer.events->of(reqID)) {
            if (file.status == FS_Canceled) {
                EXPECT_EQ(file.data, "");
                EXPECT_EQ(file.range, "");
                ++cancels;
            }
        }
        return cancels;
    }

    // A node serving the share one KiB a chunk, paced by route-file
    // confirmations or by the drain of its connection.
    Peer chunkServer(const std::string& name, bool routeFiles) {
        return addPeer(name, {{"filePacket", "1"}, {"routeFiles", routeFiles ? "True" : "False"}},
                       true);
    }

    // A - C - B and a direct A - B link, each end knowing the way round
    // through C (learnt from a flooded question).
    struct Triangle {
        Peer a;
        Peer relay;
        Peer b;
        std::string direct;  // B's connection to A
    };
    Triangle triangle(Peer a, const std::string& name) {
        Peer relay = addPeer("C" + name);
        Peer b = addPeer("B" + name);
        link(*relay.node, *a.node);
        link(*b.node, *relay.node);
        const std::string direct = link(*b.node, *a.node);
        b.api().getNodeInfo("BROADCAST", false);
        a.api().getNodeInfo("BROADCAST", false);
        return {std::move(a), std::move(relay), std::move(b), direct};
    }

    // Drops the direct link of `t`, from A's side or from B's.
    static void dropDirectLink(const Triangle& t, bool bySender) {
        if (bySender) {
            const std::shared_ptr<clsSocket> toB = getDirectSocket(*t.a->session(), t.b.id());
            ASSERT_TRUE(toB);
            EXPECT_TRUE(t.a.api().disconnectByID(toB->connectionID));
        } else {
            EXPECT_TRUE(t.b.api().disconnectByID(t.direct));
        }
    }

    // The receiver got `bytes` whole under `reqID` (written to the file
    // `copy`) and heard no cancel; the server's record completed.
    void expectArrivedWhole(const Peer& receiver, const Peer& server, const std::string& reqID,
                            const std::string& bytes, const std::string& copy) {
        ASSERT_NO_FATAL_FAILURE(TransferTest::expectArrivedWhole(receiver, reqID, bytes, copy));
        EXPECT_TRUE(
            waitUntil([&] { return upload(server, reqID)->Status == FS_Complete; }, Generous));
    }

    // The serving node has let the transfer go: no sender, the file closed,
    // its record cancelled.
    bool letGo(const Peer& server, const std::string& receiver, const std::string& reqID,
               const std::string& path) {
        const std::shared_ptr<cXFile> record = upload(server, reqID);
        return !liveSender(*server->session(), receiver, reqID) && openFiles(path) == 0 && record &&
               record->Status == FS_Canceled;
    }
};

TEST_F(TransferFaultTest, AConnectionClosedMidTransferEndsItOnBothSides) {
    enum class Closer { ReceiverDisconnects, SenderDisconnects, ReceiverShutsDown };
    struct Case {
        const char* what;
        bool routeFiles;
        Closer closer;
    };
    const Case cases[] = {
        {"receiver disconnects, drain pacing", false, Closer::ReceiverDisconnects},
        {"receiver disconnects, confirmed", true, Closer::ReceiverDisconnects},
        {"sender disconnects, drain pacing", false, Closer::SenderDisconnects},
        {"sender disconnects, confirmed", true, Closer::SenderDisconnects},
        {"receiver shuts down, drain pacing", false, Closer::ReceiverShutsDown},
        {"receiver shuts down, confirmed", true, Closer::ReceiverShutsDown},
    };
    sharedFile("slow.bin", 8 << 20);
    const std::string path = shared("slow.bin");
    int tag = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::to_string(++tag);
        const Peer a = chunkServer("A" + name, c.routeFiles);
        const Peer b = addPeer("B" + name);
        link(*b.node, *a.node);
        const std::string reqID = b.api().requestFile("\\slow.bin", a.id());
        ASSERT_TRUE(waitUntil([&] { return !b.events->of(reqID).empty(); }, Generous));
        switch (c.closer) {
            case Closer::ReceiverDisconnects:
                b.api().disconnectAll();
                break;
            case Closer::SenderDisconnects:
                a.api().disconnectAll();
                break;
            case Closer::ReceiverShutsDown:
                b.api().shutDown();
                break;
        }
        EXPECT_TRUE(waitUntil([&] { return letGo(a, b.id(), reqID, path); }, Generous));
        EXPECT_TRUE(a->session()->fileSends.empty());
        if (c.closer != Closer::ReceiverShutsDown) {
            // The receiver hears once that its sender is gone, and nothing after.
            EXPECT_TRUE(waitUntil([&] { return cancelsOf(b, reqID) == 1; }, Generous));
            EXPECT_EQ(b.events->of(reqID).back().status, FS_Canceled);
            EXPECT_TRUE(b->session()->runningRequests.empty());
        }
    }
}

// The ways a direct link drops mid-transfer: whichever side drops it, with
// the transfer paced by the connection's writes or by confirmations.
struct LinkDrop {
    const char* what;
    bool routeFiles;
    bool droppedBySender;
};
constexpr LinkDrop LinkDrops[] = {
    {"drain pacing, dropped by the receiver", false, false},
    {"drain pacing, dropped by the sender", false, true},
    {"confirmed, dropped by the receiver", true, false},
    {"confirmed, dropped by the sender", true, true},
};

// A - C - B and A - B: when the direct link drops mid-transfer, the sender
// goes on through C from its first unconfirmed byte.
TEST_F(TransferFaultTest, ATransferWhoseLinkDropsGoesOnByAnotherRoute) {
    const std::string bytes = sharedFile("far.bin", 2 << 20);
    int tag = 0;
    for (const LinkDrop& c : LinkDrops) {
        SCOPED_TRACE(c.what);
        const std::string name = std::to_string(++tag);
        const Triangle t = triangle(chunkServer("A" + name, c.routeFiles), name);
        const Peer& a = t.a;
        const Peer& b = t.b;

        const std::string reqID = b.api().requestFile("\\far.bin", a.id());
        ASSERT_TRUE(waitUntil([&] { return !b.events->of(reqID).empty(); }, Generous));
        ASSERT_NO_FATAL_FAILURE(dropDirectLink(t, c.droppedBySender));
        ASSERT_NO_FATAL_FAILURE(expectArrivedWhole(b, a, reqID, bytes, "far" + name));
        EXPECT_EQ(openFiles(shared("far.bin")), 0);
    }
}

// A - C - B and A - B, B downloading from A. B goes (its node shut down,
// every connection of it closed at once): A's upload ends cancelled, its
// file closed, within a few Timeouts, although the route through C that A
// learned before still names B. C lost B too, and B never answers by it.
TEST_F(TransferFaultTest, AnUploadToAReceiverThatWentEndsAlthoughAnOldRouteNamesIt) {
    constexpr int64_t Timeout = 1000;  // ms: cancelled by the wait for confirmations after 8
    sharedFile("gone.bin", 8 << 20);
    const std::string path = shared("gone.bin");
    for (const bool routeFiles : {false, true}) {
        SCOPED_TRACE(routeFiles ? "confirmed" : "drain pacing");
        const std::string name = routeFiles ? "G1" : "G0";
        Peer server = addPeer("A" + name,
                              {{"filePacket", "1"},
                               {"routeFiles", routeFiles ? "True" : "False"},
                               {"Timeout", std::to_string(Timeout)}},
                              true);
        const Triangle t = triangle(std::move(server), name);
        const Peer& a = t.a;
        const Peer& b = t.b;

        const std::string reqID = b.api().requestFile("\\gone.bin", a.id());
        ASSERT_TRUE(waitUntil([&] { return !b.events->of(reqID).empty(); }, Generous));
        ASSERT_TRUE(findRoute(*a->session(), b.id()));
        b.api().shutDown();
        EXPECT_TRUE(waitUntil([&] { return letGo(a, b.id(), reqID, path); }, 5 * Timeout));
        EXPECT_TRUE(waitUntil([&] { return letGo(a, b.id(), reqID, path); }, Generous));
    }
}

// With route-file confirmation the sender keeps a window of chunks
// unconfirmed. When the direct link drops while many of them are on it, the
// transfer goes on through C from the first unconfirmed byte and the receiver
// ends with every byte, in place.
TEST_F(TransferFaultTest, ALinkLostWithChunksUnconfirmedResendsFromTheFirstOfThem) {
    const std::string bytes = sharedFile("window.bin", 8 << 20);
    constexpr int64_t Chunk = 1024;
    for (const bool droppedBySender : {true, false}) {
        SCOPED_TRACE(droppedBySender ? "dropped by the sender" : "dropped by the receiver");
        const std::string name = droppedBySender ? "S" : "R";
        const Triangle t = triangle(chunkServer("A" + name, true), name);
        const Peer& a = t.a;
        const Peer& b = t.b;

        const std::string reqID = b.api().requestFile("\\window.bin", a.id());
        const auto sender = [&] { return liveSender(*a->session(), b.id(), reqID); };
        // Many chunks under way at once, well before the last one.
        ASSERT_TRUE(waitUntil(
            [&] {
                const std::shared_ptr<clsFileSend> send = sender();
                return send && send->completedProgress - send->confirmedProgress >= 16 * Chunk &&
                       send->completedProgress < send->stopReadingAt / 2;
            },
            Generous));
        ASSERT_NO_FATAL_FAILURE(dropDirectLink(t, droppedBySender));
        ASSERT_NO_FATAL_FAILURE(expectArrivedWhole(b, a, reqID, bytes, "window" + name));
        EXPECT_EQ(openFiles(shared("window.bin")), 0);
    }
}

// A receiver that never confirms (route-file confirmation) holds nothing for
// long: each GET gets its FILE, or its cancel once the place is taken, and
// every sender that waited too long is cancelled with its file closed. A
// thousand such GETs leave the node's open files and memory where they were.
TEST_F(TransferFaultTest, GetsNeverConfirmedPinNoFilesOrMemory) {
    const Peer a = addPeer("A", {{"routeFiles", "True"}}, true);
    sharedFile("big.bin", 4 << 20);
    const std::string path = shared("big.bin");
    RawPeer silent("SILENT");
    ASSERT_TRUE(silent.connectTo(a->port));
    ASSERT_TRUE(waitUntil([&] { return a->session()->connected; }, Generous));
    // Whatever a first transfer and the first log line make once is made.
    debugPrint("before the requests");
    const Peer b = addPeer("B");
    link(*b.node, *a.node);
    const std::string bytes = sharedFile("small.bin", 5000);
    EXPECT_TRUE(writeAtRanges(fetch(b, a, "\\small.bin"), folder.file("small")) == bytes);
    const int filesBefore = openFiles();
    const int64_t memoryBefore = tornel::test::residentBytes();

    constexpr int Gets = 1000;
    std::set<std::string> asked;
    for (int i = 0; i < Gets; ++i) {
        const std::string reqID = "REQ" + std::to_string(i);
        asked.insert(reqID);
        silent.send("GET", "\\big.bin", {{"ReqID", reqID}, {"Destination", a.id()}});
    }
    // Every request ends with a cancel: refused at once past the bound on
    // live senders, or once the wait for its confirmation ran out.
    std::map<std::string, int> cancels;
    const auto allCancelled = [&] {
        for (const clsPacket& packet : silent.takeArrived()) {
            if (packet.Method == "FILE" && getText(packet, "FileStatus") == "3") {
                ++cancels[getText(packet, "ReqID")];
            }
        }
        return cancels.size() == asked.size();
    };
    ASSERT_TRUE(waitUntil(allCancelled, Generous));
    for (const auto& [reqID, count] : cancels) {
        EXPECT_TRUE(asked.contains(reqID)) << reqID;
        EXPECT_EQ(count, 1) << reqID;
    }
    EXPECT_TRUE(waitUntil([&] { return a->session()->fileSends.empty(); }, Generous));
    EXPECT_EQ(openFiles(path), 0);
    // Every descriptor of the process counts here, and a closed socket may
    // still be flushing in the background for a moment.
    EXPECT_TRUE(waitUntil([&] { return openFiles() <= filesBefore; }, Generous))
        << openFiles() << " open, " << filesBefore << " before";
    EXPECT_LT(tornel::test::residentBytes() - memoryBefore, int64_t{64} << 20);
    EXPECT_LE(a.api().getUploads().size(), transfer_limits::MaxUploadsPerPeer + 1);
    for (const std::shared_ptr<cXFile>& record : a.api().getUploads()) {
        if (record && record->nodeID == silent.id) {
            EXPECT_EQ(record->Status, FS_Canceled) << record->reqID;
        }
    }
    // The node still serves: a real receiver gets a file whole.
    EXPECT_TRUE(writeAtRanges(fetch(b, a, "\\small.bin"), folder.file("again")) == bytes);
}

// Upload records stay within their bound per receiving node: the oldest
// finished ones give way.
TEST_F(TransferFaultTest, UploadRecordsAreBoundedOldestFinishedFirst) {
    const Peer a = addPeer("A", {}, true);
    const Peer b = addPeer("B");
    link(*b.node, *a.node);
    sharedFile("tiny.bin", 10);
    std::vector<std::string> served;
    const size_t fetches = transfer_limits::MaxUploadsPerPeer + 40;
    for (size_t i = 0; i < fetches; ++i) {
        const std::string reqID = b.api().requestFile("\\tiny.bin", a.id());
        ASSERT_TRUE(waitUntil([&] { return b.events->ended(reqID); }, Generous));
        ASSERT_EQ(b.events->of(reqID).back().status, FS_Complete);
        served.push_back(reqID);
    }
    ASSERT_TRUE(
        waitUntil([&] { return upload(a, served.back())->Status == FS_Complete; }, Generous));
    EXPECT_EQ(a.api().getUploads().size(), transfer_limits::MaxUploadsPerPeer + 1);
    EXPECT_EQ(upload(a, served[39]), nullptr);
    EXPECT_NE(upload(a, served[40]), nullptr);
    EXPECT_TRUE(b->session()->runningRequests.empty());
}

// A GET from another node under the request ID of a running transfer is
// refused to its asker alone, and a cancel the serving application addresses
// to another node under that ID stops nothing: the transfer arrives whole.
TEST_F(TransferFaultTest, AReusedRequestIDLeavesTheRunningTransferWhole) {
    enum class Intrusion { GetFromAnotherNode, CancelAddressedToAnotherNode };
    const Intrusion intrusions[] = {Intrusion::GetFromAnotherNode,
                                    Intrusion::CancelAddressedToAnotherNode};
    const std::string bytes = sharedFile("victim.bin", 2 << 20);
    sharedFile("other.bin", 10);
    int tag = 0;
    for (const Intrusion intrusion : intrusions) {
        SCOPED_TRACE(tag);
        const std::string name = std::to_string(++tag);
        const Peer a = addPeer("A" + name, {{"filePacket", "1"}}, true);
        const Peer b = addPeer("B" + name);
        const Peer c = addPeer("C" + name);
        link(*b.node, *a.node);
        link(*c.node, *a.node);
        const std::string reqID = b.api().requestFile("\\victim.bin", a.id());
        ASSERT_TRUE(waitUntil([&] { return !b.events->of(reqID).empty(); }, Generous));
        if (intrusion == Intrusion::GetFromAnotherNode) {
            clsPacket get;
            get.Method = "GET";
            get.Resource = "\\other.bin";
            AddField(get, "ReqID", reqID);
            AddField(get, "Destination", a.id());
            sendFrom(*c.node, get);
            ASSERT_TRUE(waitUntil([&] { return c.events->ended(reqID); }, Generous));
            ASSERT_EQ(c.events->of(reqID).size(), 1U);
            EXPECT_EQ(c.events->of(reqID)[0].status, FS_Canceled);
            // The refusal is traced in debug mode only, which is off.
            EXPECT_FALSE(debugWindowShown());
        } else {
            a.api().sendFile(c.id(), reqID, "", FS_Canceled);
        }
        ASSERT_NO_FATAL_FAILURE(expectArrivedWhole(b, a, reqID, bytes, "victim" + name));
        EXPECT_EQ(upload(a, reqID)->nodeID, b.id());
        EXPECT_EQ(upload(a, reqID)->Resource, "\\victim.bin");
    }
}

// A node that saw a chunk go by sends a FILECONFIRM with the confirmation's
// ID, and the sender takes it in before the receiver's own: only the
// receiver's counts, and the transfer ends with every chunk confirmed.
TEST_F(TransferFaultTest, AConfirmationSentFirstByAThirdNodeDoesNotStallTheTransfer) {
    const Peer a = addPeer("A", {{"routeFiles", "True"}, {"filePacket", "1"}}, true);
    const Peer b = addPeer("B");
    const Peer c = addPeer("C");
    link(*b.node, *a.node);
    link(*c.node, *a.node);
    const std::string bytes = sharedFile("paced.bin", 8 * 1024);
    DispatchTable& methods = library().methodHandlers;
    const MethodHandler confirmed = *methods.find("FILECONFIRM");
    int forged = 0;
    bool completeBeforeTheLast = false;
    methods.add("FILECONFIRM", [&](clsPacket& pkt, const std::shared_ptr<clsSocket>& sock,
                                   const std::string& source) {
        if (source == b.id()) {
            // C's copy of the receiver's confirmation arrives first.
            clsPacket forgery = pkt;
            confirmed(forgery, sock, c.id());
            ++forged;
            const std::shared_ptr<cXFile> record = upload(a, getText(pkt, "ReqID"));
            completeBeforeTheLast = completeBeforeTheLast || record->Status == FS_Complete;
        }
        confirmed(pkt, sock, source);
    });
    const std::string reqID = b.api().requestFile("\\paced.bin", a.id());
    ASSERT_TRUE(waitUntil([&] { return b.events->ended(reqID); }, Generous));
    const std::vector<ReceivedFile> chunks = b.events->of(reqID);
    EXPECT_EQ(chunks.back().status, FS_Complete);
    EXPECT_EQ(chunks.size(), 8U);
    EXPECT_TRUE(writeAtRanges(chunks, folder.file("paced")) == bytes);
    // The last confirmation, the receiver's own, ends the sender.
    EXPECT_TRUE(waitUntil([&] { return upload(a, reqID)->Status == FS_Complete; }, Generous));
    EXPECT_EQ(forged, 8);
    EXPECT_FALSE(completeBeforeTheLast);
    methods.add("FILECONFIRM", confirmed);
}

// A - C - B and A - B: the direct link drops when B holds half of the file.
// A asks B where it stands (by way of C) and goes on after the last byte B
// holds, so that what A sends again is no more than what was under way when
// the link dropped, whether B's confirmations paced the transfer or the
// connection's writes did.
TEST_F(TransferFaultTest, AResumedTransferSendsAgainNoMoreThanWasUnderWay) {
    constexpr int64_t Size = 24 << 20;
    const std::string bytes = sharedFile("resumed.bin", Size);
    int tag = 0;
    for (const LinkDrop& c : LinkDrops) {
        SCOPED_TRACE(c.what);
        const std::string name = "R" + std::to_string(++tag);
        Peer server = addPeer(
            "A" + name, {{"filePacket", "16"}, {"routeFiles", c.routeFiles ? "True" : "False"}},
            true);
        const Triangle t = triangle(std::move(server), name);
        const Peer& a = t.a;
        const Peer& b = t.b;

        const std::string reqID = b.api().requestFile("\\resumed.bin", a.id());
        std::shared_ptr<clsFileSend> sender;
        ASSERT_TRUE(waitUntil(
            [&] { return (sender = liveSender(*a->session(), b.id(), reqID)) != nullptr; },
            Generous));
        ASSERT_TRUE(waitUntil([&] { return bytesReceived(b, reqID) >= Size / 2; }, Generous));
        ASSERT_NO_FATAL_FAILURE(dropDirectLink(t, c.droppedBySender));
        ASSERT_NO_FATAL_FAILURE(expectArrivedWhole(b, a, reqID, bytes, "resumed" + name));
        EXPECT_LE(sender->handedBytes() - Size, transfer_limits::MaxWindowBytes)
            << sender->handedBytes();
    }
}

// B goes mid-transfer and comes back as a new node under the same ID, which
// no longer follows the transfer. A, which keeps another neighbour, asks it
// where it stands once it is back: B's answer names nothing it holds, and B
// refuses the chunks that follow, once. A stops, having sent B no more than
// one window since.
TEST_F(TransferFaultTest, AReceiverStartedAgainStopsItsSenderWithinAWindow) {
    constexpr int64_t Size = 24 << 20;
    sharedFile("again.bin", Size);
    const std::string path = shared("again.bin");
    for (const bool routeFiles : {false, true}) {
        SCOPED_TRACE(routeFiles ? "confirmed" : "drain pacing");
        const std::string name = routeFiles ? "S1" : "S0";
        const Peer a = addPeer("A" + name,
                               {{"filePacket", "16"},
                                {"Timeout", "10000"},
                                {"routeFiles", routeFiles ? "True" : "False"}},
                               true);
        const Peer c = addPeer("C" + name);
        link(*c.node, *a.node);
        const Peer b = addPeer("B" + name);
        link(*b.node, *a.node);
        const std::string reqID = b.api().requestFile("\\again.bin", a.id());
        std::shared_ptr<clsFileSend> sender;
        ASSERT_TRUE(waitUntil(
            [&] { return (sender = liveSender(*a->session(), b.id(), reqID)) != nullptr; },
            Generous));
        ASSERT_TRUE(waitUntil([&] { return bytesReceived(b, reqID) >= Size / 4; }, Generous));
        const std::string bID = b.id();
        b.api().shutDown();
        ASSERT_TRUE(waitUntil(
            [&] { return sender->state() != clsFileSend::State::Sending; }, Generous));
        const int64_t handedBefore = sender->handedBytes();

        int refusals = 0;
        DispatchTable& methods = library().methodHandlers;
        const MethodHandler file = *methods.find("FILE");
        methods.add("FILE", [&](clsPacket& pkt, const std::shared_ptr<clsSocket>& sock,
                                const std::string& source) {
            refusals += currentSession() == a->session() && source == bID &&
                                getText(pkt, "FileStatus") == "3"
                            ? 1
                            : 0;
            file(pkt, sock, source);
        });
        TestNode& again = addNode("B" + name + "again", {{"nodeID", bID}});
        again.id = bID;
        auto events = std::make_shared<TransferEvents>();
        events->expects = [](const std::string&) { return false; };
        again.events = events;
        again.session()->owner = events;
        link(again, *a.node);
        EXPECT_TRUE(waitUntil([&] { return letGo(a, bID, reqID, path); }, Generous));
        EXPECT_LE(sender->handedBytes() - handedBefore, transfer_limits::MaxWindowBytes);
        EXPECT_TRUE(waitUntil([&] { return refusals >= 1; }, Generous));
        a.api().sendMessage("after", bID);  // arrives after anything sent before it
        EXPECT_TRUE(waitUntil([&] { return !events->messages.empty(); }, Generous));
        EXPECT_EQ(refusals, 1);
        methods.add("FILE", file);
    }
}

// A receiver told of chunks of a transfer it does not follow answers their
// sender once per transfer with a FILE of status 3, confirms none of them and
// never answers a cancel.
TEST_F(TransferFaultTest, ChunksOfATransferNotFollowedAreRefusedOnce) {
    const Peer receiver = addPeer("RECEIVER");
    receiver.events->expects = [](const std::string&) { return false; };
    tornel::test::RawPeer stranger("STRANGER");
    ASSERT_TRUE(stranger.connect(receiver->port));
    const auto chunk = [&](const std::string& reqID, int index, const std::string& status) {
        const std::string first = std::to_string(index * 10);
        stranger.send(stranger.packet("FILE", receiver.id(),
                                      {{"ReqID", reqID},
                                       {"FileStatus", status},
                                       {"Metadata", ""},
                                       {"Flags", "RF"},
                                       {"Content-Range", first + "-" +
                                                             std::to_string(index * 10 + 9) +
                                                             "/1000"}},
                                      std::string(10, 'x')));
    };
    for (int i = 0; i < 20; ++i) {
        chunk("STRAY", i, "1");
        chunk("OTHER", i, i == 19 ? "2" : "1");
        chunk("CANCELLED", i, "3");
    }
    stranger.send(stranger.packet("PING", receiver.id(), {{"ReqID", "AFTER"}}));
    ASSERT_TRUE(waitUntil([&] { return stranger.answer("PONG", "AFTER") != nullptr; }, Generous));
    std::map<std::string, int> refusals;
    for (const tornel::test::WirePacket& packet : stranger.received) {
        EXPECT_NE(packet.method, "FILECONFIRM");
        if (packet.method == "FILE") {
            EXPECT_EQ(packet.field("FileStatus"), "3");
            EXPECT_EQ(packet.field("Destination"), "STRANGER");
            ++refusals[packet.field("ReqID")];
        }
    }
    EXPECT_EQ(refusals, (std::map<std::string, int>{{"OTHER", 1}, {"STRAY", 1}}));
    EXPECT_TRUE(receiver.events->received.empty());
}

// Chunks that arrive together are confirmed once each, in their order, and
// a packet answered after them leaves after their confirmations.
TEST_F(TransferFaultTest, ChunksArrivingTogetherAreEachConfirmedInOrder) {
    const Peer receiver = addPeer("RECEIVER");
    receiver.events->expects = [](const std::string& reqID) { return reqID == "FOLLOWED"; };
    tornel::test::RawPeer sender("SENDER");
    ASSERT_TRUE(sender.connect(receiver->port));
    constexpr int Chunks = 40;
    std::string burst;
    std::vector<std::string> chunkIDs;
    for (int i = 0; i < Chunks; ++i) {
        chunkIDs.push_back("CHUNK-" + std::to_string(i));
        burst += sender.packet("FILE", receiver.id(),
                               {{"ID", chunkIDs.back()},
                                {"ReqID", "FOLLOWED"},
                                {"FileStatus", i + 1 == Chunks ? "2" : "1"},
                                {"Metadata", ""},
                                {"Flags", "RF"},
                                {"Content-Range", std::to_string(i * 100) + "-" +
                                                      std::to_string(i * 100 + 99) + "/" +
                                                      std::to_string(Chunks * 100)}},
                               std::string(100, static_cast<char>('a' + i % 26)));
    }
    burst += sender.packet("PING", receiver.id(), {{"ReqID", "AFTER"}});
    sender.send(burst);
    ASSERT_TRUE(waitUntil([&] { return sender.answer("PONG", "AFTER") != nullptr; }, Generous));
    std::vector<std::string> confirmed;
    bool pongSeen = false;
    for (const tornel::test::WirePacket& packet : sender.received) {
        if (packet.method == "FILECONFIRM") {
            EXPECT_FALSE(pongSeen) << packet.field("ID");
            EXPECT_EQ(packet.field("ReqID"), "FOLLOWED");
            EXPECT_EQ(packet.field("Destination"), "SENDER");
            confirmed.push_back(packet.field("ID"));
        }
        pongSeen = pongSeen || packet.method == "PONG";
    }
    std::vector<std::string> expected;
    for (const std::string& id : chunkIDs) {
        expected.push_back(id + "RF");
    }
    EXPECT_EQ(confirmed, expected);
    EXPECT_EQ(receiver.events->received.size(), static_cast<size_t>(Chunks));
}

// A receiver whose application stops taking the blocks of a transfer (its
// download was stopped, and the cancel never reached the sender) tells the
// sender once, and the sender stops, its file closed and its record
// cancelled.
TEST_F(TransferFaultTest, ASenderStopsWhenItsReceiverNoLongerFollowsTheTransfer) {
    sharedFile("dropped.bin", 8 << 20);
    const std::string path = shared("dropped.bin");
    for (const bool routeFiles : {false, true}) {
        SCOPED_TRACE(routeFiles ? "confirmed" : "drain pacing");
        const std::string name = routeFiles ? "N1" : "N0";
        const Peer a = chunkServer("A" + name, routeFiles);
        const Peer b = addPeer("B" + name);
        link(*b.node, *a.node);
        bool following = true;
        b.events->expects = [&](const std::string&) { return following; };
        b.events->onReceived = [&](const ReceivedFile&) { following = false; };
        const std::string reqID = b.api().requestFile("\\dropped.bin", a.id());
        EXPECT_TRUE(waitUntil([&] { return letGo(a, b.id(), reqID, path); }, Generous));
        EXPECT_EQ(b.events->of(reqID).size(), 1U);
        EXPECT_TRUE(a->session()->fileSends.empty());
    }
}

// An upload to a receiver whose only connection closed ends within the
// Timeout: no other connection could carry the receiver's answer.
TEST_F(TransferFaultTest, AnUploadWhoseReceiversOnlyLinkClosedSettlesWithinTheTimeout) {
    constexpr int64_t Timeout = 10000;  // ms, the program's
    sharedFile("alone.bin", 8 << 20);
    const std::string path = shared("alone.bin");
    for (const bool routeFiles : {false, true}) {
        SCOPED_TRACE(routeFiles ? "confirmed" : "drain pacing");
        const std::string name = routeFiles ? "L1" : "L0";
        const Peer a = addPeer("A" + name,
                               {{"filePacket", "1"},
                                {"Timeout", std::to_string(Timeout)},
                                {"routeFiles", routeFiles ? "True" : "False"}},
                               true);
        const Peer b = addPeer("B" + name);
        link(*b.node, *a.node);
        const std::string reqID = b.api().requestFile("\\alone.bin", a.id());
        ASSERT_TRUE(waitUntil([&] { return !b.events->of(reqID).empty(); }, Generous));
        b.api().disconnectAll();
        EXPECT_TRUE(waitUntil([&] { return letGo(a, b.id(), reqID, path); }, Timeout));
    }
}

// A sends a file through a relay to a receiver that is not its neighbour.
// The transfer is paced by the receiver's confirmations alone: the relay's
// queue towards the receiver stays within what travels unconfirmed, far
// below the bound that would close the receiver's connection, the relay
// reads A on (nothing of A's waits behind the file), and a file far larger
// than that bound arrives whole.
TEST_F(TransferFaultTest, ATransferThroughARelayIsPacedByItsReceiversConfirmations) {
    OutgoingBounds& bounds = library().outgoingBounds;
    bounds.maxQueuedBytes = 2 << 20;
    const Peer a = addPeer("A", {}, true);
    const Peer relay = addPeer("B");
    link(*relay.node, *a.node);
    const std::string bytes = sharedFile("large.bin", 32 << 20);
    RawPeer receiver("RECEIVER");
    ASSERT_TRUE(receiver.connectTo(relay->port));
    const auto toReceiver = [&] { return getDirectSocket(*relay->session(), "RECEIVER"); };
    const auto fromA = [&] { return getDirectSocket(*relay->session(), a.id()); };

    receiver.send("GET", "\\large.bin",
                  {{"ReqID", "LARGE"}, {"Destination", a.id()}, {"Route", "RECEIVER"}});
    int64_t mostQueued = 0;
    bool aWaited = false;
    int unflagged = 0;
    std::vector<ReceivedFile> chunks;
    const auto arrived = [&] {
        if (const std::shared_ptr<clsSocket> out = toReceiver()) {
            mostQueued = std::max(mostQueued, out->queuedBytes());
        }
        if (const std::shared_ptr<clsSocket> in = fromA()) {
            aWaited = aWaited || in->waitingForRoom();
        }
        for (clsPacket& packet : receiver.takeArrived()) {
            if (packet.Method != "FILE" || getText(packet, "ReqID") != "LARGE") {
                continue;
            }
            if (getText(packet, "Flags").find("RF") == std::string::npos) {
                ++unflagged;
            }
            receiver.send("FILECONFIRM", "",
                          {{"ReqID", "LARGE"},
                           {"Destination", a.id()},
                           {"ID", getText(packet, "ID") + "RF"}});
            const std::string range = getText(packet, "Content-Range");
            chunks.push_back(
                {"LARGE", packet.Data, range, std::stoi(getText(packet, "FileStatus")), ""});
        }
        return !chunks.empty() && chunks.back().status != FS_Transferring;
    };
    ASSERT_TRUE(tornel::test::waitWhileProgressing(arrived, [&] { return chunks.size(); }));
    EXPECT_EQ(chunks.back().status, FS_Complete);
    EXPECT_EQ(unflagged, 0);
    EXPECT_TRUE(writeAtRanges(chunks, folder.file("large")) == bytes);
    EXPECT_TRUE(toReceiver() && toReceiver()->isConnected);
    EXPECT_LE(mostQueued, bounds.maxQueuedBytes / 4 + (1 << 20));
    EXPECT_FALSE(aWaited);
    EXPECT_TRUE(waitUntil([&] { return upload(a, "LARGE")->Status == FS_Complete; }, Generous));
}

}  // namespace
}  // namespace qel::test
