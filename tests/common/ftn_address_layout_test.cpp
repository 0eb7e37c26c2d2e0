/*
 * Pins byte offsets in the address structures, so reordered or padded fields fail here.
 */
#include <gtest/gtest.h>
#include <cstddef>
#include "common/address/ftn_address.h"

TEST(FtnAddressLayout, FieldsInStoredOrder) {
    EXPECT_EQ(offsetof(FtnAddress, zone), 0u);
    EXPECT_EQ(offsetof(FtnAddress, point), 6u);
    EXPECT_EQ(offsetof(AkaEntry, fakenet), 8u);
}
