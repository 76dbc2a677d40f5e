// Two copies of the real program, each brought up as Tornel starts it (its
// Qt GUI application on the offscreen platform, its windows, the default
// settings of a fresh program folder with one shared folder, one server and
// one grant), one downloading a file from the other over loopback as a
// double-click in the Explore view starts it; beside a plain TCP copy of the
// same file in 256 KiB blocks in the same run. Each download is checked
// byte for byte; the processor time of both programs is measured over it.
//
//   bench_program_transfer [random-MiB] [text-MiB]   (1024 and 256 by default)
//
// It prints, for random bytes and for text (the system's C headers):
//   program transfer random: R MB/s; sender S s/GiB; receiver V s/GiB; plain copy P MB/s
//   program transfer text: R MB/s; sender S s/GiB; receiver V s/GiB; plain copy P MB/s
// and for the random file through a relay that holds every byte 5 ms in each
// direction:
//   program transfer delayed: R MB/s
//
// The program starts copies of itself for the programs, the relay and the two
// sides of the plain copy (the roles in main).
#include "harness/child_process.h"
#include "harness/delay_relay.h"
#include "harness/failure.h"
#include "harness/plain_tcp_copy.h"
#include "harness/program_process.h"
#include "harness/source_files.h"

#include "core/settings/settings_file.h"
#include "core/util/utilities.h"
#include "support/free_port.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace {

using bench::ChildProcess;
using bench::Failure;

constexpr int64_t kMiB = int64_t{1} << 20;
constexpr double kGiB = double(int64_t{1} << 30);
constexpr int64_t kPlainBlock = 256 * 1024;
constexpr auto kRelayDelay = std::chrono::milliseconds(5);
// How long a program may take to come up and to find its peer.
constexpr double kStartSeconds = 120;

// The bound on one transfer: far beyond any sane speed (2 MB/s), never a hang.
double transferBound(int64_t bytes) {
    return 120 + static_cast<double>(bytes) / 2e6;
}

// What one download showed.
struct Measured {
    double seconds = 0;
    int64_t bytes = 0;
    double senderCpu = 0;
    double receiverCpu = 0;

    double megabytesPerSecond() const { return static_cast<double>(bytes) / 1e6 / seconds; }
};

// The temporary folder of the run: the shared folder with the source files,
// and a program folder for each copy of the program.
class Workspace {
  public:
    Workspace() : share_(path("share")) {
        if (!root_.isValid() || !QDir().mkpath(QString::fromStdString(share_))) {
            throw Failure("no temporary folder");
        }
    }

    std::string path(const std::string& name) const {
        return root_.filePath(QString::fromStdString(name)).toStdString();
    }
    const std::string& share() const { return share_; }
    std::string source(const std::string& name) const { return share_ + "/" + name; }

    // A fresh program folder holding only what the user would have set:
    // the port, and what `fill` adds (a shared folder, a server, a grant).
    template <class Fill>
    std::string programFolder(const std::string& name, Fill fill) {
        const std::string folder = path(name + "-" + std::to_string(++made_));
        QDir().mkpath(QString::fromStdString(folder));
        tornel::cSettingsFile settings;
        settings.setRootName("Tornel");
        fill(settings);
        settings.saveFile(folder + "/Settings.xml");
        return folder;
    }

  private:
    QTemporaryDir root_;
    std::string share_;
    int made_ = 0;
};

QProcessEnvironment programEnvironment(const std::string& folder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TORNEL_HOME", QString::fromStdString(folder));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

// A port of 127.0.0.1 free for the program's listener and for its discovery
// beside it.
int freeProgramPort() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int port = tornel::test::freePort();
        if (port > 0 && port < 65535 && tornel::test::freePort(SOCK_DGRAM) != port) {
            return port;
        }
    }
    throw Failure("no free port for a program");
}

// Every byte of the run's writes on the disk before the next measurement.
void settleDisk() {
    ::sync();
}

void checkCopy(const std::string& source, const std::string& copy, const std::string& what) {
    if (!bench::source_files::sameFiles(source, copy)) {
        throw Failure(what + ": the copy differs from " + source);
    }
    std::remove(copy.c_str());
}

// Copies the file by plain TCP between two processes.
Measured plainCopy(Workspace& workspace, const std::string& name) {
    const std::string copy = workspace.path("plain-copy");
    settleDisk();
    ChildProcess server("the plain copy's sender",
                        {"--tcp-serve", QString::fromStdString(workspace.source(name)),
                         QString::number(kPlainBlock)});
    const std::string port = server.expect("ready", kStartSeconds);
    const int64_t size = QFileInfo(QString::fromStdString(workspace.source(name))).size();
    ChildProcess client("the plain copy's receiver",
                        {"--tcp-fetch", QString::fromStdString(port),
                         QString::fromStdString(copy), QString::number(kPlainBlock)});
    const std::string done = client.expect("done", transferBound(size));
    client.finish();
    server.finish();
    Measured measured;
    measured.seconds = std::stod(done) / 1000;
    measured.bytes = std::stoll(done.substr(done.find(' ') + 1));
    checkCopy(workspace.source(name), copy, "plain copy of " + name);
    return measured;
}

// The faster of two plain copies, one before and one after the program's
// transfer, so that a passing load on the machine weighs less.
Measured fasterOf(const Measured& a, const Measured& b) {
    return a.seconds <= b.seconds ? a : b;
}

