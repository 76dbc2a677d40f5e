/*
 * Hashes queued files one at a time off a 1 ms timer: on each tick, step takes the first job not
 * yet made and feeds 256 KiB blocks into its MD5 until the 5 ms slice ends. A finished or failed
 * job is marked made, and its digest is posted through the event loop; deliver then removes the
 * job and calls done, unless cancel removed it first. The timer stops itself once no job is left
 * to hash.
 */
#include "core/downloads/local_hashes.h"

#include "platform/positioned_file.h"

#include <QCryptographicHash>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace tornel {
namespace {

// A read small enough to end quickly on a slow disk.
constexpr int64_t ReadBytes = 256 * 1024;
// How long one slice reads before events run again, well inside the 10 ms
// the program promises.
constexpr std::chrono::milliseconds SliceTime{5};

}  // namespace

struct LocalHashes::Job {
    uint64_t serial = 0;
    std::string key;
    std::string path;
    Done done;
    platform::PositionedFile file;
    QCryptographicHash md5{QCryptographicHash::Md5};
    int64_t offset = 0;
    bool opened = false;
    bool made = false;  // the digest is on its way to `done`
};

LocalHashes::LocalHashes() {
    timer_.setInterval(1);
    timer_.setHandler([this] { step(); });
}

LocalHashes::~LocalHashes() = default;

// Cancelling first keeps at most one job per key, so a second request replaces the first, and the
// first one's done is never called.
void LocalHashes::hash(const std::string& key, const std::string& path, Done done) {
    cancel(key);
    auto job = std::make_unique<Job>();
    job->serial = ++lastSerial_;
    job->key = key;
    job->path = path;
    job->done = std::move(done);
    jobs_.push_back(std::move(job));
    timer_.setEnabled(true);
}

void LocalHashes::cancel(const std::string& key) {
    std::erase_if(jobs_, [&](const std::unique_ptr<Job>& job) { return job->key == key; });
}

bool LocalHashes::hashing(const std::string& key) const {
    return std::any_of(jobs_.begin(), jobs_.end(),
                       [&](const std::unique_ptr<Job>& job) { return job->key == key; });
}

// Jobs already made wait in the queue for delivery, so the job to hash is the first unmade one,
// not the front.
LocalHashes::Job* LocalHashes::nextToHash() const {
    const auto found = std::find_if(jobs_.begin(), jobs_.end(),
                                    [](const std::unique_ptr<Job>& job) { return !job->made; });
    return found != jobs_.end() ? found->get() : nullptr;
}

void LocalHashes::step() {
    Job* next = nextToHash();
    if (!next) {
        timer_.setEnabled(false);
        return;
    }
    Job& job = *next;
    if (!job.opened) {
        job.opened = true;
        // A file that cannot be opened ends the job at once with an empty digest.
        if (job.file.open(job.path, platform::FileAccess::ReadOnly) != 0) {
            end(job, {});
            return;
        }
    }
    const auto until = std::chrono::steady_clock::now() + SliceTime;
    std::string block;
    do {
        if (job.file.read(job.offset, ReadBytes, block) != 0) {
            end(job, {});
            return;
        }
        // A read that returns no bytes is taken as the end of the file, and the digest covers
        // everything added so far.
        if (block.empty()) {
            end(job, job.md5.result().toHex().toStdString());
            return;
        }
        job.md5.addData(QByteArrayView(block.data(), static_cast<qsizetype>(block.size())));
        job.offset += static_cast<int64_t>(block.size());
    } while (std::chrono::steady_clock::now() < until);
}

void LocalHashes::end(Job& job, const std::string& digest) {
    job.made = true;
    job.file.close();
    // Delivered from the loop: the answer may start work that waits, which
    // must not hold up the hashes behind it.
    QTimer::singleShot(0, &context_,
                       [this, serial = job.serial, digest] { deliver(serial, digest); });
}

void LocalHashes::deliver(uint64_t serial, const std::string& digest) {
    const auto found =
        std::find_if(jobs_.begin(), jobs_.end(),
                     [&](const std::unique_ptr<Job>& job) { return job->serial == serial; });
    if (found == jobs_.end()) {
        return;  // cancelled meanwhile
    }
    // done is moved out and the job erased before the call, so a done that calls hash or cancel
    // for the same key finds no job of its own.
    const Done done = std::move((*found)->done);
    jobs_.erase(found);
    done(digest);
}

}  // namespace tornel
