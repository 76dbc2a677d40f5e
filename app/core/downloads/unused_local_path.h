#pragma once

#include <string>

namespace tornel {

struct AppState;
class cDownload;

// `path` when nothing is there, no download that has not ended is to take
// that name and no download writes its partial there; else the first free
// "name (2).ext", "name (3).ext" … beside it. A new download or an accepted
// file never takes the place of a file already there. `self` is the
// download asking, which does not count against itself.
std::string unusedLocalPath(const AppState& state, const std::string& path,
                            const cDownload* self = nullptr);

// `path` numbered `n`: "name (n).ext" beside "name.ext". A name that would
// pass the file system's 255 bytes has its "name" cut short, so the number
// and the extension stay.
std::string numberedPath(const std::string& path, int n);

// The name a download's partial takes first: `path` with ".part" added,
// its "name" cut short as above when it would not fit.
std::string partialPathOf(const std::string& path);

}  // namespace tornel
