#pragma once

#include "core/downloads/download_manager.h"
#include "download_fixture.h"
#include "support/download_phases.h"
#include "support/peer_node.h"
#include "support/scripted_prompts.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tornel::test {

constexpr int64_t FileSize = 1000000;  // sent in blocks of 1 KiB
constexpr int64_t StopAfter = 400000;

inline std::string madeFolder(const test::TempFolder& folder, const std::string& name) {
    std::filesystem::create_directories(folder.file(name));
    return folder.file(name);
}

// One run of the program's core in a program folder, its node connected to
// the peers it is given.
struct CoreRun {
    CoreRun(const std::string& programFolder, const std::vector<const test::PeerNode*>& peers)
        : state(programFolder, CommandLine()) {
        state.ui.prompts = prompts;
        state.ui.shell = shell;
        state.ui.tray = tray;
        state.NodeGUID = GUID();
        state.Name = "Tester";
        state.Timeout = 3000;
        state.Port = test::freePort();
        state.ShowTransWindow = false;
        initNetwork(state);
        for (const test::PeerNode* peer : peers) {
            state.qelSession->Connect(peer->address());
        }
        for (const test::PeerNode* peer : peers) {
            EXPECT_TRUE(waitUntil([&] {
                return test::knowsNodeOnPort(*state.qelSession, peer->nodeID, peer->port);
            }));
        }
    }
    ~CoreRun() {
        state.downloads.clear();
        state.qelSession->shutDown();
    }

    std::shared_ptr<test::ScriptedPrompts> prompts = std::make_shared<test::ScriptedPrompts>();
    std::shared_ptr<test::DownloadShell> shell = std::make_shared<test::DownloadShell>();
    std::shared_ptr<test::RecordingTray> tray = std::make_shared<test::RecordingTray>();
    AppState state;
};

// The program's core downloading into "Files" of its program folder from
// two peer nodes on loopback, "NODE-B" and "NODE-C", each sharing a folder
// of its own. The core can be started again on the same program folder, as
// after a crash or an exit.
class ContinuedDownloadTest : public ::testing::Test {
  protected:
    ContinuedDownloadTest() {
        madeFolder(folder, "Files");
        start();
    }
    ~ContinuedDownloadTest() override { core.reset(); }

    // Starts the core, or starts it again: what the run before held in
    // memory is gone, what it wrote to disk stays.
    void start() {
        core.reset();
        core.emplace(folder.path(), std::vector<const test::PeerNode*>{&b, &c});
    }
    AppState& state() { return core->state; }

    // A file `name` of `size` bytes that `peer` shares, made from `seed`; its bytes.
    static std::string share(const test::PeerNode& peer, const std::string& name, int64_t size,
                             size_t seed) {
        std::string bytes = test::patternBytes(static_cast<size_t>(size), seed);
        writeFile(peer.sharedDir + "/" + name, bytes);
        return bytes;
    }
    std::string local(const std::string& name) const { return folder.file("Files/" + name); }

    // Downloads `remotePath` of the node `nodeID` to "Files/`name`"; the new record.
    std::shared_ptr<cDownload> download(const std::string& nodeID, const std::string& remotePath,
                                        const std::string& name) {
        downloadFile(state(), remotePath, local(name), nodeID);
        return state().downloads.item(state().downloads.count());
    }
    std::shared_ptr<cDownload> last() { return state().downloads.item(state().downloads.count()); }
    static bool ended(const std::shared_ptr<cDownload>& dl) {
        return waitUntil([&] { return dl->Status() >= DL_Complete; }, 60000);
    }
    // Stops `dl` as the user's Stop does once it holds more than `bytes`;
    // the bytes it holds then.
    static int64_t stopAfter(const std::shared_ptr<cDownload>& dl, int64_t bytes) {
        auto& window = static_cast<test::RecordingDownloadWindow&>(*dl->statusWindow);
        cDownload* running = dl.get();
        window.onProgress = [running, bytes](const std::string&) {
            if (running->Status() == DL_Downloading && running->bytesPresent() > bytes) {
                running->cancelOp();
            }
        };
        EXPECT_TRUE(ended(dl));
        window.onProgress = nullptr;
        EXPECT_EQ(dl->Status(), DL_Cancelled);
        return dl->bytesPresent();
    }
    // Whether `dl` ended Complete with exactly `bytes` under its name.
    static bool completeWith(const std::shared_ptr<cDownload>& dl, const std::string& bytes) {
        return ended(dl) && dl->Status() == DL_Complete && readFile(dl->localPath) == bytes;
    }

    test::TempFolder folder;
    test::PeerNode b{"NODE-B", "B", madeFolder(folder, "share-b")};
    test::PeerNode c{"NODE-C", "C", madeFolder(folder, "share-c")};
    std::optional<CoreRun> core;
};

}  // namespace tornel::test
