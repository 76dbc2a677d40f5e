#pragma once

namespace tornel {

struct AppState;
class cDownload;

// Gives the completed partial of `dl` its name: the place the user chose to
// replace, else `localPath` when free, else the next free "name (2).ext"
// beside it. Only a partial of exactly the remote size takes a name; one
// that is gone (its folder removed) fails. No other download's partial is
// replaced. Failures are raised.
void takeFinalName(AppState& state, cDownload& dl);

// A download that starts from its first byte never takes the place of a
// file that appeared since it was set up (unless the user chose that
// place): it takes the next free name beside it.
void takeFreeName(AppState& state, cDownload& dl);

}  // namespace tornel
