/*
 * Starts the node program as separate processes, drives each through text commands and checks the
 * quoted lines it prints: messaging and ping, discovery between two loopback addresses, shared
 * file listing and transfer, pushes, remote calls, searches and logins. Each test starts A, reads
 * its ID, then starts B with --connect at A's port and waits for a connectionEstab line before
 * sending commands. lineStartingWith returns the next line with a given prefix, so two calls with
 * one prefix give successive lines, as the search checks rely on.
 */
#include "support/file_contents.h"
#include "support/free_port.h"
#include "support/node_process.h"
#include "support/socket_recorder.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using tornel::test::freePort;
using tornel::test::NodeProcess;

QString number(int value) {
    return QString::number(value);
}

TEST(QelNodeProgram, TwoNodesConnectAndExchangeAMessageAndAPing) {
    const int portA = freePort();
    const int portB = freePort();
    NodeProcess a({"--name", "A", "--port", number(portA), "--set", "Timeout=500"});
    ASSERT_TRUE(a.started());
    const std::string idA = a.readyID();  // A listens before B connects to it
    ASSERT_FALSE(idA.empty());
    NodeProcess b(
        {"--name", "B", "--port", number(portB), "--connect", "127.0.0.1:" + number(portA)});
    ASSERT_TRUE(b.started());
    const std::string idB = b.readyID();
    ASSERT_FALSE(idB.empty());
    // B, which dialled A, reports A's address with its port; A reports only B's address.
    ASSERT_TRUE(
        b.lineStartingWith("connectionEstab \"127.0.0.1:" + std::to_string(portA) + "\" 2"));
    ASSERT_TRUE(a.lineStartingWith("connectionEstab \"127.0.0.1\" 1"));

    // The message is expected back in the same quoted, escaped form it was sent in.
    a.command("msg " + idB + " chat \"hello\\r\\nthere\"");
    EXPECT_EQ(b.lineStartingWith("MessageReceived"),
              "MessageReceived \"" + idA + "\" \"chat\" \"hello\\r\\nthere\"");

    // A pings B once it has B's description from B's announcement, which
    // may reach A after the message has reached B: until then a ping gives
    // -1 at once.
    const std::string prefix = "ping \"" + idB + "\" ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int roundTrip = -1;
    // Each try waits at most the 2000 ms ping timeout or gives -1 at once; the 20 s deadline
    // bounds the retries, and a final -1 fails the check below.
    while (roundTrip < 0 && std::chrono::steady_clock::now() < deadline) {
        a.command("ping " + idB + " 2000");
        const std::optional<std::string> ping = a.lineStartingWith("ping ");
        ASSERT_TRUE(ping);
        ASSERT_TRUE(ping->starts_with(prefix)) << *ping;
        // The line reads ping "<idB>" <ms>, so the number after the prefix is the round trip, or
        // -1.
        roundTrip = std::stoi(ping->substr(prefix.size()));
    }
    EXPECT_GE(roundTrip, 0);
}

TEST(QelNodeProgram, NodesOnTwoLoopbackAddressesFindEachOtherAlsoAfterARestart) {
    const int udpPort = freePort(SOCK_DGRAM);
    const int portA = freePort();
    const int portB = freePort();
    const QStringList argumentsB = {"--name",        "B",      "--port",   number(portB), "--udp",
                                    number(udpPort), "--bind", "127.0.0.2"};
    NodeProcess a({"--name", "A", "--port", number(portA), "--udp", number(udpPort)});
    std::optional<NodeProcess> b(std::in_place, argumentsB);
    ASSERT_TRUE(a.started() && b->started());
    ASSERT_FALSE(a.readyID().empty());
    ASSERT_FALSE(b->readyID().empty());

    a.command("discover 500 127.0.0.2");
    EXPECT_EQ(a.lineStartingWith("discovered"),
              "discovered \"127.0.0.2:" + std::to_string(portB) + "\"");
    // The count closes the search: one node answered within the 500 ms.
    EXPECT_EQ(a.lineStartingWith("discover done"), "discover done 1");
    const auto answered = std::chrono::steady_clock::now();

    // B restarts and searches again once A's answer to it is a few seconds
    // old: A answers it again.
    b.reset();
    // The new B reuses argumentsB, so it has the same TCP port, UDP port and address as before.
    b.emplace(argumentsB);
    ASSERT_FALSE(b->readyID().empty());
    // Timed from A's first answer, not from the restart: if the restart took over 3.1 s, the
    // search starts at once.
    std::this_thread::sleep_until(answered + std::chrono::milliseconds(3100));
    b->command("discover 500 127.0.0.1");
    EXPECT_EQ(b->lineStartingWith("discovered"),
              "discovered \"127.0.0.1:" + std::to_string(portA) + "\"");
    b->command("connect 127.0.0.1:" + std::to_string(portA));
    EXPECT_TRUE(a.lineStartingWith("connectionEstab"));
}

