// Two copies of the real program, each brought up as Tornel starts it (its
// Qt GUI application on the offscreen platform, its windows, the default
// settings of a fresh program folder with one shared folder, one server and
// one grant), one downloading a file from the other over loopback as a
// double-click in the Explore view starts it; beside a plain TCP copy of the
// same file in 256 KiB blocks in the same run. Each download is checked
// byte for byte; the processor time of both programs is measured over it.
//
//   bench_program_transfer [random-MiB] [text-MiB]   (1024 and 256 by default;
//                                                     0 leaves that file out)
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
#include "harness/sockets.h"
#include "harness/source_files.h"
#include "harness/warm_memory.h"

#include "core/settings/settings_file.h"
#include "core/util/utilities.h"
#include "support/free_port.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The program in `folder`, on the offscreen platform, with a runtime folder
// of its own.
QProcessEnvironment programEnvironment(const std::string& folder) {
    const QString runtime = QString::fromStdString(folder + "/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TORNEL_HOME", QString::fromStdString(folder));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", runtime);
    return environment;
}

// Whether a socket of `type` can be bound to `port` of 127.0.0.1 now.
bool bindable(int type, int port) {
    const bench::Descriptor probe(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
    const sockaddr_in address = bench::loopbackAddress(port);
    return probe.get() >= 0 &&
           ::bind(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// A port of 127.0.0.1 free for the program's listener, with the port above
// it free for its discovery.
int freeProgramPort() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int port = tornel::test::freePort();
        if (port > 0 && port < 65535 && bindable(SOCK_DGRAM, port + 1)) {
            return port;
        }
    }
    throw Failure("no free port for a program");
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
    const int64_t size = QFileInfo(QString::fromStdString(workspace.source(name))).size();
    bench::warmFreeMemory(workspace.path("scratch"), size);
    ChildProcess server("the plain copy's sender",
                        {"--tcp-serve", QString::fromStdString(workspace.source(name)),
                         QString::number(kPlainBlock)});
    const std::string port = server.expect("ready", kStartSeconds);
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

// The processor time a program has used so far, as it says.
double processorSeconds(ChildProcess& program) {
    program.send("cpu");
    return std::stod(program.expect("cpu", kStartSeconds));
}

// The node IDs of the two programs of a transfer.
struct Nodes {
    std::string sender = tornel::GUID();
    std::string receiver = tornel::GUID();
};

// The sender's program folder: the shared folder, and the receiver allowed
// always, as the access question offers.
std::string senderFolder(Workspace& workspace, const Nodes& nodes, int port) {
    return workspace.programFolder("sender", [&](auto& settings) {
        settings.setValue("NodeGUID", nodes.sender);
        settings.setValue("Name", "Sender");
        settings.setValue("Port", int64_t{port});
        settings.openNode("Folders");
        settings.setValue("Folder", workspace.share(), 1);
        settings.closeNode();
        settings.openNode("AllowedIDs");
        settings.openNode("Allowed", 1);
        settings.setValue("ID", nodes.receiver);
        settings.setValue("Name", "Receiver");
        settings.closeNode();
        settings.closeNode();
    });
}

// The receiver's program folder: one server, at `serverPort`.
std::string receiverFolder(Workspace& workspace, const Nodes& nodes, int serverPort) {
    return workspace.programFolder("receiver", [&](auto& settings) {
        settings.setValue("NodeGUID", nodes.receiver);
        settings.setValue("Name", "Receiver");
        settings.setValue("Port", int64_t{freeProgramPort()});
        settings.openNode("Servers");
        settings.setValue("Server", "127.0.0.1:" + std::to_string(serverPort), 1);
        settings.closeNode();
    });
}

// Starts the relay to `targetPort` in `relay`; the port it listens on.
int startRelay(std::optional<ChildProcess>& relay, int targetPort) {
    relay.emplace("the relay",
                  QStringList{"--relay", QString::number(targetPort),
                              QString::number(std::chrono::microseconds(kRelayDelay).count())});
    return std::stoi(relay->expect("ready", kStartSeconds));
}

// The receiver downloads `source` from the sender: the time, the bytes and
// both programs' processor time; the copy checked byte for byte.
Measured download(const Workspace& workspace, ChildProcess& sender, ChildProcess& receiver,
                  const std::string& senderID, const std::string& source) {
    const QFileInfo file(QString::fromStdString(source));
    const int64_t size = file.size();
    bench::warmFreeMemory(workspace.path("scratch"), size);
    Measured measured;
    measured.senderCpu = -processorSeconds(sender);
    measured.receiverCpu = -processorSeconds(receiver);
    // The one shared folder is the root of the sender's shares.
    receiver.send("get " + senderID + " \\" + file.fileName().toStdString());
    const std::string done = receiver.expect("done", transferBound(size));
    measured.senderCpu += processorSeconds(sender);
    measured.receiverCpu += processorSeconds(receiver);
    // "<milliseconds> <bytes> <local path>"
    const size_t bytesAt = done.find(' ') + 1;
    const size_t pathAt = done.find(' ', bytesAt) + 1;
    measured.seconds = std::stod(done) / 1000;
    measured.bytes = std::stoll(done.substr(bytesAt));
    if (measured.bytes != size) {
        throw Failure("the program reported " + std::to_string(measured.bytes) + " bytes of " +
                      source + ", not " + std::to_string(size));
    }
    checkCopy(source, done.substr(pathAt), "the program's download");
    return measured;
}

// Downloads the file from one program to another, through a delaying relay
// when `relayed`.
Measured programTransfer(Workspace& workspace, const std::string& name, bool relayed) {
    const Nodes nodes;
    const int senderPort = freeProgramPort();
    ChildProcess sender("the sending program", {"--program"},
                        programEnvironment(senderFolder(workspace, nodes, senderPort)));
    sender.expect("ready", kStartSeconds);
    std::optional<ChildProcess> relay;
    const int serverPort = relayed ? startRelay(relay, senderPort) : senderPort;
    ChildProcess receiver("the receiving program", {"--program"},
                          programEnvironment(receiverFolder(workspace, nodes, serverPort)));
    receiver.expect("ready", kStartSeconds);
    receiver.send("known " + nodes.sender);
    receiver.expect("known", kStartSeconds);

    const Measured measured = download(workspace, sender, receiver, nodes.sender, workspace.source(name));
    receiver.finish();
    if (relay) {
        relay->finish();
    }
    sender.finish();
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

// Moves each file whose size is not 0 and prints its figures.
int orchestrate(int64_t randomMiB, int64_t textMiB) {
    bench::stopOnSignals();
    Workspace workspace;
    std::printf("%lld MiB random, %lld MiB text over 127.0.0.1; the program's default settings\n",
                static_cast<long long>(randomMiB), static_cast<long long>(textMiB));
    std::fflush(stdout);
    const struct {
        const char* name;
        const char* what;
        int64_t mib;
        void (*write)(const std::string&, int64_t);
    } files[] = {{"random.bin", "random", randomMiB, bench::source_files::writeRandom},
                 {"text.txt", "text", textMiB, bench::source_files::writeText}};
    for (const auto& file : files) {
        if (file.mib == 0) {
            continue;
        }
        file.write(workspace.source(file.name), file.mib * kMiB);
        const Measured before = plainCopy(workspace, file.name);
        const Measured program = programTransfer(workspace, file.name, false);
        const Measured plain = fasterOf(before, plainCopy(workspace, file.name));
        reportTransfer(file.what, program, plain);
    }
    if (randomMiB != 0) {
        const Measured delayed = programTransfer(workspace, "random.bin", true);
        std::printf("program transfer delayed: %.1f MB/s\n", delayed.megabytesPerSecond());
    }
    return 0;
}

// The size in MiB that argument `index` gives (0 leaves that file out), or
// `fallback` when there is none.
int64_t sizeArgument(int argc, char** argv, int index, int64_t fallback) {
    if (index >= argc) {
        return fallback;
    }
    char* end = nullptr;
    const long long mib = std::strtoll(argv[index], &end, 10);
    if (end == argv[index] || *end != '\0' || mib < 0 || mib > (int64_t{1} << 30)) {
        throw Failure(std::string("not a size in MiB: ") + argv[index] +
                      "\nusage: bench_program_transfer [random-MiB] [text-MiB]");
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
    return orchestrate(sizeArgument(argc, argv, 1, 1024), sizeArgument(argc, argv, 2, 256));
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
