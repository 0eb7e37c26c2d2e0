#include "common/text/hash64.h"

#include <gtest/gtest.h>

#include <string>

// A file's digest is taken in pieces of whatever size it is read in: the value must not depend on them.
TEST(Hash64, SameBytesInAnyPiecesGiveTheSameValue) {
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>(i * 37));
    const uint64_t whole = Hash64().add(bytes).value();
    for (size_t piece : {1u, 3u, 7u, 8u, 9u, 64u, 999u}) {
        Hash64 h;
        for (size_t at = 0; at < bytes.size(); at += piece) h.add(std::string_view(bytes).substr(at, piece));
        EXPECT_EQ(h.value(), whole) << piece;
    }
}

TEST(Hash64, NearTextsDiffer) {
    const uint64_t ab = Hash64().add("ab").value();
    EXPECT_NE(ab, Hash64().add(std::string("ab\0", 3)).value()) << "a trailing zero";
    EXPECT_NE(ab, Hash64().add("ba").value());
    EXPECT_NE(ab, Hash64().add("ac").value());
    EXPECT_NE(Hash64().value(), Hash64().add(std::string(8, '\0')).value()) << "zeros count";
    EXPECT_NE(Hash64().addValue(uint32_t{1}).value(), Hash64().addValue(uint32_t{2}).value());
}