TEST(QelNodeProgram, ListsAnotherNodesShareAndGivesAFilesSizeAndHash) {
    const tornel::test::TempFolder shared;
    tornel::test::writeFile(shared.file("a b.txt"), "abc");
    ASSERT_EQ(::mkdir(shared.file("folder").c_str(), 0755), 0);
    const int portA = freePort();
    NodeProcess a(
        {"--name", "A", "--port", number(portA), "--share", QString::fromStdString(shared.path())});
    ASSERT_TRUE(a.started());
    const std::string idA = a.readyID();
    ASSERT_FALSE(idA.empty());
    NodeProcess b(
        {"--name", "B", "--port", number(freePort()), "--connect", "127.0.0.1:" + number(portA)});
    ASSERT_TRUE(b.started());
    ASSERT_FALSE(b.readyID().empty());
    ASSERT_TRUE(b.lineStartingWith("connectionEstab"));

    b.command("contents " + idA + " \\\\");
    // Entry 0 is an empty string, then the folder before the file, each a path from the share's
    // root written with backslashes, the folder with a trailing one.
    EXPECT_EQ(b.lineStartingWith("contents 0"), "contents 0 \"\"");
    EXPECT_EQ(b.lineStartingWith("contents 1"), "contents 1 \"\\\\folder\\\\\"");
    EXPECT_EQ(b.lineStartingWith("contents 2"), "contents 2 \"\\\\a b.txt\"");
    // The path is given with a forward slash yet names the same file; the answer starts with its
    // size, 3 for the bytes abc.
    b.command("fileinfo " + idA + " \"/a b.txt\" 0");
    EXPECT_EQ(b.lineStartingWith("fileinfo"), "fileinfo 3 \"900150983cd24fb0d6963f7d28e17f72\"");
}

TEST(QelNodeProgram, DownloadsAndPushesFilesAndShowsUploadsAndStatistics) {
    const tornel::test::TempFolder folder;
    ASSERT_EQ(::mkdir(folder.file("share").c_str(), 0755), 0);
    const std::string bytes = tornel::test::patternBytes(600000, 1);
    tornel::test::writeFile(folder.file("share/f.bin"), bytes);
    const int portA = freePort();
    NodeProcess a({"--name", "A", "--port", number(portA), "--share",
                   QString::fromStdString(folder.file("share"))});
    const std::string idA = a.readyID();
    ASSERT_FALSE(idA.empty());
    NodeProcess b(
        {"--name", "B", "--port", number(freePort()), "--connect", "127.0.0.1:" + number(portA)});
    const std::string idB = b.readyID();
    ASSERT_FALSE(idB.empty());
    ASSERT_TRUE(b.lineStartingWith("connectionEstab"));

    // The whole file, then its end again into a second file.
    const std::string whole = folder.file("whole.bin");
    // A dash asks for the whole file; the line after get carries the request ID, used to find the
    // matching got and upload lines.
    b.command("get " + idA + " \\f.bin - " + whole);
    const std::optional<std::string> get = b.lineStartingWith("get ");
    ASSERT_TRUE(get);
    const std::string reqID = get->substr(4);
    EXPECT_EQ(b.lineStartingWith("got " + reqID), "got " + reqID + " 2 600000");
    EXPECT_TRUE(tornel::test::readFile(whole) == bytes);
    EXPECT_TRUE(a.lineStartingWith("FileRequest \"\\\\f.bin\""));
    // Asking from offset 599990 to the end gives 600000 − 599990 = 10 bytes.
    b.command("get " + idA + " \\f.bin 599990- " + folder.file("end.bin"));
    EXPECT_TRUE(b.lineStartingWith("got ").value_or("").ends_with(" 2 10"));
    // A missing file answers with status 3 and no bytes, where both fetches above ended with
    // status 2.
    b.command("get " + idA + " \\missing.bin");
    EXPECT_TRUE(b.lineStartingWith("got ").value_or("").ends_with(" 3 0"));

    a.command("uploads");
    const std::optional<std::string> upload = a.lineStartingWith("upload ");
    ASSERT_TRUE(upload);
    // The first upload line is the whole-file fetch, matched by its request ID and B's ID.
    EXPECT_TRUE(upload->starts_with("upload " + reqID + " \"" + idB + "\" \"\\\\f.bin\" "))
        << *upload;
    EXPECT_TRUE(upload->ends_with(" 2 599999 600000 \"\"")) << *upload;
    EXPECT_EQ(a.lineStartingWith("uploads done"), "uploads done 2");

    // A pushes a file of its own to B, which takes it.
    b.command("take PUSHED");
    EXPECT_EQ(b.lineStartingWith("take "), "take \"PUSHED\"");
    tornel::test::writeFile(folder.file("mine.txt"), "pushed bytes");
    a.command("push " + idB + " " + folder.file("mine.txt") + " PUSHED");
    EXPECT_EQ(a.lineStartingWith("push "), "push \"PUSHED\"");
    // 12 is the length of the pushed text.
    EXPECT_EQ(b.lineStartingWith("FileReceived \"PUSHED\" 12"), "FileReceived \"PUSHED\" 12 2");

    b.command("stats");
    const std::optional<std::string> stats = b.lineStartingWith("stats ");
    ASSERT_TRUE(stats);
    // Only the last quoted field of the stats line is checked.
    EXPECT_TRUE(stats->ends_with(" \"2.1.246\"")) << *stats;
}

