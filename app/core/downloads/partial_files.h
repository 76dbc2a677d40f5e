#pragma once

#include "core/downloads/partial_store.h"
#include "core/state/keyed_collection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tornel {

class cDownload;
class ErrorLog;

// Which download owns which partial ("name.ext.part" beside the file it
// becomes): every path that makes, continues, empties, finishes or deletes
// a partial asks here. A partial belongs to one record from its claim,
// before its first byte, until it takes its final name or is deleted, or
// the record leaves `downloads`; a record writes no other partial, and no
// other record writes its partial. The origin of a requested file's
// partial is stored before its first byte (in "Partials.xml" in the
// program folder), so that a partial left by a stopped or killed run is
// continued only by a download of the same remote file. A partial of
// unknown or other origin is never touched.
class PartialFiles {
  public:
    using Downloads = KeyedCollection<std::shared_ptr<cDownload>>;

    // Reads the origins stored at `storePath` ("" keeps them for this run
    // only), leaving out the partials no longer on disk.
    PartialFiles(std::string storePath, const Downloads& downloads, const ErrorLog& log);
    ~PartialFiles();
    PartialFiles(const PartialFiles&) = delete;
    PartialFiles& operator=(const PartialFiles&) = delete;

    // The partial `dl` owns, "" when it owns none.
    std::string partialOf(const cDownload& dl) const;
    // Whether a listed download owns the partial at `path` (it may not be
    // on disk yet).
    bool claimed(const std::string& path) const;

    // How many bytes a download of `origin` to `dl`'s file keeps, at most
    // `upTo`: those of the partial `dl` owns when it comes from `origin`
    // (one of another origin is emptied, to be written afresh), else those
    // of a partial an earlier download of `origin` left in the same folder
    // and no listed download owns, which `dl` then owns. A partial is cut
    // back to the bytes kept. 0 when none are kept.
    int64_t keepFor(const std::shared_ptr<cDownload>& dl, const PartialOrigin& origin,
                    int64_t upTo);
    // Empties the partial `dl` owns, to write `origin` afresh into it.
    void startAfresh(const cDownload& dl, const PartialOrigin& origin);
    // A new partial for `dl` at the first free name beside its file
    // ("name.ext.part", "name (2).ext.part" …), its origin stored first
    // (none for a pushed file, which is never continued). Its path.
    std::string claimNew(const std::shared_ptr<cDownload>& dl,
                         const std::optional<PartialOrigin>& origin);
    // `to` takes over the partial of `from` (a download started again).
    void handOver(const cDownload& from, const std::shared_ptr<cDownload>& to);
    // Gives the partial `dl` owns the name `target` (taking the place of a
    // file there only with `replace`): its bytes reach the disk before the
    // rename, the folder's new name after it. It is then no partial. The
    // errno, 0 on success (ENOENT when `dl` owns none).
    int finish(const cDownload& dl, const std::string& target, bool replace);
    // Deletes the partial `dl` owns.
    void remove(const cDownload& dl);

  private:
    struct Entry {
        std::string path;
        std::optional<PartialOrigin> origin;  // none for a pushed file's
        std::weak_ptr<const cDownload> owner;
    };

    Entry* entryOf(const cDownload& dl);
    const Entry* entryOf(const cDownload& dl) const;
    bool owned(const Entry& entry) const;
    bool isFree(const std::string& path) const;
    Entry* leftFor(const cDownload& dl, const PartialOrigin& origin);
    void drop(const Entry& entry);
    void save() const;

    std::string storePath_;
    const Downloads& downloads_;
    const ErrorLog& log_;
    std::vector<Entry> entries_;
};

}  // namespace tornel
