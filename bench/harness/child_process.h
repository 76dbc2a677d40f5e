#pragma once

#include "failure.h"

#include <QCoreApplication>
#include <QProcess>

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sstream>
#include <string>

namespace bench {

// A copy of this program in another role: its standard input carries
// commands, its standard output is read line by line, and what it writes to
// its standard error is kept for the message of a failure (Qt's notes on the
// offscreen platform would only clutter a good run). It dies with the
// benchmark (a parent-death signal), and is killed when the object goes
// without `finish`.
class ChildProcess {
  public:
    using Clock = std::chrono::steady_clock;

    ChildProcess(std::string name, const QStringList& arguments,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
        : name_(std::move(name)) {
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
        const Clock::time_point deadline = after(seconds);
        for (;;) {
            while (process_.canReadLine()) {
                const std::string line = process_.readLine().trimmed().toStdString();
                if (line == key || line.starts_with(key + " ")) {
                    return line.substr(std::min(line.size(), key.size() + 1));
                }
                if (line.starts_with("failed ")) {
                    throw failure(line.substr(7));
                }
            }
            throwIfStopRequested();
            if (process_.state() == QProcess::NotRunning) {
                throw failure("ended before it said \"" + key + "\"");
            }
            if (Clock::now() > deadline) {
                std::ostringstream text;
                text << "did not say \"" << key << "\" within " << seconds << " s";
                throw failure(text.str());
            }
            process_.waitForReadyRead(100);
        }
    }

    // Ends the child's input, which asks it to end, and waits up to
    // `seconds` for it to do so without a failure.
    void finish(double seconds = 60) {
        process_.closeWriteChannel();
        const Clock::time_point deadline = after(seconds);
        while (process_.state() != QProcess::NotRunning && !process_.waitForFinished(100)) {
            throwIfStopRequested();
            if (Clock::now() > deadline) {
                throw failure("did not end within " + std::to_string(int(seconds)) +
                              " s of the end of its input");
            }
        }
        if (process_.exitStatus() != QProcess::NormalExit || process_.exitCode() != 0) {
            throw failure("ended with a failure");
        }
    }

  private:
    static Clock::time_point after(double seconds) {
        return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(seconds));
    }

    // A failure that names the child and shows the end of its standard error.
    Failure failure(const std::string& what) {
        std::string errors = process_.readAllStandardError().toStdString();
        constexpr size_t kShown = 4000;
        if (errors.size() > kShown) {
            errors = "..." + errors.substr(errors.size() - kShown);
        }
        return Failure(name_ + ": " + what + (errors.empty() ? "" : "; it wrote:\n" + errors));
    }

    std::string name_;
    QProcess process_;
};

}  // namespace bench
