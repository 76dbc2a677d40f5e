// What one sender of discovery datagrams may name: two addresses a minute,
// and only so many senders remembered at once.
#include "discovery_senders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qel::DiscoverySenders;

TEST(DiscoverySenders, ASenderNamesTwoAddressesAMinuteAndSendersAreBounded) {
    DiscoverySenders senders;
    EXPECT_TRUE(senders.admit("10.0.0.3", "10.0.0.3:1", 1000));
    EXPECT_TRUE(senders.admit("10.0.0.3", "10.0.0.3:2", 2000));
    EXPECT_FALSE(senders.admit("10.0.0.3", "10.0.0.3:3", 3000));
    EXPECT_TRUE(senders.admit("10.0.0.3", "10.0.0.3:1", 3000));   // named already
    EXPECT_TRUE(senders.admit("10.0.0.4", "10.0.0.3:3", 3000));   // another sender
    EXPECT_TRUE(senders.admit("10.0.0.3", "10.0.0.3:3", 61000));  // the first's minute is over
    EXPECT_FALSE(senders.admit("10.0.0.3", "10.0.0.3:4", 61000));

    // Full of senders, a new one names nothing until others' minutes end.
    for (size_t i = 0; senders.admit("10.1.0." + std::to_string(i), "10.9.9.9:1", 70000); ++i) {
        ASSERT_LT(i, DiscoverySenders::MaxSenders);
    }
    EXPECT_FALSE(senders.admit("10.2.0.1", "10.2.0.1:1", 70500));
    EXPECT_TRUE(senders.admit("10.2.0.1", "10.2.0.1:1", 130000));
}

}  // namespace
