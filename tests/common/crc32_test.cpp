/*
 * Checks a running CRC-32 and the key functions built on it, which fold case or leave out bytes
 * before feeding the rest. The same expected values return in several tests: a folded, filtered or
 * cut-off key must match the plain update over "ABC" or "abc", which ties the variants back to the
 * basic function.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/text/crc32.h"

// Reference values: the usual CRC-32 with its final inversion undone.
TEST(Crc32, KnownVectorsWithoutFinalInversion) {
    EXPECT_EQ(crc32Update(kCrc32Start, "123456789"), 0x340BC6D9u);
    EXPECT_EQ(crc32Update(kCrc32Start, "abc"), 0xCADBBE3Du);
    const std::vector<uint8_t> bytes{'A', 'B', 'C'};
    EXPECT_EQ(crc32Update(kCrc32Start, bytes), 0x5C7CFCB7u);
    // The result of one call is the start value of the next, so splitting the input must not
    // change the value.
    EXPECT_EQ(crc32Update(crc32Update(kCrc32Start, "1234"), "56789"), 0x340BC6D9u);
}

TEST(Crc32, FoldedKeys) {
    EXPECT_EQ(crc32Upper("123456789"), 0x340BC6D9u);
    EXPECT_EQ(crc32Upper("abc"), 0x5C7CFCB7u);
    EXPECT_EQ(crc32Upper("AbC"), 0x5C7CFCB7u);
    EXPECT_EQ(crc32Lower("ABC"), 0xCADBBE3Du);
    EXPECT_EQ(crc32Lower("FIDO.TEST"), 0xF8BA4DE3u);
    EXPECT_EQ(crc32Upper("fido.test"), 0x7DB97C08u);
    EXPECT_EQ(crc32Upper("\xe4"), 0x8A9A3613u);  // not folded: keys must not depend on the locale
    EXPECT_EQ(crc32Lower("\xe4"), 0x8A9A3613u);
}

TEST(Crc32, EmptyInputsGiveStartValue) {
    EXPECT_EQ(crc32Upper(""), 0xFFFFFFFFu);
    EXPECT_EQ(crc32UpperLen(""), 0xFFFFFFFFu);
    EXPECT_EQ(crc32UpperNoDigits(""), 0xFFFFFFFFu);
    // Digits and blanks are both skipped, so nothing is fed.
    EXPECT_EQ(crc32UpperNoDigits("12 34 5"), 0xFFFFFFFFu);
    EXPECT_EQ(crc32UpperUntil("@abc", '@'), 0xFFFFFFFFu);
    // A CR ends the key just as the given stop character does.
    EXPECT_EQ(crc32UpperUntil("\rabc", '@'), 0xFFFFFFFFu);
    EXPECT_EQ(crc32Lower(""), 0xFFFFFFFFu);
}

TEST(Crc32, VariantsSelectTheFedBytes) {
    EXPECT_EQ(crc32UpperNoDigits("a1 b2c 3"), 0x5C7CFCB7u);
    EXPECT_EQ(crc32UpperUntil("abc@def", '@'), 0x5C7CFCB7u);
    EXPECT_EQ(crc32UpperUntil("abc\r@def", '@'), 0x5C7CFCB7u);
    EXPECT_EQ(crc32UpperUntil("abc", '@'), 0x5C7CFCB7u);
    // Text keys end at a NUL; the buffer form feeds every byte.
    const std::string_view withNul("abc\0d", 5);
    EXPECT_EQ(crc32Upper(withNul), 0x5C7CFCB7u);
    EXPECT_EQ(crc32UpperLen(withNul), 0x6E3E5FBDu);
}