// Downloads the file from one program to another, through a delaying relay
// when `relayed`.
Measured programTransfer(Workspace& workspace, const std::string& name, bool relayed) {
    const std::string senderID = tornel::GUID();
    const std::string receiverID = tornel::GUID();
    const int senderPort = freeProgramPort();
    const std::string senderFolder = workspace.programFolder("sender", [&](auto& settings) {
        settings.setValue("NodeGUID", senderID);
        settings.setValue("Name", "Sender");
        settings.setValue("Port", int64_t{senderPort});
        settings.openNode("Folders");
        settings.setValue("Folder", workspace.share(), 1);
        settings.closeNode();
        // The user allowed the receiver always, as the access question offers.
        settings.openNode("AllowedIDs");
        settings.openNode("Allowed", 1);
        settings.setValue("ID", receiverID);
        settings.setValue("Name", "Receiver");
        settings.closeNode();
        settings.closeNode();
    });
    ChildProcess sender("the sending program", {"--program"}, programEnvironment(senderFolder));
    sender.expect("ready", kStartSeconds);

    std::optional<ChildProcess> relay;
    int serverPort = senderPort;
    if (relayed) {
        relay.emplace("the relay",
                      QStringList{"--relay", QString::number(senderPort),
                                  QString::number(std::chrono::microseconds(kRelayDelay).count())});
        serverPort = std::stoi(relay->expect("ready", kStartSeconds));
    }
    const std::string receiverFolder = workspace.programFolder("receiver", [&](auto& settings) {
        settings.setValue("NodeGUID", receiverID);
        settings.setValue("Name", "Receiver");
        settings.setValue("Port", int64_t{freeProgramPort()});
        settings.openNode("Servers");
        settings.setValue("Server", "127.0.0.1:" + std::to_string(serverPort), 1);
        settings.closeNode();
    });
    ChildProcess receiver("the receiving program", {"--program"},
                          programEnvironment(receiverFolder));
    receiver.expect("ready", kStartSeconds);
    receiver.send("known " + senderID);
    receiver.expect("known", kStartSeconds);

    const int64_t size = QFileInfo(QString::fromStdString(workspace.source(name))).size();
    settleDisk();
    Measured measured;
    measured.senderCpu = -sender.cpuSeconds();
    measured.receiverCpu = -receiver.cpuSeconds();
    receiver.send("get " + senderID + " \\" + name);
    const std::string done = receiver.expect("done", transferBound(size));
    measured.senderCpu += sender.cpuSeconds();
    measured.receiverCpu += receiver.cpuSeconds();
    measured.seconds = std::stod(done) / 1000;
    const size_t bytesAt = done.find(' ') + 1;
    const size_t pathAt = done.find(' ', bytesAt) + 1;
    measured.bytes = std::stoll(done.substr(bytesAt));
    receiver.finish();
    if (relay) {
        relay->finish();
    }
    sender.finish();
    if (measured.bytes != size) {
        throw Failure("the program reported " + std::to_string(measured.bytes) + " bytes of " +
                      name + ", not " + std::to_string(size));
    }
    checkCopy(workspace.source(name), done.substr(pathAt), "the program's download of " + name);
    return measured;
}

void reportTransfer(const char* what, const Measured& program, const Measured& plain) {
    const double gibibytes = static_cast<double>(program.bytes) / kGiB;
    std::printf("program transfer %s: %.1f MB/s; sender %.2f s/GiB; receiver %.2f s/GiB; "
                "plain copy %.1f MB/s\n",
                what, program.megabytesPerSecond(), program.senderCpu / gibibytes,
                program.receiverCpu / gibibytes, plain.megabytesPerSecond());
    std::fflush(stdout);
}

int orchestrate(int64_t randomMiB, int64_t textMiB) {
    bench::stopOnSignals();
    Workspace workspace;
    std::printf("%lld MiB random, %lld MiB text over 127.0.0.1; the program's default settings\n",
                static_cast<long long>(randomMiB), static_cast<long long>(textMiB));
    std::fflush(stdout);
    bench::source_files::writeRandom(workspace.source("random.bin"), randomMiB * kMiB);
    bench::source_files::writeText(workspace.source("text.txt"), textMiB * kMiB);
    for (const auto& [name, what] : {std::pair{"random.bin", "random"}, std::pair{"text.txt", "text"}}) {
        const Measured before = plainCopy(workspace, name);
        const Measured program = programTransfer(workspace, name, false);
        const Measured plain = fasterOf(before, plainCopy(workspace, name));
        reportTransfer(what, program, plain);
    }
    const Measured delayed = programTransfer(workspace, "random.bin", true);
    std::printf("program transfer delayed: %.1f MB/s\n", delayed.megabytesPerSecond());
    return 0;
}

int64_t sizeArgument(char** argv, int argc, int index, int64_t fallback) {
    if (index >= argc) {
        return fallback;
    }
    const long long mib = std::atoll(argv[index]);
    if (mib <= 0) {
        throw Failure(std::string("not a size in MiB: ") + argv[index]);
    }
    return mib;
}

int runRole(int argc, char** argv) {
    const std::string role = argc > 1 ? argv[1] : "";
    if (role == "--program") {
        return bench::program_process::run(argc, argv);
    }
    if (role == "--tcp-serve" && argc == 4) {
        bench::plain_copy::serve(argv[2], std::atoll(argv[3]));
        return 0;
    }
    if (role == "--tcp-fetch" && argc == 5) {
        bench::plain_copy::fetch(std::atoi(argv[2]), argv[3], std::atoll(argv[4]));
        return 0;
    }
    if (role == "--relay" && argc == 4) {
        bench::DelayRelay(std::atoi(argv[2]), std::chrono::microseconds(std::atoll(argv[3]))).run();
        return 0;
    }
    QCoreApplication application(argc, argv);
    return orchestrate(sizeArgument(argv, argc, 1, 1024), sizeArgument(argv, argc, 2, 256));
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return runRole(argc, argv);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "bench_program_transfer: %s\n", failure.what());
        return 1;
    }
}
