// Every stored bit of each record of the five configuration files is named by exactly one row of
// the text form, or listed as unnamed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/text_config/record_layouts.h"

namespace {

// How many rows (or unnamed entries) claim each bit of a record.
class BitClaims {
public:
    explicit BitClaims(std::size_t size) : claims_(size * 8, 0) {}

    void claim(std::size_t offset, std::size_t width, uint32_t bits) {
        for (std::size_t byte = 0; byte < width; ++byte)
            for (int bit = 0; bit < 8; ++bit)
                if (byte >= 4 || (bits >> (8 * byte + bit)) & 1u) ++at(offset + byte, bit);
    }

    // The bits of an option word no row has claimed.
    void claimTheRest(std::size_t offset, std::size_t width) {
        for (std::size_t byte = 0; byte < width; ++byte)
            for (int bit = 0; bit < 8; ++bit)
                if (int& n = at(offset + byte, bit); n == 0) n = 1;
    }

    int outside() const { return outside_; }

    // "OFFSET.BIT xN" of the first bits not claimed once.
    std::vector<std::string> notOnce() const {
        std::vector<std::string> wrong;
        for (std::size_t i = 0; i < claims_.size(); ++i)
            if (claims_[i] != 1 && wrong.size() < 20)
                wrong.push_back(std::to_string(i / 8) + "." + std::to_string(i % 8) + " x" +
                                std::to_string(claims_[i]));
        return wrong;
    }

private:
    int& at(std::size_t byte, int bit) {
        if (byte * 8 + bit >= claims_.size()) return outside_;
        return claims_[byte * 8 + bit];
    }
    std::vector<int> claims_;
    int outside_ = 0;
};

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += item + " ";
    return text;
}

}  // namespace

TEST(FieldCoverage, EveryStoredBitIsNamedOnceOrListedAsUnnamed) {
    std::vector<std::string_view> files;
    for (const RecordLayout& layout : recordLayouts()) {
        files.push_back(layout.file);
        BitClaims claims(layout.size);
        std::vector<UnnamedBytes> unnamed = layout.unnamed;
        for (const LayoutPart& part : layout.parts)
            for (std::size_t n = 0; n < part.count; ++n) {
                const std::size_t base = part.base + part.stride * n;
                for (const StoredField& f : part.fields) claims.claim(base + f.offset, f.width, namedBitsOf(f));
                for (UnnamedBytes u : part.unnamed) {
                    u.offset += base;
                    unnamed.push_back(u);
                }
            }
        for (const UnnamedBytes& u : unnamed)
            if (u.what == Unnamed::bytes) claims.claim(u.offset, u.size, UINT32_MAX);
        for (const UnnamedBytes& u : unnamed)
            if (u.what == Unnamed::otherBits) claims.claimTheRest(u.offset, u.size);
        EXPECT_EQ(claims.outside(), 0) << layout.file << ": a row lies outside the record";
        EXPECT_EQ(joined(claims.notOnce()), "") << layout.file;
    }
    EXPECT_EQ(files, (std::vector<std::string_view>{"tolvo.cfg", "tolvo.ar", "tolvo.nod", "tolvo.ard", "tolvo.pck"}));
}
