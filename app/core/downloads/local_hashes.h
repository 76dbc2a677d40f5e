#pragma once

#include "platform/timer.h"

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace tornel {

// The MD5 digests of local files, as long work the program goes on beside:
// one file at a time, read in slices of a few milliseconds with events
// running between them, so a large file never holds up a window or a
// transfer.
class LocalHashes {
  public:
    // Gets the digest as 32 lower-case hexadecimal digits, or "" when the
    // file could not be read. Called from the event loop, never inside hash().
    using Done = std::function<void(const std::string& digest)>;

    LocalHashes();
    ~LocalHashes();
    LocalHashes(const LocalHashes&) = delete;
    LocalHashes& operator=(const LocalHashes&) = delete;

    // Hashes the file at `path` for `key`, after the files asked for
    // before; one asked for under `key` already is dropped.
    void hash(const std::string& key, const std::string& path, Done done);
    // Drops the hash asked for under `key`: `done` is not called.
    void cancel(const std::string& key);
    // Whether a hash under `key` waits, is under way, or is made and not
    // yet delivered.
    bool hashing(const std::string& key) const;

  private:
    struct Job;

    Job* nextToHash() const;
    void step();
    void end(Job& job, const std::string& digest);
    void deliver(uint64_t serial, const std::string& digest);

    std::deque<std::unique_ptr<Job>> jobs_;
    uint64_t lastSerial_ = 0;
    platform::Timer timer_;
    // Ends the answers not yet delivered with this object.
    QObject context_;
};

}  // namespace tornel
