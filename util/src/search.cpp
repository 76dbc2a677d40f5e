#include "orvdll/search.h"

#include "find_api.h"
#include "trap.h"
#include "wildcard.h"

#include "platform/event_loop.h"
#include "platform/files.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orv {
namespace {

// The longest path the system opens; no folder is entered past it.
constexpr size_t kPathLimit = 4096;

// How long a recursive search runs at most before it lets events run.
constexpr std::chrono::milliseconds kEventInterval{1};
// Entries handled between two readings of the clocks, beside the first one
// after each folder read.
constexpr int kEntriesPerClockRead = 32;

enum class Listing { Files, Folders, Both };

// A real folder: its device and inode.
using FolderIdentity = std::pair<uint64_t, uint64_t>;

// One call's search: its own result list and walk, so that a search started
// by an event handler meanwhile neither disturbs it nor is disturbed. Each
// real folder (device and inode) is walked once, however many links lead to
// it, so link cycles end and a tree of links costs no more than its folders;
// a folder is walked where it really lies when that is inside the walk.
class SearchRun {
  public:
    SearchRun(Listing listing, const std::string& pattern, bool recursive)
        : listing_(listing), pattern_(pattern), recursive_(recursive) {}

    // Links whose targets lie outside `root` (resolved) are skipped.
    void confineTo(std::optional<std::string> root) {
        confined_ = true;
        root_ = std::move(root);
    }
    // Entries go to `onEntry` as found instead of into the results; the walk
    // stops when it returns false.
    void streamTo(const cSearch::EntrySink& onEntry) { onEntry_ = &onEntry; }
    void boundBy(const cSearch::WalkBounds& bounds) { bounds_ = bounds; }

    // Lists the folder `path` (ending in "/"); returns 0 when its level ran
    // to the end (or the walk stopped early), else the number of the error
    // that ended it.
    int run(const std::string& path) noexcept {
        if (const auto status = platform::fileStatus(path)) {
            visited_.insert({status->device, status->inode});
        }
        const int error = level(path);
        // Then the folders only links led to, each where it was first met.
        for (size_t next = 0; next < linkedFolders_.size() && !ended(); ++next) {
            const auto [folderPath, identity] = std::move(linkedFolders_[next]);
            if (visited_.insert(identity).second) {
                level(folderPath);  // a failure below ends only that level
            }
        }
        return error;
    }

    std::vector<std::string> takeResults() { return std::move(results_); }
    cSearch::WalkOutcome outcome() const {
        using End = cSearch::WalkEnd;
        return {bounded_ ? End::Bounded : stopped_ ? End::Stopped : End::Complete, entries_};
    }

  private:
    int level(const std::string& path) noexcept {
        try {
            cFindAPI find;
            const std::string* name = &find.Find(path, pattern_);
            clockDue_ = true;              // reading the level may have taken long
            std::string entryPath = path;  // one buffer for the level's entries
            for (; !name->empty() && !ended(); name = &find.FindNext()) {
                const bool readsClocks = clockDue();
                if (!name->starts_with('.') && withinBounds(readsClocks)) {
                    entryPath.resize(path.size());
                    entryPath += *name;
                    handleEntry(find, entryPath);
                }
                if (recursive_ && readsClocks) {
                    letEventsRun();
                }
            }
            clockDue_ = true;  // so may a level below, however few its entries
            return 0;
        } catch (...) {
            clockDue_ = true;
            return describeCurrentException().number();
        }
    }

    void handleEntry(const cFindAPI& find, const std::string& entryPath) {
        const platform::FileStatus& status = find.currentStatus();
        if (status.isLink && confined_) {
            clockDue_ = true;  // resolving a link may take long too
            if (!liesInsideRoot(entryPath)) {
                return;
            }
        }
        if ((find.FileAttributes() & cFindAPI::DirectoryAttribute) == 0) {
            if (listing_ != Listing::Folders) {
                take(entryPath, false);
            }
            return;
        }
        if (listing_ != Listing::Files) {
            take(entryPath, true);
        }
        if (recursive_ && entryPath.size() + 1 < kPathLimit) {
            const FolderIdentity identity{status.device, status.inode};
            if (status.isLink) {
                // Walked after the real folders, so that a folder keeps its
                // own contents rather than lose them to a link met first.
                linkedFolders_.emplace_back(entryPath + "/", identity);
            } else if (visited_.insert(identity).second) {
                level(entryPath + "/");  // a failure below ends only that level
            }
        }
    }

    void take(const std::string& entryPath, bool folder) {
        if (onEntry_ == nullptr) {
            results_.push_back(entryPath);
        } else if (!(*onEntry_)(entryPath, folder)) {
            stopped_ = true;
        }
    }

    // Whether the entry at hand reads the clocks: the first after a level
    // was read or walked or a link resolved (each may have taken long), then
    // one in kEntriesPerClockRead, the others taking microseconds.
    bool clockDue() {
        if (clockDue_ || ++sinceClockRead_ >= kEntriesPerClockRead) {
            clockDue_ = false;
            sinceClockRead_ = 0;
            return true;
        }
        return false;
    }

