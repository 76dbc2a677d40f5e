#pragma once

#include "core/interfaces/window_ref.h"
#include "core/util/deferred_pass.h"

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace tornel {

// Things a peer sent that wait for the user's answer on a prompt (an access
// question, an incoming-file prompt): the packet's handler parks them and
// returns at once, and once a prompt answers or goes they are settled on a
// later pass of the event loop, never inside the click or the event that
// asked. At most `MaxItems` wait at once; the owner refuses what comes
// beyond. Whether the peer of an item has gone is asked of the one rule
// (peerGone) when the item is answered.
template <class Item, size_t MaxItems>
class ParkedOnPrompts {
  public:
    static constexpr size_t kMaxItems = MaxItems;

    bool full() const { return items_.size() >= MaxItems; }
    size_t count() const { return items_.size(); }
    const std::vector<Item>& items() const { return items_; }
    void park(Item item) { items_.push_back(std::move(item)); }

    // The first item `match` holds for; null when none.
    Item* find(const std::function<bool(const Item&)>& match) {
        for (Item& item : items_) {
            if (match(item)) {
                return &item;
            }
        }
        return nullptr;
    }

    // Takes out the items that `over` holds for, in the order they came.
    std::vector<Item> takeIf(const std::function<bool(const Item&)>& over) {
        std::vector<Item> taken;
        std::vector<Item> kept;
        for (Item& item : items_) {
            (over(item) ? taken : kept).push_back(std::move(item));
        }
        items_ = std::move(kept);
        return taken;
    }

    // Runs `settle` on a later pass of the event loop, once however often
    // it is asked for before then.
    void settleSoon(std::function<void()> settle) {
        settlePass_.setWork(std::move(settle));
        settlePass_.request();
    }

    // Settles (with `settle`) once `prompt` answers or goes.
    template <class Prompt>
    void settleWhenOver(const WindowRef<Prompt>& prompt, const std::function<void()>& settle) {
        prompt->whenAnswered([this, settle] { settleSoon(settle); });
        settlePass_.setWork(settle);
        settlePass_.requestWhenDestroyed(prompt.object());
    }

  private:
    std::vector<Item> items_;
    DeferredPass settlePass_;
};

}  // namespace tornel
