#pragma once

#include "core/interfaces/incoming_prompt.h"
#include "core/interfaces/window_ref.h"
#include "core/network/peer_presence.h"
#include "core/util/parked_on_prompts.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qel {
class cQELRPC;
}

namespace tornel {

// A file offer ("Push" call) parked until the user answers its
// incoming-file prompt; the prompt's answer answers the call.
struct ParkedOffer {
    std::string reqID;  // of the "Push" call
    PeerOrigin from;    // the sender, and the connection the call came on
    std::string name;   // as offered
    int64_t size = 0;
    WindowRef<IncomingPrompt> prompt;
    // The object the call came to: the answer goes out through it.
    std::shared_ptr<qel::cQELRPC> push;
};

// The offers waiting for the user's answer, at most `kMaxOffers` at once.
class ParkedOffers : public ParkedOnPrompts<ParkedOffer, 8> {
  public:
    using Offer = ParkedOffer;
    static constexpr size_t kMaxOffers = kMaxItems;
};

}  // namespace tornel