TEST(QelNodeProgram, CallsSearchesLogInAndAccounts) {
    const tornel::test::TempFolder shared;
    tornel::test::writeFile(shared.file("notes.txt"), "n");
    const int portA = freePort();
    NodeProcess a({"--name", "Alice", "--port", number(portA), "--rpc-echo", "Echo", "--share",
                   QString::fromStdString(shared.path())});
    ASSERT_TRUE(a.started());
    const std::string idA = a.readyID();
    ASSERT_FALSE(idA.empty());
    NodeProcess b({"--name", "B", "--port", number(freePort()), "--set", "Timeout=300", "--connect",
                   "127.0.0.1:" + number(portA)});
    ASSERT_TRUE(b.started());
    ASSERT_FALSE(b.readyID().empty());
    ASSERT_TRUE(b.lineStartingWith("connectionEstab"));

    b.command("call " + idA + " echo one \"two words\"");
    const std::optional<std::string> call = b.lineStartingWith("call ");
    // call with its space is five characters, so a size over 7 leaves a request ID of at least
    // three.
    ASSERT_TRUE(call && call->size() > 7) << call.value_or("");
    const std::string reqID = call->substr(5);
    EXPECT_EQ(b.lineStartingWith("RemoteProcReturn"),
              "RemoteProcReturn \"echo\" [ \"one\" \"two words\" ] " + reqID + " \"" + idA + "\"");
    EXPECT_TRUE(a.lineStartingWith("RemoteProcCall \"echo\""));
    b.command("call " + idA + " Other");
    // A name A never bound still gets an answer, RPC_UNBOUND, rather than no reply.
    EXPECT_TRUE(b.lineStartingWith("RemoteProcReturn \"Other\" \"RPC_UNBOUND\""));

    // LIC finds Alice, so the node search matches part of a name regardless of case; a done line
    // with the count follows the hits.
    b.command("search node LIC");
    EXPECT_EQ(b.lineStartingWith("search "), "search \"" + idA + "\" \"Alice\"");
    EXPECT_EQ(b.lineStartingWith("search "), "search done 1");
    // The ? stands for one character, and the pattern matches only part of the file name.
    b.command("search file \"n?tes\"");
    EXPECT_EQ(b.lineStartingWith("search "), "search \"" + idA + "\" \"\\\\notes.txt\"");
    EXPECT_EQ(b.lineStartingWith("search "), "search done 1");

    // Accounts live on B: update makes carol with password pw, a wrong password fails, and after
    // remove the right one fails too.
    b.command("user update carol pw");
    b.command("login carol wrong");
    EXPECT_EQ(b.lineStartingWith("login"), "login false");
    b.command("login carol pw");
    EXPECT_EQ(b.lineStartingWith("login"), "login true");
    b.command("user remove carol");
    b.command("login carol pw");
    EXPECT_EQ(b.lineStartingWith("login"), "login false");
}

}  // namespace
