#pragma once

#include "lines.h"

#include "core/downloads/download_manager.h"
#include "core/interfaces/prompts.h"
#include "core/network/session.h"
#include "core/program/command_line.h"
#include "core/program/program.h"
#include "core/program/program_folder.h"
#include "core/program/shutdown.h"
#include "core/program/termination_signals.h"
#include "core/state/app_state.h"
#include "core/state/download.h"
#include "core/util/safe_local_name.h"
#include "platform/desktop_services.h"
#include "platform/event_loop.h"
#include "platform/socket_control.h"
#include "support/process_resources.h"
#include "ui/program_actions.h"
#include "ui/ui_shell.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

// The real program, brought up as its main() does (the Qt GUI application,
// the windows, the settings of its program folder $TORNEL_HOME), in a
// process of the benchmark that follows commands on standard input:
//   "known <nodeID>"             says "known" once the node is known
//   "cpu"                        says "cpu <seconds>": the processor time
//                                (user and system) the process has used
//   "get <nodeID> <remotePath>"  downloads the file as a double-click in the
//                                Explore view does; says "done <ms> <bytes>
//                                <local path>" or "failed <why>"
// It says "ready" once started; the end of its input ends the program as a
// termination signal does.
namespace bench::program_process {

// What the program would ask the user goes to standard error, with the
// answer that changes nothing: a benchmark must never wait for a person.
class UnattendedPrompts : public tornel::Prompts {
  public:
    tornel::PromptAnswer messageBox(const std::string& text, tornel::PromptButtons buttons,
                                    tornel::PromptIcon icon, const std::string& title) override {
        std::fprintf(stderr, "Tornel would ask: %s\n", text.c_str());
        return Prompts::messageBox(text, buttons, icon, title);
    }
};

// Follows the commands inside the running program.
class Commands {
  public:
    explicit Commands(tornel::AppState& state)
        : state_(state), input_(STDIN_FILENO, QSocketNotifier::Read) {
        QObject::connect(&input_, &QSocketNotifier::activated, &input_, [this] { readInput(); });
        ticker_.setInterval(10);
        QObject::connect(&ticker_, &QTimer::timeout, &ticker_, [this] { tick(); });
        ticker_.start();
    }

  private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kStallBound = std::chrono::seconds(60);

    // A download the benchmark waits for.
    struct Watched {
        std::shared_ptr<tornel::cDownload> download;
        Clock::time_point start;
        int64_t bytes = -1;
        Clock::time_point lastProgress;
    };

    void readInput() {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input_.setEnabled(false);
            tornel::endWithoutQuestion(state_);
            return;
        }
        pending_.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            const std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            handle(line);
        }
    }

    void handle(const std::string& line) {
        std::istringstream words(line);
        std::string command;
        std::string nodeID;
        words >> command >> nodeID;
        if (command == "known") {
            awaitedNode_ = nodeID;
        } else if (command == "cpu") {
            say("cpu " + std::to_string(tornel::test::processCpuSeconds()));
        } else if (command == "get") {
            std::string remotePath;
            std::getline(words >> std::ws, remotePath);
            // A posted step, as the window's handler runs from the event loop.
            QTimer::singleShot(0, &ticker_, [this, nodeID, remotePath] { get(nodeID, remotePath); });
        } else {
            say("failed unknown command: " + line);
        }
        ticker_.start();
    }

    void get(const std::string& nodeID, const std::string& remotePath) {
        const std::optional<std::string> name = tornel::localNameOf(remotePath);
        if (!name) {
            say("failed no local name for " + remotePath);
            return;
        }
        const Clock::time_point start = Clock::now();
        tornel::downloadFile(state_, remotePath, state_.DownloadPath + "/" + *name, nodeID);
        for (const std::shared_ptr<tornel::cDownload>& download : state_.downloads.snapshot()) {
            if (download->remotePath == remotePath && download->nodeID == nodeID) {
                watched_ = Watched{download, start, -1, start};
            }
        }
        if (!watched_) {
            say("failed the download of " + remotePath + " was not set up");
        }
        ticker_.start();
    }

    void tick() {
        if (!readySaid_ && state_.started) {
            readySaid_ = true;
            say("ready");
        }
        if (!awaitedNode_.empty() && state_.qelSession &&
            !state_.qelSession->knownNodeInfo(awaitedNode_).ID.empty()) {
            awaitedNode_.clear();
            say("known");
        }
        if (watched_) {
            follow(*watched_);
        }
        if (readySaid_ && awaitedNode_.empty() && !watched_) {
            ticker_.stop();  // nothing to wait for: the program runs undisturbed
        }
    }

    // A download's status and its text, whether the record keeps them as
    // fields (older trees, which a comparison also builds) or derives them.
    template <class Download>
    static auto statusOf(const Download& download) {
        if constexpr (requires { download.Status(); }) {
            return download.Status();
        } else {
            return download.Status;
        }
    }
    template <class Download>
    static std::string extendedStatusOf(const Download& download) {
        if constexpr (requires { download.extendedStatus(); }) {
            return download.extendedStatus();
        } else {
            return download.extendedStatus;
        }
    }

    void follow(Watched& watched) {
        const tornel::cDownload& download = *watched.download;
        const Clock::time_point now = Clock::now();
        if (tornel::isFinished(download)) {
            if (statusOf(download) == tornel::DL_Complete) {
                const std::chrono::duration<double, std::milli> took = now - watched.start;
                say("done " + std::to_string(took.count()) + " " + std::to_string(download.lngSize) +
                    " " + download.localPath);
            } else {
                const std::string reason = extendedStatusOf(download);
                say("failed the download was cancelled" + (reason.empty() ? "" : " (" + reason + ")"));
            }
            watched_.reset();
            return;
        }
        if (download.lngProgress != watched.bytes) {
            watched.bytes = download.lngProgress;
            watched.lastProgress = now;
        } else if (now - watched.lastProgress > kStallBound) {
            say("failed the download made no progress for 60 s at byte " +
                std::to_string(watched.bytes + 1) + " (" + extendedStatusOf(download) + ")");
            watched_.reset();
        }
    }

    tornel::AppState& state_;
    QSocketNotifier input_;
    QTimer ticker_;
    std::string pending_;
    bool readySaid_ = false;
    std::string awaitedNode_;
    std::optional<Watched> watched_;
};

// Runs the program until its input ends; its exit code.
inline int run(int argc, char** argv) {
    platform::setBindAddress("127.0.0.1");  // never a real network
    platform::preferPlainEventDispatcher();
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    platform::installDesktopServices();

    const std::string folder =
        tornel::findProgramFolder(QCoreApplication::applicationDirPath().toStdString());
    tornel::AppState state(folder, tornel::CommandLine());
    state.ui.prompts = std::make_shared<UnattendedPrompts>();
    tornel::ui::ProgramActions actions(state);
    tornel::ui::installUserInterface(state, std::make_shared<tornel::ui::UiShell>(state, actions));

    tornel::Program program(state);
    const tornel::TerminationSignals terminationSignals(
        [&state] { tornel::endWithoutQuestion(state); });
    const Commands commands(state);
    const int exitCode = program.run();
    state.ui = tornel::UserInterface{};
    return exitCode;
}

}  // namespace bench::program_process
