#pragma once

#include <cstdint>
#include <memory>

namespace tornel {

struct AppState;
class cDownload;

// The end of a download whose sender sent its last block, or whose bytes
// were all on disk already: Complete only with every byte present, under
// its final name, and (for one that kept bytes from before, or began again
// after a mismatch) only with the sender's MD5. A download that kept bytes
// which do not make the sender's file begins again from its first byte, once.
void finishDownload(AppState& state, const std::shared_ptr<cDownload>& dl);

}  // namespace tornel
