/*
 * Drives the receive path across small networks of fixture nodes: a chain A–B–C, a triangle, and a
 * pair. Each test builds packets with AddField, sends them with probe, sendPacket or sendRaw, and
 * then waits with waitFor or settle. It then checks what each node recorded as arrivals, handled
 * packets, events, routes and counters. Counters from library() are read before and after each
 * row, so a row measures only its own effect. sendPacket and sendInfo send from whichever session
 * switchSession last selected.
 */
#include "pipeline_fixture.h"

#include "confirmation.h"
#include "identifiers.h"
#include "input_limits.h"
#include "lookups.h"
#include "node_info.h"
#include "route_table.h"
#include "transforms.h"

#include "platform/event_loop.h"

#include <gtest/gtest.h>

namespace qel::test {
namespace {

using Fields = std::vector<std::string>;

// A sends a compressed 2000-byte body to C. One forward by B shows at C as TTL 19 and Hops 1, and
// B's ID is appended after A's in Route.
TEST_F(ChainTest, APacketForCIsForwardedByBAndHandledOnceByC) {
    a.session->useComp = true;  // B must pass the body on without undoing it
    const std::string body(2000, 'q');
    const std::string id = probe(a, c.session->nodeID, body);
    // The ASSERT ends the test if C never handles the packet, because the next line dereferences
    // front().
    ASSERT_TRUE(waitFor([&] { return handledAt(c, id).size() == 1; }));

    const Handled& atC = *handledAt(c, id).front();
    EXPECT_EQ(atC.packet.Data, body);
    EXPECT_EQ(atC.source, a.session->nodeID);
    EXPECT_EQ(getText(atC.packet, "TTL"), "19");
    EXPECT_EQ(getText(atC.packet, "Hops"), "1");
    EXPECT_EQ(getText(atC.packet, "Route"), a.session->nodeID + "," + b.session->nodeID);
    // ASSERT rather than EXPECT, because front() is read on both lists just below.
    ASSERT_EQ(arrivalsOf(b, id).size(), 1U);
    ASSERT_EQ(arrivalsOf(c, id).size(), 1U);
    const clsPacket& leftA = arrivalsOf(b, id).front()->packet;
    // The Z flag on the copy B received shows A did compress. Equal bytes at C then prove B
    // forwarded the body still compressed.
    EXPECT_TRUE(hasFlag(leftA, "Z"));
    EXPECT_EQ(arrivalsOf(c, id).front()->packet.Data, leftA.Data);  // byte for byte
    EXPECT_EQ(arrivalsOf(c, id).front()->connection, cFromB);
    EXPECT_TRUE(handledAt(b, id).empty());

    // The same ID again: B drops it, so C never sees it twice; nothing went back to A.
    const std::string replay =
        probe(a, c.session->nodeID, "again", [&](clsPacket& p) { AddField(p, "ID", id); });
    EXPECT_EQ(replay, id);
    // A dropped replay leaves nothing to wait for, so settle lets the traffic die down before the
    // counts are taken.
    settle(a, c);
    // B sees the replay arrive, making two arrivals, but C's count stays at one.
    EXPECT_EQ(arrivalsOf(b, id).size(), 2U);
    EXPECT_EQ(arrivalsOf(c, id).size(), 1U);
    EXPECT_EQ(handledAt(c, id).size(), 1U);
    EXPECT_TRUE(arrivalsOf(a, id).empty());
}

// Table-driven: each row is sent raw from A to B. B must receive it exactly once and C never. The
// dropped-counter delta and whether B handled it vary by row: TTL 1 or no TTL counts as a drop,
// while an unknown method or a missing ID drops nothing.
TEST_F(ChainTest, WhatBHandlesAloneOrCannotPassOnGoesNoFurther) {
    struct Row {
        const char* what;
        std::string method;
        std::string destination;
        std::string ttl;  // "" leaves the field out
        bool hasID;
        bool handledAtB;
        int64_t dropped;
    };
    const std::string toB = b.session->nodeID;
    const std::string toC = c.session->nodeID;
    const std::vector<Row> rows = {
        {"for B alone", "PROBE", toB, "20", true, true, 0},
        {"TTL 1", "PROBE", toC, "1", true, false, 1},
        {"no TTL", "PROBE", toC, "", true, false, 1},
        {"unknown method", "NOSUCH", toB, "20", true, false, 0},
        {"no ID", "PROBE", "BROADCAST", "20", false, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string id = newID();
        clsPacket p;
        p.Method = row.method;
        AddField(p, "Destination", row.destination);
        AddField(p, "Source", a.session->nodeID);
        if (!row.ttl.empty()) {
            AddField(p, "TTL", row.ttl);
        }
        AddField(p, "Hops", "0");
        // Tag repeats the ID so rows without an ID field can still be found among the arrivals.
        AddField(p, "Tag", id);
        if (row.hasID) {
            AddField(p, "ID", id);
        }
        const int64_t droppedBefore = library().counters.PacketsDropped;
        const size_t arrivalsBefore = arrivals.size();
        sendRaw(aToB, p);
        settle(a, c);
        EXPECT_EQ(library().counters.PacketsDropped - droppedBefore, row.dropped);
        int atB = 0;
        int atC = 0;
        // Only arrivals appended since this row began are scanned.
        for (size_t i = arrivalsBefore; i < arrivals.size(); ++i) {
            if (getText(arrivals[i].packet, "Tag") == id) {
                (arrivals[i].node == b.session ? atB : atC) += 1;
            }
        }
        EXPECT_EQ(atB, 1);
        EXPECT_EQ(atC, 0);
        const bool sawIt = std::any_of(handled.begin(), handled.end(), [&](const Handled& h) {
            return getText(h.packet, "Tag") == id;
        });
        EXPECT_EQ(sawIt, row.handledAtB);
    }
    // Across all rows B raised no error event, including for the unknown method.
    EXPECT_TRUE(eventsOf(b).errors.empty());
}

TEST_F(ChainTest, APacketWithAnOverlongIDIsDroppedNeitherHandledNorForwarded) {
    const int64_t droppedBefore = library().counters.PacketsDropped;
    // One byte past limits::MaxPacketIdBytes: B receives it and counts one drop, but neither
    // handles nor forwards it.
    const std::string id(limits::MaxPacketIdBytes + 1, 'i');
    probe(a, "BROADCAST", "x", [&](clsPacket& p) { AddField(p, "ID", id); });
    settle(a, c);
    EXPECT_EQ(library().counters.PacketsDropped - droppedBefore, 1);
    EXPECT_EQ(arrivalsOf(b, id).size(), 1U);
    EXPECT_TRUE(handledAt(b, id).empty());
    EXPECT_TRUE(arrivalsOf(c, id).empty());
}

// The 250 'x' bytes are flagged Z but are not compressed data, so inflating fails and B reports
// one error each time. The compression counters still take the saving computed from the claimed
// Original-Length. The non-numeric "many" adds nothing to either counter.
TEST_F(ChainTest, ABodyThatDoesNotInflateIsReportedNeitherHandledNorForwarded) {
    struct Row {
        std::string originalLength;
        int64_t saving;  // added to the compression sum
        int64_t counted;
    };
    // 250 bytes from 1000 save 75 %; from 400 37.5 % and from 80 -212.5 %,
    // both rounded to the even neighbour.
    for (const Row& row :
         {Row{"1000", 75, 1}, Row{"400", 38, 1}, Row{"80", -212, 1}, Row{"many", 0, 0}}) {
        SCOPED_TRACE(row.originalLength);
        // Errors are cleared per row so the single expected error is this row's own.
        eventsOf(b).errors.clear();
        const int64_t sumBefore = library().counters.compressionSum;
        const int64_t countBefore = library().counters.compressionCount;
        const std::string id = probe(a, "BROADCAST", std::string(250, 'x'), [&](clsPacket& p) {
            AddField(p, "Flags", "Z");
            AddField(p, "Original-Length", row.originalLength);
        });
        settle(a, c);
        EXPECT_EQ(library().counters.compressionSum - sumBefore, row.saving);
        EXPECT_EQ(library().counters.compressionCount - countBefore, row.counted);
        EXPECT_EQ(eventsOf(b).errors.size(), 1U);
        EXPECT_TRUE(handledAt(b, id).empty());
        EXPECT_TRUE(arrivalsOf(c, id).empty());
    }
}

// A compressed body is inflated only when a handler reads it: never for a
// method nothing handles (forwarded as it came), and for a handler that
// decodes its own body only once it asks.
TEST_F(ChainTest, ACompressedBodyIsInflatedOnlyForAHandlerThatReadsIt) {
    // LAZY is registered with BodyDecoding::ByHandler, so its handler receives the body as it
    // came. It calls decodeReceivedBody only when the Read field is "yes", then records the packet
    // like the other handlers.
    library().methodHandlers.add(
        "LAZY",
        [this](clsPacket& packet, const std::shared_ptr<clsSocket>&, const std::string& source) {
            if (getText(packet, "Read") == "yes") {
                EXPECT_TRUE(decodeReceivedBody(packet));
            }
            handled.push_back({currentSession(), packet, source});
        },
        BodyDecoding::ByHandler);
    const std::string plain(1024 * 1024, 'p');
    std::string wire = plain;
    // 1 MiB of 'p' compressed at level 9. Every row sends these same bytes as its wire body.
    ASSERT_TRUE(compressData(wire, 9));
    struct Row {
        std::string method;
        std::string read;
        bool toC;  // through B, which does not handle it
        int64_t inflated;
    };
    // PROBE handled at B inflates once. UPDATE is handled nowhere, whether addressed to B or
    // passed through B to C, and never inflates. LAZY inflates only when its handler asks.
    const Row rows[] = {
        {"PROBE", "", false, 1},  {"UPDATE", "", false, 0},  {"UPDATE", "", true, 0},
        {"LAZY", "no", false, 0}, {"LAZY", "yes", false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method + " " + row.read);
        const int64_t before = library().counters.compressionCount;
        const std::string id =
            probe(a, row.toC ? c.session->nodeID : b.session->nodeID, wire, [&](clsPacket& p) {
                p.Method = row.method;
                AddField(p, "Flags", "Z");
                AddField(p, "Original-Length", std::to_string(plain.size()));
                AddField(p, "Read", row.read);
            });
        settle(a, c);
        // compressionCount moves once per inflation, which is how the test sees whether the body
        // was decoded.
        EXPECT_EQ(library().counters.compressionCount - before, row.inflated);
        const std::vector<const Handled*> atB = handledAt(b, id);
        if (row.method == "UPDATE") {
            EXPECT_TRUE(atB.empty());
        } else {
            ASSERT_EQ(atB.size(), 1U);
            // The handler sees the plain text only when something inflated the body; otherwise it
            // holds the compressed bytes.
            EXPECT_EQ(atB.front()->packet.Data, row.inflated ? plain : wire);
        }
        const std::vector<const Arrival*> atC = arrivalsOf(c, id);
        ASSERT_EQ(atC.size(), row.toC ? 1U : 0U);
        if (row.toC) {
            // C receives the compressed bytes exactly as A sent them.
            EXPECT_EQ(atC.front()->packet.Data, wire);
        }
    }
    EXPECT_TRUE(eventsOf(b).errors.empty());
}

// A Route longer than any hops could write is no route: B neither learns nor
// passes it on (C learns the way from B), and the packet still goes through.
TEST_F(ChainTest, AnOverlongRouteIsNeitherLearnedNorPassedOn) {
    // kept compares each length with limits::MaxRouteBytes, and it decides both the Route expected
    // at C and whether B stored a route starting with origin. The second length lies one past that
    // bound.
    for (const size_t length : {size_t{1000}, static_cast<size_t>(limits::MaxRouteBytes) + 1}) {
        SCOPED_TRACE(length);
        const std::string origin(length - 1, 'R');
        const std::string id =
            probe(a, c.session->nodeID, "x", [&](clsPacket& p) { AddField(p, "Route", origin); });
        settle(a, c);
        ASSERT_EQ(handledAt(c, id).size(), 1U);
        const bool kept = length <= static_cast<size_t>(limits::MaxRouteBytes);
        const std::string atC = getText(arrivalsOf(c, id).front()->packet, "Route");
        // When the Route is refused, C's Route starts afresh with B alone, yet C still handles the
        // packet.
        EXPECT_EQ(atC, kept ? origin + "," + a.session->nodeID + "," + b.session->nodeID
                            : b.session->nodeID);
        const auto& routes = b.session->routes;
        EXPECT_EQ(std::any_of(routes.begin(), routes.end(),
                              [&](const StoredRoute& r) { return r.text().starts_with(origin); }),
                  kept);
    }
}

// With confirmMode set, getPending returns a record for the packet until a CONFIRM clears it.
// confirmsOf lists the Source of each CONFIRM at A whose Source-Node equals the given ID.
TEST_F(ChainTest, AConfirmableDeliveryIsConfirmedByItsDestinationAndAgainWhenResent) {
    a.session->confirmMode = true;
    const auto confirmsOf = [&](const std::string& id) {
        Fields sources;
        for (const Arrival* confirm : arrivalsAt(a, "CONFIRM")) {
            if (getText(confirm->packet, "Source-Node") == id) {
                sources.push_back(getText(confirm->packet, "Source"));
            }
        }
        return sources;
    };
    const std::string far = probe(a, c.session->nodeID, "deliver me");
    ASSERT_NE(getPending(far), nullptr);
    ASSERT_TRUE(waitFor([&] { return getPending(far) == nullptr; }));
    // The confirmation must come from C; B only forwarded the packet.
    EXPECT_EQ(confirmsOf(far), Fields{c.session->nodeID});  // from C, not from B
    EXPECT_EQ(handledAt(c, far).size(), 1U);

    // A resend whose CONFIRM was lost: confirmed again, handled once. (A
    // forwarder that passed the first copy on drops the resend, so only a
    // neighbour sees it.)
    const std::string near = probe(a, b.session->nodeID, "once");
    // The pending record is kept before it is cleared, so startPacketSend can send the same packet
    // again after its first confirmation.
    const std::shared_ptr<clsPendingPkt> pending = getPending(near);
    ASSERT_NE(pending, nullptr);
    ASSERT_TRUE(waitFor([&] { return getPending(near) == nullptr; }));
    startPacketSend(pending);
    ASSERT_TRUE(waitFor([&] { return confirmsOf(near).size() == 2; }));
    // The resend is confirmed a second time by B, while B's handler still runs only once.
    EXPECT_EQ(confirmsOf(near), (Fields{b.session->nodeID, b.session->nodeID}));
    EXPECT_EQ(handledAt(b, near).size(), 1U);
}

// Nobody announces itself here: a connection learns the node at its other end
// from the packets that node sends itself (Hops 0), so that node becomes
// reachable directly even over a connection this node opened.
TEST_F(ChainTest, AConnectionLearnsItsPeerFromThePeersOwnPackets) {
    // No connection knows the node at its other end before any traffic.
    for (const auto& connection : {aToB, bFromA, bToC, cFromB}) {
        EXPECT_EQ(connection->remoteNodeID, "");
    }
    const std::string idOfB = b.session->nodeID;
    const std::string idOfC = c.session->nodeID;

    // C's broadcast comes to B directly and to A through B.
    settle(c, a);
    // B's connection to C learns C from C's own packets and becomes B's route to C. A's connection
    // to B learns nothing, since what reached A was only forwarded by B.
    EXPECT_EQ(bToC->remoteNodeID, idOfC);
    EXPECT_EQ(findRoute(*b.session, idOfC), bToC);
    EXPECT_EQ(aToB->remoteNodeID, "");

    // With routes disabled a connection this node accepted learns nothing;
    // one it opened still learns its peer, its only way back to that node.
    b.session->routesEnabled = false;
    settle(a, b);
    // With routes off on B, the connection B accepted from A stays unnamed; with routes off on A,
    // the connection A opened still learns B.
    EXPECT_EQ(bFromA->remoteNodeID, "");
    b.session->routesEnabled = true;
    a.session->routesEnabled = false;
    settle(b, a);
    EXPECT_EQ(aToB->remoteNodeID, idOfB);
    a.session->routesEnabled = true;

    // Another node at the other end (a reconnect that reached it) is learned anew.
    clsPacket other;
    other.Method = "PROBE";
    for (const auto& [name, value] : {std::pair{"Destination", "BROADCAST"},
                                      {"Source", "NODE-OTHER"},
                                      {"TTL", "1"},
                                      {"Hops", "0"}}) {
        AddField(other, name, value);
    }
    const std::string id = newID();
    AddField(other, "ID", id);
    sendRaw(bFromA, other);
    ASSERT_TRUE(waitFor([&] { return !handledAt(a, id).empty(); }));
    EXPECT_EQ(aToB->remoteNodeID, "NODE-OTHER");
}

// For a broadcast, for B and C together, and for C alone, each addressee handles the packet once
// even if it arrives by two paths. A never handles its own packet, and no CONFIRM returns even for
// the copies flagged C.
TEST_F(TriangleTest, EveryAddresseeHandlesAPacketOnceWhicheverWayItCame) {
    const std::string both = b.session->nodeID + "," + c.session->nodeID;
    for (const std::string& destination : {std::string("BROADCAST"), both, c.session->nodeID}) {
        SCOPED_TRACE(destination);
        const bool forCAlone = destination == c.session->nodeID;
        // Flagged for confirmation, a packet for several nodes is still not confirmed.
        const std::string id = probe(a, destination, {}, [&](clsPacket& p) {
            if (!forCAlone) {
                AddField(p, "Flags", "C");
            }
        });
        // C hears it from A, and maybe again through B; B hears it from A or from C.
        ASSERT_TRUE(waitFor(
            [&] { return !handledAt(c, id).empty() && (forCAlone || !handledAt(b, id).empty()); }));
        // settle after waitFor lets any late duplicate arrive before the handled counts are
        // compared.
        settle(c, a);
        EXPECT_EQ(handledAt(c, id).size(), 1U);
        EXPECT_EQ(handledAt(b, id).size(), forCAlone ? 0U : 1U);
        EXPECT_TRUE(handledAt(a, id).empty());
        EXPECT_TRUE(arrivalsAt(a, "CONFIRM").empty());
    }
}

// The body is encrypted and then compressed, so B must inflate before decrypting whatever order
// the flags are listed in. The third row adds spaces, lower case and a different flag and key, and
// still yields the plain body.
TEST_F(PairTest, TransformedBodiesAreInflatedFirstWhateverTheOrderOfTheFlags) {
    const std::string plain =
        "a body that is both compressed and encrypted, " + std::string(200, 'z');
    struct Row {
        std::string flags;
        std::string key;
    };
    for (const Row& row : {Row{"Z,KE", b.session->encryptionKey},
                           Row{"KE,Z", b.session->encryptionKey}, Row{" z ,ne", "nominal"}}) {
        SCOPED_TRACE(row.flags);
        std::string wire = plain;
        ASSERT_TRUE(encryptData(wire, row.key));
        ASSERT_TRUE(compressData(wire, 9));
        const std::string id = probe(a, b.session->nodeID, wire, [&](clsPacket& p) {
            AddField(p, "Flags", row.flags);
            AddField(p, "Original-Length", std::to_string(plain.size()));
        });
        ASSERT_TRUE(waitFor([&] { return handledAt(b, id).size() == 1; }));
        EXPECT_EQ(handledAt(b, id).front()->packet.Data, plain);
    }
}

TEST_F(PairTest, APingIsAnsweredByAPongThatEndsTheWaitingPingOnly) {
    const std::string bID = b.session->nodeID;
    // A's node table is seeded with one entry for B that is waiting on ping REQ1, with pingResult
    // -1.
    typNodeEntry pinged;
    pinged.ID = bID;
    pinged.pingReqID = "REQ1";
    pinged.pingSent = platform::tickCount();
    pinged.pingResult = -1;
    a.session->nodeTable = {pinged};

    // B describes itself meanwhile: the ping goes on waiting.
    switchSession(b.session);
    // B's info reply updates the entry's Name but must leave its ping fields untouched.
    sendInfo(a.session->nodeID, nullptr);
    ASSERT_TRUE(waitFor([&] { return a.session->nodeTable.front().Name == "B"; }));
    EXPECT_EQ(a.session->nodeTable.front().pingReqID, "REQ1");
    EXPECT_EQ(a.session->nodeTable.front().pingResult, -1);

    // Sends a PING from A with the given ReqID, waits until the latest PONG at A carries that
    // ReqID, and returns that PONG.
    const auto ping = [&](const std::string& reqID) {
        clsPacket p;
        p.Method = "PING";
        AddField(p, "Destination", bID);
        AddField(p, "ReqID", reqID);
        switchSession(a.session);
        sendPacket(p);
        EXPECT_TRUE(waitFor([&] {
            const auto pongs = arrivalsAt(a, "PONG");
            return !pongs.empty() && getText(pongs.back()->packet, "ReqID") == reqID;
        }));
        return arrivalsAt(a, "PONG").back()->packet;
    };
    // A PONG for another ReqID leaves the waiting ping at -1.
    ping("OTHER");
    EXPECT_EQ(a.session->nodeTable.front().pingResult, -1);

    const clsPacket pong = ping("REQ1");
    // The PONG's fields in their exact order: addressed to A from B, TTL 20, Hops 0, its own ID,
    // and a Route of B alone.
    EXPECT_EQ(fieldTexts(pong),
              (Fields{"Destination: " + a.session->nodeID, "ReqID: REQ1", "Source: " + bID,
                      "TTL: 20", "Hops: 0", "ID: " + getText(pong, "ID"), "Route: " + bID}));
    EXPECT_GE(a.session->nodeTable.front().pingResult, 0);
}

// A MSG whose body contains CRLF is recorded at B as body|type|source, unchanged, and A records no
// message.
TEST_F(PairTest, AMessageRaisesMessageReceivedWithBodyTypeAndSource) {
    clsPacket msg;
    msg.Method = "MSG";
    msg.Data = "hello\r\nthere";
    AddField(msg, "Type", "chat");
    AddField(msg, "Destination", b.session->nodeID);
    switchSession(a.session);
    sendPacket(msg);
    ASSERT_TRUE(waitFor([&] { return !eventsOf(b).messages.empty(); }));
    EXPECT_EQ(eventsOf(b).messages, Fields{"hello\r\nthere|chat|" + a.session->nodeID});
    EXPECT_TRUE(eventsOf(a).messages.empty());
}

}  // namespace
}  // namespace qel::test