    // Counts the entry; false (and the walk ends) once the bounds are passed.
    // The deadline is looked at when the entry `readsClock`.
    bool withinBounds(bool readsClock) {
        constexpr int64_t NoDeadline = std::numeric_limits<int64_t>::max();
        if (entries_ >= bounds_.maxEntries || (readsClock && bounds_.deadline != NoDeadline &&
                                               platform::tickCount() >= bounds_.deadline)) {
            bounded_ = true;
            return false;
        }
        ++entries_;
        return true;
    }
    bool ended() const { return bounded_ || stopped_; }

    // After the search's first entry, and then once a millisecond has passed
    // since events last ran: handlers stay as prompt as with a pause after
    // every entry, without its cost on large trees.
    void letEventsRun() {
        if (eventsRan_ && std::chrono::steady_clock::now() - lastEvents_ < kEventInterval) {
            return;
        }
        platform::doEvents();
        eventsRan_ = true;
        lastEvents_ = std::chrono::steady_clock::now();
    }

    bool liesInsideRoot(const std::string& entryPath) const {
        const auto target = platform::resolvedPath(entryPath);
        return root_ && target && platform::liesWithin(*target, *root_);
    }

    const Listing listing_;
    const WildcardPattern pattern_;
    const bool recursive_;
    bool confined_ = false;
    std::optional<std::string> root_;
    const cSearch::EntrySink* onEntry_ = nullptr;
    cSearch::WalkBounds bounds_;
    std::set<FolderIdentity> visited_;                                   // the real folders walked
    std::vector<std::pair<std::string, FolderIdentity>> linkedFolders_;  // met through links
    int64_t entries_ = 0;
    bool bounded_ = false;
    bool stopped_ = false;
    std::vector<std::string> results_{std::string()};
    bool clockDue_ = true;
    int sinceClockRead_ = 0;
    bool eventsRan_ = false;
    std::chrono::steady_clock::time_point lastEvents_;
};

// Ends the caller's `path` with "/" and lists it, handing the finished run to
// `take`. The search works on its own copy, since event handlers may change
// the caller's variable meanwhile. A failure of the top level gives an empty
// result (not even element 0) and sets `lastError`.
template <class Result, class Take>
Result search(std::string& lastError, bool confined, std::string& path, Listing listing,
              const std::string& pattern, bool recursive, Take&& take,
              const std::function<void(SearchRun&)>& prepare = {}, Result failed = Result()) {
    return trapErrors(lastError, std::move(failed), [&] {
        if (!path.ends_with('/')) {
            path += '/';
        }
        const std::string top = path;
        SearchRun run(listing, pattern, recursive);
        if (confined) {
            run.confineTo(platform::resolvedPath(top));
        }
        if (prepare) {
            prepare(run);
        }
        if (const int error = run.run(top); error != 0) {
            throw platform::RuntimeError(error);
        }
        return take(run);
    });
}

std::vector<std::string> search(std::string& lastError, bool confined, std::string& path,
                                Listing listing, const std::string& pattern, bool recursive) {
    return search<std::vector<std::string>>(lastError, confined, path, listing, pattern, recursive,
                                            [](SearchRun& run) { return run.takeResults(); });
}

// A walk that hands its entries to `onEntry` within `bounds`; a failure of
// the top level is WalkEnd::Failed.
cSearch::WalkOutcome walk(std::string& lastError, bool confined, std::string& path, Listing listing,
                          bool recursive, const cSearch::EntrySink& onEntry,
                          const cSearch::WalkBounds& bounds) {
    return search<cSearch::WalkOutcome>(
        lastError, confined, path, listing, "*.*", recursive,
        [](const SearchRun& run) { return run.outcome(); },
        [&](SearchRun& run) {
            run.streamTo(onEntry);
            run.boundBy(bounds);
        },
        cSearch::WalkOutcome{cSearch::WalkEnd::Failed, 0});
}

}  // namespace

std::vector<std::string> cSearch::FindFolders(std::string& Path, bool SubDirs) {
    return search(lastFindErr_, confinedToPath_, Path, Listing::Folders, "*.*", SubDirs);
}

cSearch::WalkOutcome cSearch::WalkFiles(std::string& Path, const FileSink& onFile,
                                        const WalkBounds& bounds) {
    const EntrySink onEntry = [&onFile](const std::string& path, bool) { return onFile(path); };
    return walk(lastFindErr_, confinedToPath_, Path, Listing::Files, true, onEntry, bounds);
}

cSearch::WalkOutcome cSearch::WalkFiles(std::string& Path, const FileSink& onFile) {
    return WalkFiles(Path, onFile, WalkBounds());
}

cSearch::WalkOutcome cSearch::WalkFoldersAndFiles(std::string& Path, bool SubDirs,
                                                  const EntrySink& onEntry,
                                                  const WalkBounds& bounds) {
    return walk(lastFindErr_, confinedToPath_, Path, Listing::Both, SubDirs, onEntry, bounds);
}

std::vector<std::string> cSearch::FindFiles(std::string& Path, const std::string& Pattern,
                                            bool SubDirs) {
    return search(lastFindErr_, confinedToPath_, Path, Listing::Files, Pattern, SubDirs);
}

}  // namespace orv
