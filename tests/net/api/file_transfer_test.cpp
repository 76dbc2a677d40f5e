/*
 * Checks file transfers between linked peers through one flow: a peer gets a file under its share
 * with sharedFile, a second peer asks for it, fetch collects the chunks that arrive, and the
 * chunks are compared with the source. rangesOf turns the chunks into "range status" strings,
 * writeAtRanges writes each chunk at its offset and returns the result, and upload reads the
 * serving node's record for a request ID. Some cases swap a handler in library().methodHandlers
 * for a wrapper that records the packet and then calls the saved handler. The saved handler is put
 * back afterwards because the table is shared.
 */
#include "transfer_fixture.h"

#include "byte_range.h"
#include "dispatch_table.h"
#include "fields.h"
#include "library_state.h"
#include "node_connection_services.h"
#include "node_info.h"
#include "send_pipeline.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace qel::test {
namespace {

using tornel::test::readFile;

// With 262144-byte chunks, 1000000 bytes arrive as four chunks. Each is tagged "start-end/size
// status", where status 1 is FS_Transferring and 2 is FS_Complete on the last chunk; for example
// 786432 + 213568 = 1000000, so the last range ends at 999999.
TEST_F(TransferTest, AFileArrivesWholeAndInRangesByteIdentical) {
    const Peer a = addPeer("A", {}, true);
    const Peer b = addPeer("B");
    link(*b.node, *a.node);
    const std::string bytes = sharedFile("data.bin", 1000000);

    const std::vector<ReceivedFile> whole = fetch(b, a, "\\data.bin");
    EXPECT_EQ(rangesOf(whole),
              (std::vector<std::string>{"0-262143/1000000 1", "262144-524287/1000000 1",
                                        "524288-786431/1000000 1", "786432-999999/1000000 2"}));
    // The output is rebuilt only from each chunk's own range, so this also checks that ranges and
    // data line up.
    EXPECT_TRUE(writeAtRanges(whole, folder.file("whole")) == bytes);
    EXPECT_EQ(whole.front().metadata, "");

    // The serving node's record of it, once the last chunk has left the socket.
    const std::string reqID = whole.front().reqID;
    // lngProgress counts up to the index of the last byte sent (size - 1), not to the size, and it
    // only gets there after the send finishes.
    ASSERT_TRUE(waitFor([&] { return upload(a, reqID)->lngProgress == 999999; }));
    const std::shared_ptr<cXFile> record = upload(a, reqID);
    EXPECT_EQ(record->Mode, fm_Upload);
    EXPECT_EQ(record->Status, FS_Complete);
    EXPECT_EQ(record->lngSize, 1000000);
    EXPECT_EQ(record->Resource, "\\data.bin");
    EXPECT_EQ(record->fullPath, std::filesystem::canonical(shared("data.bin")).string());
    EXPECT_EQ(record->nodeID, b.id());
    EXPECT_EQ(record->extendedStatus, "");
    EXPECT_TRUE(a->session()->fileSends.empty());  // finished senders are let go

    // Three ranged requests, written where their chunks say, make the file.
    const std::string parts = folder.file("parts");
    // The ranges are asked for out of order, and -1 as the end means "to the end of the file".
    // Together 666666-999999, 0-332 and 333333-666665 cover every byte exactly once.
    for (const auto& range : {b.api().makeRange(666666, -1), b.api().makeRange(0, 333332),
                              b.api().makeRange(333333, 666665)}) {
        writeAtRanges(fetch(b, a, "\\data.bin", range), parts);
    }
    EXPECT_TRUE(readFile(parts) == bytes);
    // One request event comes from the whole fetch and three from the ranged ones. The open range
    // is reported to the server as "666666--1", because the start and the end -1 are joined by
    // "-".
    ASSERT_EQ(a.events->requests.size(), 4U);
    EXPECT_EQ(a.events->requests[0].range, "");
    EXPECT_EQ(a.events->requests[1].range, "666666--1");
    EXPECT_EQ(a.events->requests[1].nodeID, b.id());
}

// The watch over running transfers wakes only while a sender runs (or a
// receiver is cut off from its sender), and sleeps again once none does.
TEST_F(TransferTest, TheTransferSettlerWakesOnlyWhileATransferRuns) {
    // The watch is read before any transfer, once while the first data chunk arrives, and again
    // after the end.
    const Peer a = addPeer("A", {}, true);
    const Peer b = addPeer("B");
    link(*b.node, *a.node);
    const auto services =
        std::dynamic_pointer_cast<NodeConnectionServices>(library().connectionServices);
    ASSERT_TRUE(services);
    EXPECT_FALSE(services->watch().watching());

    // 8 MiB spans 32 chunks, so the transfer is still running when the first chunk is handled.
    sharedFile("data.bin", 8 * 1024 * 1024);
    std::vector<bool> watchedWhileArriving;
    b.events->onReceived = [&](const ReceivedFile& chunk) {
        // Only the first data chunk is sampled, so the vector holds at most one value.
        if (chunk.status == FS_Transferring && watchedWhileArriving.empty()) {
            watchedWhileArriving.push_back(services->watch().watching());
        }
    };
    ASSERT_EQ(fetch(b, a, "\\data.bin").back().status, FS_Complete);
    EXPECT_EQ(watchedWhileArriving, std::vector<bool>{true});
    // The watch is allowed to go quiet some time after the last chunk arrives, not only at that
    // moment.
    EXPECT_TRUE(waitFor([&] { return !services->watch().watching(); }));
}

TEST_F(TransferTest, ContentRangesFollowTheChunkSize) {
    const Peer a = addPeer("A", {}, true);
    const Peer b = addPeer("B");
    link(*b.node, *a.node);
    struct Case {
        size_t size;
        std::vector<std::string> ranges;
    };
    // Each size sits on a chunk boundary. 786432 is exactly 3 × 262144, 262145 leaves a one-byte
    // tail at 262144-262144, a one-byte file is a single complete chunk, and an empty file gives a
    // blank range, which rangesOf shows as " 2".
    const Case cases[] = {
        {786432, {"0-262143/786432 1", "262144-524287/786432 1", "524288-786431/786432 2"}},
        {262145, {"0-262143/262145 1", "262144-262144/262145 2"}},
        {1, {"0-0/1 2"}},
        {0, {" 2"}},  // one FILE without a range or data
    };
    for (const Case& c : cases) {
        // The file name carries the size, so no case overwrites another case's file or output.
        const std::string name = "f" + std::to_string(c.size);
        const std::string bytes = sharedFile(name, c.size);
        const std::vector<ReceivedFile> chunks = fetch(b, a, "\\" + name);
        EXPECT_EQ(rangesOf(chunks), c.ranges) << c.size;
        EXPECT_TRUE(writeAtRanges(chunks, folder.file("got" + name)) == bytes) << c.size;
    }
}

// A range is clamped to the file and served as one chunk; a range that cannot be served comes back
// as one FS_Canceled notice (status 3).
TEST_F(TransferTest, ARangeSelectsItsBytesOrIsRefused) {
    const Peer a = addPeer("A", {}, true);
    const Peer b = addPeer("B");
    link(*b.node, *a.node);
    const std::string bytes = sharedFile("r.bin", 1000);
    struct Case {
        int64_t start, end;
        std::string range;  // the one chunk's, "" for a refusal
        int status;
    };
    // The -1 ends work like this: (-1, 99) starts at 0, (900, -1) runs to byte 999, and (990,
    // 5000) is clamped to 999. A start past the last byte, or a start after the end, is refused.
    const Case cases[] = {
        {1, 99, "1-99/1000", 2},
        {0, 0, "0-0/1000", 2},
        {900, -1, "900-999/1000", 2},    // from 900 to the end
        {-1, 99, "0-99/1000", 2},        // from the start to 99
        {990, 5000, "990-999/1000", 2},  // the end is clamped
        {-1, -1, "0-999/1000", 2},       // a lone "-": the whole file
        {99, 1, "", 3},                  // inverted
        {1000, -1, "", 3},               // starts past the end
    };
    for (const Case& c : cases) {
        const std::vector<ReceivedFile> chunks =
            fetch(b, a, "\\r.bin", b.api().makeRange(c.start, c.end));
        ASSERT_EQ(chunks.size(), 1U) << c.start << "-" << c.end;
        EXPECT_EQ(chunks[0].range, c.range);
        EXPECT_EQ(chunks[0].status, c.status);
        if (c.status == FS_Complete) {
            // stoll stops at the first "-", so "1-99/1000" yields the chunk's first byte offset,
            // 1.
            const int64_t first = std::stoll(c.range);
            EXPECT_EQ(chunks[0].data, bytes.substr(first, chunks[0].data.size()));
        } else {
            EXPECT_EQ(chunks[0].data, "");
            // A refused range still leaves an upload record, and its status is FS_Canceled.
            EXPECT_EQ(upload(a, chunks[0].reqID)->Status, FS_Canceled);
        }
    }
}

// Names holding "%" (followed by hex digits or not) and spaces are asked for
// as they are listed, and arrive whole.
TEST_F(TransferTest, NamesHoldingEscapesAreFetchedWhole) {
    const Peer a = addPeer("A", {}, true);
    const Peer b = addPeer("B");
    link(*b.node, *a.node);
    // The names hold "%" followed by hex digits or not, plus a name that would decode to "..".
    // Each one must reach the server exactly as it is listed.
    for (const std::string name : {"50%41.txt", "100% sure.txt", "%25%20 x.bin", "%2e%2e"}) {
        SCOPED_TRACE(name);
        // Each file gets a different size, so a mixed-up name would show up as a wrong size.
        const std::string bytes = sharedFile(name, 3000 + name.size());
        std::string path = "\\" + name;
        EXPECT_EQ(b.api().getFileInfo(path, a.id(), true).lngSize,
                  static_cast<int64_t>(bytes.size()));
        std::string root = "\\";
        const StringArray listing = b.api().getContents(root, a.id());
        EXPECT_NE(std::find(listing.begin(), listing.end(), "\\" + name), listing.end());
        const std::vector<ReceivedFile> chunks = fetch(b, a, "\\" + name);
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(chunks.back().status, FS_Complete);
        // The output is named by name length; the four lengths (9, 13, 12, 6) are all different.
        EXPECT_TRUE(writeAtRanges(chunks, folder.file("got" + std::to_string(name.size()))) ==
                    bytes);
        // The server's request event shows the resource exactly as sent, with no escapes decoded.
        EXPECT_EQ(a.events->requests.back().resource, "\\" + name);
    }
}

TEST_F(TransferTest, ASparseFileIsServedBeyondTwoGibibytes) {
    const Peer a = addPeer("A", {}, true);
    const Peer b = addPeer("B");
    link(*b.node, *a.node);
    // 3 << 30 is 3221225472. The 100 bytes at 2147483600 run past 2^31 (2147483648), so both
    // offsets and sizes must be held in 64 bits.
    const int64_t size = int64_t{3} << 30;
    const int64_t start = 2147483600;
    const std::string pattern = tornel::test::patternBytes(100, 3);
    {
        // ftruncate makes the file sparse. Only the 100 pattern bytes are actually written; the
        // rest reads as zeros.
        const int fd = ::open(shared("big.bin").c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ASSERT_EQ(::pwrite(fd, pattern.data(), pattern.size(), start), 100);
        ::close(fd);
    }
    const std::vector<ReceivedFile> chunks =
        fetch(b, a, "\\big.bin", b.api().makeRange(start, start + 99));
    ASSERT_EQ(chunks.size(), 1U);
    EXPECT_EQ(chunks[0].range, "2147483600-2147483699/3221225472");
    EXPECT_EQ(chunks[0].status, FS_Complete);
    EXPECT_EQ(chunks[0].data, pattern);
    EXPECT_EQ(upload(a, chunks[0].reqID)->lngSize, size);
    // Progress ends at the last byte of the range, start + 99, not at the file size.
    ASSERT_TRUE(waitFor([&] { return upload(a, chunks[0].reqID)->lngProgress == start + 99; }));
}

// Each refusal is one FS_Canceled notice with no data and no range. It reaches the application of
// neither server as a request event.
TEST_F(TransferTest, RefusedRequestsGetOneCancelAndNoFileRequest) {
    const Peer a = addPeer("A", {}, true);
    const Peer b = addPeer("B");
    const Peer none = addPeer("N");  // shares nothing
    link(*b.node, *a.node);
    link(b.node[0], none.node[0]);
    sharedFile("here.bin", 10);
    tornel::test::writeFile(folder.file("secret"), "secret");
    // "out" is a symlink inside the share that points to a file outside it, and "fifo" is a named
    // pipe.
    std::filesystem::create_symlink(folder.file("secret"), shared("out"));
    ASSERT_EQ(::mkfifo(shared("fifo").c_str(), 0644), 0);
    struct Case {
        const Peer* server;
        const char* path;
    };
    // The cases are a peer that shares nothing, a missing file, a climbing path, the outside
    // symlink, the pipe, and the share's root folder.
    const Case cases[] = {
        {&none, "\\here.bin"}, {&a, "\\missing.bin"}, {&a, "\\..\\secret"},
        {&a, "\\out"},         {&a, "\\fifo"},        {&a, "\\"},
    };
    for (const Case& c : cases) {
        const std::vector<ReceivedFile> chunks = fetch(b, *c.server, c.path);
        ASSERT_EQ(chunks.size(), 1U) << c.path;
        EXPECT_EQ(chunks[0].status, FS_Canceled) << c.path;
        EXPECT_EQ(chunks[0].data, "");
        EXPECT_EQ(chunks[0].range, "");
    }
    EXPECT_TRUE(a.events->requests.empty());
    EXPECT_TRUE(none.events->requests.empty());
    EXPECT_EQ(a.api().getUploads().size(), 1U);  // element 0 alone
}

TEST_F(TransferTest, TheApplicationMayTakeARequestOverOrServeAnotherFile) {
    const Peer a = addPeer("A", {}, true);
    const Peer b = addPeer("B");
    link(*b.node, *a.node);
    sharedFile("asked.bin", 50);
    const std::string other = folder.file("other.bin");
    tornel::test::writeFile(other, "the application's own choice");
    // The handler tells the two requests apart by whether a range was given. The first is taken
    // over with takeNoAction; the second is redirected by changing fullPath.
    a.events->onRequest = [&](std::string& fullPath, std::shared_ptr<cXRange>& range,
                              bool& takeNoAction) {
        if (range) {
            takeNoAction = true;  // the first request: the application answers itself
        } else {
            fullPath = other;
        }
    };
    // This request is sent first with a range and is never answered, so only the second one's
    // chunks are expected.
    const std::string ignored = b.api().requestFile("\\asked.bin", a.id(), b.api().makeRange(0, 9));
    const std::vector<ReceivedFile> served = fetch(b, a, "\\asked.bin");
    ASSERT_EQ(served.size(), 1U);
    EXPECT_EQ(served[0].data, "the application's own choice");
    // "the application's own choice" is 28 bytes, so the redirected file is served as one chunk
    // covering 0-27/28.
    EXPECT_EQ(served[0].range, "0-27/28");
    EXPECT_TRUE(b.events->of(ignored).empty());  // the same connection: it would have come first
    // A request taken over by the application leaves no upload record on the serving node.
    EXPECT_EQ(upload(a, ignored), nullptr);
    // The record keeps the path the application chose, not the one that was asked for.
    EXPECT_EQ(upload(a, served[0].reqID)->fullPath, other);
}

// A request the application takes over is served later, as the node would
// have served it then: the asked range, under its request ID. During the
// event the node tells which connection the request came on; a file gone
// by the time of serving is refused.
TEST_F(TransferTest, ARequestTakenOverIsServedLaterAsAskedOrRefusedWhenItsFileHasGone) {
    const Peer a = addPeer("A", {}, true);
    const Peer b = addPeer("B");
    link(*b.node, *a.node);
    const std::string bytes = sharedFile("later.bin", 50);
    sharedFile("gone.bin", 5);
    // A copy of what the request event saw, plus the connection that fileRequestConnection named
    // while the event ran.
    struct Taken {
        std::string fullPath;
        std::shared_ptr<cXRange> range;
        std::optional<std::string> connection;
    };
    std::vector<Taken> taken;
    a.events->onRequest = [&](std::string& fullPath, std::shared_ptr<cXRange>& range,
                              bool& takeNoAction) {
        taken.push_back({fullPath, range, a.api().fileRequestConnection()});
        takeNoAction = true;
    };
    // This asks for bytes 10 to 19 of a 50-byte file; the range has to come back unchanged when
    // the request is served later.
    const std::string later =
        b.api().requestFile("\\later.bin", a.id(), b.api().makeRange(10, 19));
    const std::string gone = b.api().requestFile("\\gone.bin", a.id());
    ASSERT_TRUE(waitFor([&] { return taken.size() == 2; }));
    // fileRequestConnection returns a value only during the request event.
    EXPECT_FALSE(a.api().fileRequestConnection());  // outside the event
    ASSERT_TRUE(taken[0].connection);
    // Both requests came from B over the same link, so both name the same connection.
    EXPECT_EQ(taken[1].connection, taken[0].connection);
    EXPECT_TRUE(b.events->of(later).empty());

    a.api().serveFileRequest("\\later.bin", taken[0].fullPath, b.id(), later, taken[0].range);
    // The second file is deleted between taking it over and serving it, so that serving it finds
    // the file gone.
    std::filesystem::remove(taken[1].fullPath);
    a.api().serveFileRequest("\\gone.bin", taken[1].fullPath, b.id(), gone, taken[1].range);
    ASSERT_TRUE(waitFor([&] { return b.events->ended(later) && b.events->ended(gone); }));
    const std::vector<ReceivedFile> served = b.events->of(later);
    ASSERT_EQ(served.size(), 1U);
    EXPECT_EQ(served[0].status, FS_Complete);
    EXPECT_EQ(served[0].data, bytes.substr(10, 10));
    EXPECT_EQ(served[0].range, "10-19/50");
    EXPECT_EQ(upload(a, later)->Resource, "\\later.bin");
    ASSERT_EQ(b.events->of(gone).size(), 1U);
    EXPECT_EQ(b.events->of(gone)[0].status, FS_Canceled);
    // A successful disconnect shows that the recorded connection ID named a live connection.
    EXPECT_TRUE(a.api().disconnectByID(*taken[0].connection));  // the connection it named
}

// Route-file confirmation: every chunk is flagged "RF" and confirmed, the
// chunks under way stay within the window, and the sender ends once its last
// chunk is confirmed, not merely sent.
TEST_F(TransferTest, RouteFileConfirmationKeepsTheChunksUnderWayWithinTheWindow) {
    // With filePacket "1" the chunks are 1 KiB, so 200 KiB are sent as 200 FILE packets, each one
    // confirmed.
    const Peer a = addPeer("A", {{"routeFiles", "True"}, {"filePacket", "1"}}, true);
    const Peer b = addPeer("B");
    link(*b.node, *a.node);
    const std::string bytes = sharedFile("paced.bin", 200 * 1024);
    DispatchTable& methods = library().methodHandlers;
    // The original handlers are kept so the wrappers can pass each packet on and be swapped back
    // out at the end.
    const MethodHandler file = *methods.find("FILE");
    const MethodHandler confirmed = *methods.find("FILECONFIRM");
    int flagged = 0;
    int confirmations = 0;
    int64_t mostUnconfirmed = 0;
    std::vector<int> statusAtConfirm;
    methods.add("FILE", [&](clsPacket& pkt, const std::shared_ptr<clsSocket>& sock,
                            const std::string& source) {
        flagged += hasFlag(pkt, "RF") ? 1 : 0;
        file(pkt, sock, source);
    });
    methods.add("FILECONFIRM", [&](clsPacket& pkt, const std::shared_ptr<clsSocket>& sock,
                                   const std::string& source) {
        const std::string reqID = getText(pkt, "ReqID");
        if (const std::shared_ptr<clsFileSend> sender =
                liveSender(*currentSession(), source, reqID)) {
            // Bytes the sender has sent but that are not yet confirmed; the largest value seen
            // shows how full the window got.
            mostUnconfirmed = std::max(mostUnconfirmed,
                                       sender->completedProgress - sender->confirmedProgress);
        }
        ++confirmations;
        // The status is read before the original handler runs, so even the last confirmation sees
        // FS_Transferring.
        statusAtConfirm.push_back(upload(a, reqID)->Status);
        confirmed(pkt, sock, source);
    });
    const std::vector<ReceivedFile> chunks = fetch(b, a, "\\paced.bin");
    EXPECT_EQ(chunks.size(), 200U);
    EXPECT_EQ(flagged, 200);
    EXPECT_TRUE(writeAtRanges(chunks, folder.file("paced")) == bytes);
    // Confirmations can still arrive after the last chunk has been received.
    ASSERT_TRUE(waitFor([&] { return confirmations == 200; }));
    EXPECT_GT(mostUnconfirmed, 1024);  // more than one chunk at a time
    // All 200 confirmations see FS_Transferring, so the record moves to FS_Complete only inside
    // the original FILECONFIRM handler.
    EXPECT_EQ(std::count(statusAtConfirm.begin(), statusAtConfirm.end(), FS_Transferring), 200);
    EXPECT_EQ(upload(a, chunks.front().reqID)->Status, FS_Complete);
    EXPECT_TRUE(a->session()->fileSends.empty());
    methods.add("FILE", file);
    methods.add("FILECONFIRM", confirmed);
}

// Each chunk is packed as the session says when it goes: once encryption is
// switched on mid-transfer, the chunks after are encrypted before they are
// compressed, and the file still arrives whole.
TEST_F(TransferTest, ChunksFollowEncryptionSwitchedOnMidTransfer) {
    // Both peers share the same netPass, so B can read chunks once A starts encrypting.
    const Peer a = addPeer(
        "A",
        {{"routeFiles", "True"}, {"filePacket", "1"}, {"useComp", "True"}, {"netPass", "secret"}},
        true);
    const Peer b = addPeer("B", {{"netPass", "secret"}});
    link(*b.node, *a.node);
    std::string text;
    // The text is built until it reaches at least 400 KiB and then trimmed to exactly 400 KiB,
    // which makes 400 chunks of 1 KiB.
    for (int line = 0; text.size() < 400 * 1024; ++line) {
        text += "line " + std::to_string(line) + " of a text that compresses well\n";
    }
    text.resize(400 * 1024);
    tornel::test::writeFile(shared("text.txt"), text);
    DispatchTable& methods = library().methodHandlers;
    const MethodHandler file = *methods.find("FILE");
    std::vector<std::string> flags;
    methods.add("FILE", [&](clsPacket& pkt, const std::shared_ptr<clsSocket>& sock,
                            const std::string& source) {
        flags.push_back(getText(pkt, "Flags"));
        // Encryption is switched on while the third chunk is handled. Chunks already packed keep
        // "RF,Z", so the exact switch point is not fixed; it only has to exist.
        if (flags.size() == 3) {
            a->session()->useEnc = true;
        }
        file(pkt, sock, source);
    });
    const std::vector<ReceivedFile> chunks = fetch(b, a, "\\text.txt");
    EXPECT_TRUE(writeAtRanges(chunks, folder.file("text")) == text);
    ASSERT_EQ(flags.size(), 400U);
    const auto firstEncrypted = std::find(flags.begin(), flags.end(), "RF,KE,Z");
    EXPECT_NE(firstEncrypted, flags.end());
    // The flags must split cleanly: first only "RF,Z", then only "RF,KE,Z", with KE listed before
    // Z.
    EXPECT_TRUE(std::all_of(flags.begin(), firstEncrypted,
                            [](const std::string& f) { return f == "RF,Z"; }));
    EXPECT_TRUE(std::all_of(firstEncrypted, flags.end(),
                            [](const std::string& f) { return f == "RF,KE,Z"; }));
    methods.add("FILE", file);
}

// The serving node opened the connection: the requester's GET, and the
// chunks and confirmations after it, travel over that one connection, also
// when the serving node keeps no routes (it still knows who is at the other
// end of a connection it opened).
TEST_F(TransferTest, AFileArrivesOverTheConnectionTheServerOpened) {
    const struct {
        const char* tag;
        std::vector<std::pair<std::string, std::string>> settings;
    } cases[] = {
        {"drain", {{"routeFiles", "False"}}},
        {"RF", {{"routeFiles", "True"}}},
        {"noRoutes", {{"maxRoutes", "0"}}},
        {"noRoutesRF", {{"maxRoutes", "0"}, {"routeFiles", "True"}}},
    };
    // Each case uses new peers whose names carry the tag, so no connection or file is shared
    // between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::string tag = c.tag;
        const Peer a = addPeer("A" + tag, c.settings, true);
        const Peer b = addPeer("B" + tag);
        // The link here runs from A to B, the reverse of the other cases, so the serving node is
        // the one that opens the connection.
        link(*a.node, *b.node);
        const std::string bytes = sharedFile(tag + ".bin", 700000);

        const std::vector<ReceivedFile> chunks = fetch(b, a, "\\" + tag + ".bin");
        // 700000 bytes make two full 262144-byte chunks and a tail from 524288 to 699999.
        EXPECT_EQ(rangesOf(chunks),
                  (std::vector<std::string>{"0-262143/700000 1", "262144-524287/700000 1",
                                            "524288-699999/700000 2"}));
        EXPECT_TRUE(writeAtRanges(chunks, folder.file(tag)) == bytes);
        ASSERT_FALSE(chunks.empty());
        const std::string reqID = chunks.front().reqID;
        ASSERT_TRUE(waitFor([&] { return upload(a, reqID)->Status == FS_Complete; }));
        // The record is checked only once it reads FS_Complete, so progress has reached the last
        // byte (699999).
        EXPECT_EQ(upload(a, reqID)->lngProgress, 699999);
        EXPECT_EQ(upload(a, reqID)->extendedStatus, "");
    }
}

TEST_F(TransferTest, APushArrivesByteIdentical) {
    const Peer a = addPeer("A");
    const Peer b = addPeer("B");
    link(*b.node, *a.node);
    const std::string path = folder.file("pushed.bin");
    // 600000 bytes make three data chunks (two of 262144 and one of 75712), so with the call's own
    // FILE four chunks are expected.
    const std::string bytes = tornel::test::patternBytes(600000, 5);
    tornel::test::writeFile(path, bytes);
    auto record = std::make_shared<cXFile>();
    record->fullPath = path;
    // The last argument is the metadata; it shows up on the first chunk that arrives.
    a.api().sendFile(b.id(), "PUSH1", "", FS_Transferring, "", nullptr, record, std::string("m"));
    ASSERT_TRUE(waitFor([&] { return b.events->ended("PUSH1"); }));
    const std::vector<ReceivedFile> chunks = b.events->of("PUSH1");
    EXPECT_TRUE(writeAtRanges(chunks, folder.file("got")) == bytes);
    EXPECT_EQ(chunks.front().metadata, "m");
    // The call's own FILE follows the chunks its start sent: no data, no range.
    ASSERT_EQ(chunks.size(), 4U);
    EXPECT_EQ(std::count_if(chunks.begin(), chunks.end(),
                            [](const ReceivedFile& chunk) {
                                return chunk.range.empty() && chunk.data.empty() &&
                                       chunk.status == FS_Transferring;
                            }),
              1);
    const std::shared_ptr<cXFile> pushed = upload(a, "PUSH1");
    // A push records only the file's name as its Resource, not the full path.
    EXPECT_EQ(pushed->Resource, "pushed.bin");
    EXPECT_EQ(pushed->nodeID, b.id());
    EXPECT_EQ(pushed->Status, FS_Complete);

    // A push needs a file.
    record->fullPath.clear();
    a.api().sendFile(b.id(), "PUSH2", "", FS_Transferring, "", nullptr, record);
    record->fullPath = folder.file("none");
    a.api().sendFile(b.id(), "PUSH3", "", FS_Transferring, "", nullptr, record);
    EXPECT_EQ(a->events->errors,
              (std::vector<std::string>{
                  "Error 6: No path specified for push file send. [sendFile]",
                  "Error 7: File not found: \"" + record->fullPath + "\" [sendFile]"}));
}

TEST_F(TransferTest, TheApplicationLearnsWhichNodeSentTheBlockItHandles) {
    const Peer a = addPeer("A");
    const Peer b = addPeer("B");
    link(*b.node, *a.node);
    // A is told about B, so the block sent to B can name its sender.
    learnPeer(a, b);
    std::vector<std::string> senders;
    b.events->onReceived = [&](const ReceivedFile&) {
        // fileReceivedFrom returns a value only while the received-file event runs.
        const std::optional<std::string> from = b.api().fileReceivedFrom();
        senders.push_back(from.value_or("none"));
    };
    a.api().sendFile(b.id(), "R1", "x", FS_Transferring);
    ASSERT_TRUE(waitFor([&] { return senders.size() == 1; }));
    EXPECT_EQ(senders, std::vector<std::string>{a.id()});
    EXPECT_FALSE(b.api().fileReceivedFrom()) << "outside the event";
    EXPECT_FALSE(b.api().hasUnsentPackets());

    // What the tables know, without asking anyone.
    EXPECT_EQ(b.api().knownNodeInfo("NOBODY").ID, "");
    // Until B learns about A, B's tables hold nothing for A.
    learnPeer(b, a);
    EXPECT_EQ(b.api().knownNodeInfo(a.id()).ID, a.id());
    EXPECT_EQ(b.api().knownNodeInfo("").ID, "");
}

// A push given no request ID goes under one made for it: every chunk and the
// call's own FILE carry it, and the transfer is paced to its end.
TEST_F(TransferTest, APushWithoutARequestIDGoesUnderOneIDMadeForIt) {
    // Both pacing modes are tried, each with new peers whose names carry the tag.
    for (const bool routeFiles : {false, true}) {
        SCOPED_TRACE(routeFiles ? "route-file confirmation" : "drain pacing");
        const std::string tag = routeFiles ? "RF" : "drain";
        const Peer a = addPeer("A" + tag, {{"routeFiles", routeFiles ? "True" : "False"}});
        const Peer b = addPeer("B" + tag);
        link(*b.node, *a.node);
        const std::string path = folder.file("anonymous" + tag);
        const std::string bytes = tornel::test::patternBytes(900000, 9);
        tornel::test::writeFile(path, bytes);
        auto record = std::make_shared<cXFile>();
        record->fullPath = path;
        // The request ID is left empty, so the node makes one up; B learns it from the first chunk
        // that arrives.
        a.api().sendFile(b.id(), "", "", FS_Transferring, "", nullptr, record);
        ASSERT_TRUE(waitFor([&] { return !b.events->received.empty(); }));
        const std::string reqID = b.events->received.front().reqID;
        // Twenty seconds are allowed because 900000 bytes take four chunks, plus any waiting for
        // confirmations.
        ASSERT_TRUE(tornel::test::waitUntil([&] { return b.events->ended(reqID); }, 20000));
        // Every chunk that arrived carries the made-up ID, not a mix of IDs.
        EXPECT_EQ(b.events->of(reqID).size(), b.events->received.size());
        EXPECT_EQ(b.events->of(reqID).back().status, FS_Complete);
        EXPECT_TRUE(writeAtRanges(b.events->of(reqID), folder.file("got" + tag)) == bytes);
        ASSERT_TRUE(upload(a, reqID));
        EXPECT_TRUE(waitFor([&] { return upload(a, reqID)->Status == FS_Complete; }));
        EXPECT_EQ(upload(a, reqID)->nodeID, b.id());
    }
}

// A slow transfer: 1 KiB chunks of a 4 MiB file.
class SlowTransferTest : public TransferTest {
  protected:
    // 4 << 20 bytes in 1 KiB chunks make 4096 chunks. Members a and b are set up before this body
    // runs, so the file is created in A's share.
    SlowTransferTest() { sharedFile("slow.bin", 4 << 20); }
    Peer a = addPeer("A", {{"filePacket", "1"}}, true);
    Peer b = addPeer("B");
};

TEST_F(SlowTransferTest, OnlyTheReceiverCanCancel) {
    const Peer c = addPeer("C");
    link(*b.node, *a.node);
    link(*c.node, *a.node);
    learnPeer(b, a);
    learnPeer(c, a);
    std::string reqID;
    b.events->onReceived = [&](const ReceivedFile& chunk) {
        // As soon as the first chunk arrives, C sends a cancel for B's transfer, which C does not
        // own.
        if (b.events->received.size() == 1) {
            c.api().sendFile(a.id(), chunk.reqID, "", FS_Canceled);  // not C's transfer
        }
    };
    bool runningAfterThirdParty = false;
    a.events->onReceived = [&](const ReceivedFile& notice) {
        EXPECT_EQ(notice.status, FS_Canceled);
        // The first cancel to arrive is C's. The sender must still be alive and transferring
        // before B sends its own cancel.
        if (a.events->received.size() == 1) {
            runningAfterThirdParty = liveSender(*a->session(), b.id(), notice.reqID) != nullptr &&
                                     upload(a, notice.reqID)->Status == FS_Transferring;
            b.api().sendFile(a.id(), notice.reqID, "", FS_Canceled);
        }
    };
    reqID = b.api().requestFile("\\slow.bin", a.id());
    // Two cancel notices reach A: C's first, then B's.
    ASSERT_TRUE(waitFor([&] { return a.events->received.size() == 2; }));
    EXPECT_TRUE(runningAfterThirdParty);
    EXPECT_EQ(upload(a, reqID)->Status, FS_Canceled);
    EXPECT_TRUE(a->session()->fileSends.empty());
    // What was under way still arrives (before a message sent after it); then nothing more.
    const auto drained = [&] {
        const size_t before = b.events->messages.size();
        a.api().sendMessage("after", b.id());
        return waitFor([&] { return b.events->messages.size() == before + 1; });
    };
    ASSERT_TRUE(drained());
    const size_t got = b.events->of(reqID).size();
    // A second round trip shows that no chunk arrived after the first one drained.
    ASSERT_TRUE(drained());
    EXPECT_EQ(b.events->of(reqID).size(), got);
    // Fewer than all 4096 chunks arrived, and no final FILE marks an end.
    EXPECT_LT(got, 4096U);
    EXPECT_FALSE(b.events->ended(reqID));
}

TEST_F(SlowTransferTest, RemovingAnUploadCancelsOnlyARunningOne) {
    link(*b.node, *a.node);
    b.events->onReceived = [&](const ReceivedFile& chunk) {
        if (b.events->received.size() == 1) {
            // The running upload is removed as soon as its first chunk arrives.
            a.api().removeUpload(chunk.reqID);
        }
    };
    const std::string running = b.api().requestFile("\\slow.bin", a.id());
    ASSERT_TRUE(waitFor([&] { return b.events->ended(running); }));
    // Removing a running upload sends the receiver an FS_Canceled notice and drops the record.
    EXPECT_EQ(b.events->of(running).back().status, FS_Canceled);
    EXPECT_EQ(upload(a, running), nullptr);
    EXPECT_TRUE(a->session()->fileSends.empty());

    b.events->onReceived = nullptr;
    sharedFile("small.bin", 10);
    const std::string finished = fetch(b, a, "\\small.bin").front().reqID;
    // Removing a finished upload drops only the record; nothing more is sent to B.
    a.api().removeUpload(finished);
    EXPECT_EQ(upload(a, finished), nullptr);
    a.api().sendMessage("after", b.id());
    ASSERT_TRUE(waitFor([&] { return b.events->messages.size() == 1; }));
    EXPECT_EQ(b.events->of(finished).size(), 1U);  // nothing came after its last chunk
}

TEST_F(SlowTransferTest, ARequestUnderALiveIDReplacesItsTransferQuietly) {
    link(*b.node, *a.node);
    sharedFile("small.bin", 10);
    // Sends a raw GET with the fixed ReqID "SAME", not through requestFile, so that a second
    // request can reuse a live ID.
    const auto get = [&](const std::string& path) {
        const CurrentSessionGuard restore;
        switchSession(sessionOf(b.api()));
        clsPacket request;
        request.Method = "GET";
        request.Resource = path;
        AddField(request, "ReqID", "SAME");
        AddField(request, "Destination", a.id());
        sendPacket(request);
    };
    b.events->onReceived = [&](const ReceivedFile&) {
        // While the slow transfer is running, a second GET under the same ID asks for the small
        // file.
        if (b.events->received.size() == 1) {
            get("\\small.bin");
        }
    };
    get("\\slow.bin");
    ASSERT_TRUE(waitFor([&] { return b.events->ended("SAME"); }));
    a.api().sendMessage("after", b.id());  // arrives after anything sent before it
    ASSERT_TRUE(waitFor([&] { return b.events->messages.size() == 1; }));
    const std::vector<ReceivedFile> chunks = b.events->of("SAME");
    // The last chunk is the small file, whole: "0-9/10" with status 2.
    EXPECT_EQ(chunks.back().range + " " + std::to_string(chunks.back().status), "0-9/10 2");
    for (const ReceivedFile& chunk : chunks) {
        // The slow transfer that was replaced sends the receiver no cancel.
        EXPECT_NE(chunk.status, FS_Canceled);
    }
    const std::shared_ptr<cXFile> record = upload(a, "SAME");
    EXPECT_EQ(record->Status, FS_Complete);
    EXPECT_EQ(record->lngSize, 10);
    // There is element 0 and one record, "SAME", so the replaced transfer left no record of its
    // own.
    EXPECT_EQ(a.api().getUploads().size(), 2U);
    EXPECT_TRUE(a->session()->fileSends.empty());
}

TEST_F(SlowTransferTest, AFileThatShrinksCancelsTheTransfer) {
    link(*b.node, *a.node);
    b.events->onReceived = [&](const ReceivedFile&) {
        if (b.events->received.size() == 1) {
            // After the first chunk the file is cut from 4 MiB to 100000 bytes, so a later read
            // comes up short.
            std::filesystem::resize_file(shared("slow.bin"), 100000);
        }
    };
    const std::string reqID = b.api().requestFile("\\slow.bin", a.id());
    ASSERT_TRUE(waitFor([&] { return b.events->ended(reqID); }));
    EXPECT_EQ(b.events->of(reqID).back().status, FS_Canceled);
    EXPECT_EQ(upload(a, reqID)->Status, FS_Canceled);
    EXPECT_FALSE(a->events->errors.empty());  // the short read is reported
}

// The owner changes a shared file before half of it is sent: the
// transfer ends cancelled, never complete, and every byte that did arrive is
// the old version's at its place, so the partial can be continued.
TEST_F(TransferTest, AFileChangedWhileItIsSentNeverArrivesComplete) {
    // 8 MiB is 32 chunks of 262144 bytes; fresh uses pattern 11, so its bytes differ from the old
    // file's.
    constexpr size_t Size = 8 << 20;
    const std::string fresh = tornel::test::patternBytes(Size, 11);
    // Writes bytes over the start of the existing file without truncating it, so the size stays
    // the same.
    const auto writeInPlace = [](const std::string& path, const std::string& bytes) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    };
    const struct {
        const char* how;
        std::function<void(const std::string& path)> change;
    } cases[] = {
        {"written over in place, same size",
         [&](const std::string& path) { writeInPlace(path, fresh); }},
        {"one byte written in place", [&](const std::string& path) { writeInPlace(path, "!"); }},
        {"emptied and written again",
         [&](const std::string& path) {
             // writeFile replaces the contents with half of the new bytes, so the file is
             // rewritten and shrinks to 4 MiB.
             tornel::test::writeFile(path, fresh.substr(0, Size / 2));
         }},
        {"another file renamed over it",
         [&](const std::string& path) {
             // Renaming over the path swaps in another file, while the sender may still hold the
             // old one open.
             tornel::test::writeFile(path + ".new", fresh);
             ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
         }},
    };
    for (const std::string pacing :
         {"False", "True"}) {  // chunks paced by writes, or by confirmations
        // The same cases run once with chunks paced by writes and once paced by confirmations.
        const Peer a = addPeer("A" + pacing, {{"routeFiles", pacing}}, true);
        const Peer b = addPeer("B" + pacing);
        link(*b.node, *a.node);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.how) + ", confirmation " + pacing);
            // The old bytes are rewritten before each case, so every case starts from the same
            // file.
            const std::string old = sharedFile("big.bin", Size);
            bool changed = false;
            // Changed while the sender has half of it still to read: its
            // window may hold more than what has arrived.
            b.events->onReceived = [&](const ReceivedFile& chunk) {
                const std::shared_ptr<clsFileSend> sender =
                    liveSender(*a->session(), b.id(), chunk.reqID);
                // The change is made only once and only while the sender has read less than half
                // (4 MiB), so part of the file is still unread.
                if (!changed && chunk.status == FS_Transferring && sender &&
                    sender->completedProgress < static_cast<int64_t>(Size / 2)) {
                    changed = true;
                    c.change(shared("big.bin"));
                }
            };
            b.events->received.clear();
            const std::string reqID = b.api().requestFile("\\big.bin", a.id());
            ASSERT_TRUE(waitFor([&] { return b.events->ended(reqID); }));
            const std::vector<ReceivedFile> chunks = b.events->of(reqID);
            EXPECT_TRUE(changed);
            EXPECT_EQ(chunks.back().status, FS_Canceled);
            for (const ReceivedFile& chunk : chunks) {
                EXPECT_NE(chunk.status, FS_Complete);
                if (!chunk.range.empty()) {
                    // The offset is the number before "-" in "start-end/size". Chunks with no
                    // range, such as the cancel notice, are skipped.
                    const size_t start = std::stoull(chunk.range.substr(0, chunk.range.find('-')));
                    // Each chunk that arrived must hold the old file's bytes at its offset, so a
                    // later request can continue the partial file.
                    EXPECT_TRUE(old.compare(start, chunk.data.size(), chunk.data) == 0)
                        << chunk.range;
                }
            }
            // A full transfer would be 32 chunks; fewer shows that sending stopped early.
            EXPECT_LT(chunks.size(), Size / 262144);
            EXPECT_TRUE(waitFor([&] { return upload(a, reqID)->Status == FS_Canceled; }));
            EXPECT_FALSE(a.events->errors.empty());  // the change is reported
            // The errors are cleared so the next case has to report its own change.
            a.events->errors.clear();
        }
        b.events->onReceived = nullptr;
    }
}

