#pragma once

#include <memory>

namespace tornel {

struct AppState;
class cDownload;
class TransferList;

// The Delete command on a finished download: deletes its file, the
// completed one while it is still the file the download made (the user is
// told when another file has taken its name, which stays) or the partial
// the download owns (never a partial another download writes), then takes
// the download out of `downloads` and its row out of `list`. A download
// that has not finished is left alone. Whether it was taken out.
bool deleteFinishedDownload(AppState& state, const std::shared_ptr<cDownload>& dl,
                            TransferList* list);

}  // namespace tornel
