// Lists a shared tree of 100 000 entries recursively from another node of the
// same process (GETCONTENTS answered with one CONTENTS), beside `find` over
// the same tree, and prints both and their ratio (goal: within 1.3x).
#include "platform/event_loop.h"
#include "platform/socket_control.h"
#include "qellib/qel.h"
#include "qellib/settings.h"
#include "support/free_port.h"
#include "timing.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

// Top-level folders of the tree, each of which gets kFilesPerFolder empty files.
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 999;  // with the folders, 100 000 entries

// Stops at the first failure and returns false. mkdir fails if a folder already exists, so the
// root must start empty, as a new QTemporaryDir does. Each file is created empty and closed at
// once.
bool makeTree(const std::string& root) {
    for (int f = 0; f < kFolders; ++f) {
        const std::string folder = root + "/album " + std::to_string(f);
        if (::mkdir(folder.c_str(), 0755) != 0) {
            return false;
        }
        for (int i = 0; i < kFilesPerFolder; ++i) {
            const std::string file = folder + "/track " + std::to_string(i) + ".mp3";
            const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0) {
                return false;
            }
            ::close(fd);
        }
    }
    return true;
}

// Every entry below the root, as `find` prints them (read whole).
size_t listWithFind(const std::string& root) {
    // -L follows symbolic links and -mindepth 1 leaves out the root itself, so the count covers
    // only entries below it.
    return bench::commandLines("find -L '" + root + "' -mindepth 1");
}

// Serialises a settings set holding the node's ID and a Timeout of 60000 as the XML that
// Initialise takes.
std::string settings(const std::string& nodeID) {
    qel::cSettings s;
    s.SaveSetting("nodeID", nodeID);
    s.SaveSetting("Timeout", int64_t{60000});
    return s.getXML();
}

}  // namespace

int main(int argc, char** argv) {
    platform::preferPlainEventDispatcher();  // as the program and the test node run
    QCoreApplication application(argc, argv);
    platform::setBindAddress("127.0.0.1");
    QTemporaryDir folder;
    std::string root = folder.path().toStdString();
    if (!folder.isValid() || !makeTree(root)) {
        std::fprintf(stderr, "could not make the tree in %s\n", root.c_str());
        return 1;
    }
    // Node a shares the tree under root, while node b shares nothing and only asks for the
    // listing.
    qel::cQEL a;
    qel::cQEL b;
    // a listens on this port and b connects to it; b's own port is a different free one.
    const int port = tornel::test::freePort();
    a.Initialise("A", port, qel::role_Peer, "BENCH", root, settings("NODE-A"));
    b.Initialise("B", tornel::test::freePort(), qel::role_Peer, "BENCH", {}, settings("NODE-B"));
    // Connect returning an empty string counts as a failure.
    if (!a.Listen() || b.Connect("127.0.0.1:" + std::to_string(port)).empty()) {
        std::fprintf(stderr, "the two nodes could not connect\n");
        return 1;
    }
    size_t listed = 0;
    size_t found = 0;
    const double listSeconds = bench::bestSeconds<size_t>(
        [&] {
            // "\\" names the root of a's share, and the third argument of getContents asks for a
            // recursive listing.
            std::string path = "\\";
            // The entry count is one less than the number of returned elements, and main exits
            // with 0 only when it equals find's count.
            return b.getContents(path, "NODE-A", true).size() - 1;
        },
        listed);
    const double findSeconds =
        bench::bestSeconds<size_t>([&] { return listWithFind(root); }, found);
    // Example: 100 folders × (999 files + 1 folder) = 100 000 entries.
    std::printf("tree: %d entries\n", kFolders * (kFilesPerFolder + 1));
    std::printf("getContents(\"\\\", recursive): %7.3f s  %zu entries\n", listSeconds, listed);
    std::printf("find -L -mindepth 1:          %7.3f s  %zu entries\n", findSeconds, found);
    // A ratio above 1 means the node listing took longer than find.
    std::printf("getContents / find (goal <= 1.3) ratio %.2f\n", listSeconds / findSeconds);
    return listed == found ? 0 : 1;
}