// A node that does not know the way to its requester: routes are off and the
// requester never described itself.
class NoRouteTest : public TransferTest {
  protected:
    // B connects straight to A's address, not through link, and says nothing about itself; A keeps
    // no routes, so it does not know how to reach B.
    NoRouteTest() {
        EXPECT_FALSE(b.api().Connect(a->address()).empty());
        EXPECT_TRUE(waitFor([&] { return a->session()->connected; }));
        DispatchTable& methods = library().methodHandlers;
        const MethodHandler original = *methods.find("REQCONFIRM");
        // Counts each REQCONFIRM and calls onAsked before the original handler, which then handles
        // the packet as usual.
        methods.add("REQCONFIRM",
                    [this, original](clsPacket& pkt, const std::shared_ptr<clsSocket>& sock,
                                     const std::string& source) {
                        ++asked;
                        if (onAsked) {
                            onAsked(pkt, sock);
                        }
                        original(pkt, sock, source);
                    });
    }

    // A keeps no routes and B never announces itself, so A cannot find a route back to B.
    Peer a = addPeer("A", {{"maxRoutes", "0"}}, true);
    Peer b = addPeer("B", {{"announceSelf", "False"}});
    int asked = 0;
    std::function<void(const clsPacket&, const std::shared_ptr<clsSocket>&)> onAsked;
};

