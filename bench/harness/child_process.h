#pragma once

#include "failure.h"

#include <QCoreApplication>
#include <QProcess>

#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

// A copy of this program in another role: its standard input carries
// commands, its standard output is read line by line, its standard error
// goes to ours. It dies with the benchmark (a parent-death signal), and is
// killed when the object goes without `finish`.
class ChildProcess {
  public:
    ChildProcess(std::string name, const QStringList& arguments,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
        : name_(std::move(name)) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setProcessEnvironment(environment);
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.start(QCoreApplication::applicationFilePath(), arguments);
        if (!process_.waitForStarted(30000)) {
            throw Failure(name_ + " could not be started: " + process_.errorString().toStdString());
        }
    }
    ~ChildProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void send(const std::string& line) {
        process_.write((line + "\n").c_str());
        process_.waitForBytesWritten(10000);
    }

    // The rest of the next line that is `key` or starts with `key` and a
    // space, within `seconds`. A line "failed <why>" from the child, its
    // end, or the time running out is a failure that names the child.
    std::string expect(const std::string& key, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(seconds));
        for (;;) {
            while (process_.canReadLine()) {
                const std::string line = process_.readLine().trimmed().toStdString();
                if (line == key || line.starts_with(key + " ")) {
                    return line.substr(std::min(line.size(), key.size() + 1));
                }
                if (line.starts_with("failed ")) {
                    throw Failure(name_ + ": " + line.substr(7));
                }
            }
            throwIfStopRequested();
            if (process_.state() == QProcess::NotRunning) {
                throw Failure(name_ + " ended before it said \"" + key + "\"");
            }
            if (std::chrono::steady_clock::now() > deadline) {
                std::ostringstream text;
                text << name_ << " did not say \"" << key << "\" within " << seconds << " s";
                throw Failure(text.str());
            }
            process_.waitForReadyRead(100);
        }
    }

    // Ends the child's input, which asks it to end, and waits up to
    // `seconds` for it to do so.
    void finish(double seconds = 60) {
        process_.closeWriteChannel();
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(seconds));
        while (!process_.waitForFinished(100)) {
            throwIfStopRequested();
            if (process_.state() == QProcess::NotRunning) {
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                throw Failure(name_ + " did not end within its bound after its input ended");
            }
        }
        if (process_.exitStatus() != QProcess::NormalExit || process_.exitCode() != 0) {
            throw Failure(name_ + " ended with a failure");
        }
    }

    // The processor time (user and system, every thread) the child has
    // used so far, in seconds.
    double cpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(process_.processId()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The fields after the command name, which ends at the last ')':
        // state is field 3, utime 14 and stime 15.
        const size_t nameEnd = text.rfind(')');
        if (nameEnd == std::string::npos) {
            throw Failure("the processor time of " + name_ + " cannot be read");
        }
        std::istringstream fields(text.substr(nameEnd + 2));
        std::string skipped;
        for (int field = 3; field < 14; ++field) {
            fields >> skipped;
        }
        long long userTicks = 0;
        long long systemTicks = 0;
        fields >> userTicks >> systemTicks;
        return static_cast<double>(userTicks + systemTicks) /
               static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

  private:
    std::string name_;
    QProcess process_;
};

}  // namespace bench
