// download_core: the program's core without windows, in a program folder of
// its own, downloading one file from one node as a double-click starts it;
// for tests of what a download leaves on disk when its program is killed.
//
//   download_core FOLDER NODE-ID SENDER-ADDRESS SENDER-ID REMOTE-PATH [STOP-AT]
//
// It prints "range START" once the download asks for its bytes (-1 for the
// whole file), "progress BYTES" as the bytes present grow, and "ended
// STATUS REASON" when the download ends. With STOP-AT, once that many bytes
// are present it prints "stopped BYTES" and runs nothing more (no event, no
// write) until it is killed, as a program that crashes there.
#include "core/downloads/download_manager.h"
#include "core/network/connections.h"
#include "core/network/node_bring_up.h"
#include "core/state/app_state.h"
#include "platform/event_loop.h"
#include "platform/socket_control.h"
#include "qellib/qel.h"
#include "support/free_port.h"

#include <QCoreApplication>
#include <QDir>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool knows(tornel::AppState& state, const std::string& nodeID) {
    const auto info = state.qelSession->getNodeInfo(nodeID, true);
    return !info.empty() && info[0].ID == nodeID;
}

}  // namespace

int main(int argc, char** argv) {
    platform::preferPlainEventDispatcher();
    QCoreApplication application(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 5) {
        std::fprintf(stderr,
                     "usage: download_core FOLDER NODE-ID SENDER-ADDRESS SENDER-ID REMOTE-PATH "
                     "[STOP-AT]\n");
        return 2;
    }
    const std::string& folder = args[0];
    const std::string& senderAddress = args[2];
    const std::string& senderID = args[3];
    const std::string& remotePath = args[4];
    const int64_t stopAt = args.size() > 5 ? std::stoll(args[5]) : -1;  // -1: never
    platform::setBindAddress("127.0.0.1");

    tornel::AppState state(folder, tornel::CommandLine());
    state.NodeGUID = args[1];
    state.Name = "Receiver";
    state.Timeout = 2000;
    state.Port = tornel::test::freePort();
    state.DownloadPath = folder + "/Files";
    QDir().mkpath(QString::fromStdString(state.DownloadPath));
    tornel::initNetwork(state);
    state.serverList.add(senderAddress, senderAddress);
    tornel::connectTo(state);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!knows(state, senderID)) {
        if (std::chrono::steady_clock::now() > deadline) {
            say("ended no sender");
            return 1;
        }
        platform::waitEvents(10);
    }

    const std::string name = remotePath.substr(remotePath.find_last_of('\\') + 1);
    tornel::downloadFile(state, remotePath, state.DownloadPath + "/" + name, senderID);
    const std::shared_ptr<tornel::cDownload> dl = state.downloads.item(1);
    bool rangeSaid = false;
    int64_t present = 0;
    while (dl->Status() != tornel::DL_Complete && dl->Status() != tornel::DL_Cancelled) {
        platform::waitEvents(10);
        if (!rangeSaid && dl->Status() == tornel::DL_Downloading && dl->Range) {
            rangeSaid = true;
            say("range " + std::to_string(dl->Range->lngStart));
        }
        if (dl->bytesPresent() != present) {
            present = dl->bytesPresent();
            say("progress " + std::to_string(present));
        }
        if (stopAt >= 0 && present >= stopAt) {
            say("stopped " + std::to_string(present));
            for (;;) {
                ::pause();
            }
        }
    }
    say("ended " + std::to_string(dl->Status()) + " " + dl->extendedStatus());
    state.qelSession->shutDown();
    return 0;
}