TEST_F(NoRouteTest, AHeldChunkGoesOnceTheRouteIsKnown) {
    const std::string bytes = sharedFile("late.bin", 700000);
    std::shared_ptr<cXFile> recordWhileHeld;
    // On the first REQCONFIRM a copy of the held record is saved. B is then made to send its info
    // over that socket, so A learns the route.
    onAsked = [&](const clsPacket& pkt, const std::shared_ptr<clsSocket>& sock) {
        const std::shared_ptr<cXFile> record = upload(a, getText(pkt, "ReqID"));
        recordWhileHeld = std::make_shared<cXFile>(*record);
        sendInfo("BROADCAST", sock);  // the requester describes itself at last
    };
    const std::vector<ReceivedFile> chunks = fetch(b, a, "\\late.bin");
    // A single REQCONFIRM is enough once the route becomes known.
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(recordWhileHeld);
    // While held, the record has status 0 and "Re-routing".
    EXPECT_EQ(recordWhileHeld->Status, 0);
    EXPECT_EQ(recordWhileHeld->extendedStatus, "Re-routing");
    EXPECT_EQ(rangesOf(chunks),
              (std::vector<std::string>{"0-262143/700000 1", "262144-524287/700000 1",
                                        "524288-699999/700000 2"}));
    EXPECT_TRUE(writeAtRanges(chunks, folder.file("late")) == bytes);
    const std::string reqID = chunks.front().reqID;
    // Once the route is known, the held chunks go in order and the record finishes with no
    // extended status.
    ASSERT_TRUE(waitFor([&] { return upload(a, reqID)->lngProgress == 699999; }));
    EXPECT_EQ(upload(a, reqID)->Status, FS_Complete);
    EXPECT_EQ(upload(a, reqID)->extendedStatus, "");
}

TEST_F(NoRouteTest, TheFifthFailureGivesUp) {
    sharedFile("never.bin", 1000);
    const std::vector<ReceivedFile> chunks = fetch(b, a, "\\never.bin");
    // With no route ever learned, four REQCONFIRM rounds come and go before the transfer is given
    // up.
    EXPECT_EQ(asked, 4);
    ASSERT_EQ(chunks.size(), 1U);  // the notice that it was given up
    EXPECT_EQ(chunks[0].status, FS_Canceled);
    const std::shared_ptr<cXFile> record = upload(a, chunks[0].reqID);
    EXPECT_EQ(record->Status, FS_Canceled);
    // A transfer given up on routing ends FS_Canceled with "Routing failed", and its sender is
    // released.
    EXPECT_EQ(record->extendedStatus, "Routing failed");
    EXPECT_TRUE(a->session()->fileSends.empty());
}

}  // namespace
}  // namespace qel::test
