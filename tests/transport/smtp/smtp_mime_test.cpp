/*
 * Checks the mail text helpers with fixed inputs: Base64, splitting a body into SMTP lines, and
 * the checks and quoting for addresses and header values.
 */
#include "transport/smtp/smtp_mime.h"

#include <gtest/gtest.h>

namespace {

TEST(SmtpMime, Base64) {
    EXPECT_EQ(base64Encode(""), "");
    EXPECT_EQ(base64Encode("f"), "Zg==");
    EXPECT_EQ(base64Encode("fo"), "Zm8=");
    EXPECT_EQ(base64Encode("foo"), "Zm9v");
    // 54 bytes are 18 groups of three, giving 18 * 4 = 72 characters without padding or line
    // breaks.
    EXPECT_EQ(base64Encode(std::string(54, 'x')).size(), 72u);
}

TEST(SmtpMime, BodyLines) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string word10 = "abcdefghi ";
    std::string hundred;
    // Spaces fall at indexes 9, 19, up to 99. The last one within 65 characters is at 59, so the
    // line breaks there and that space is dropped.
    for (int i = 0; i < 10; ++i) hundred += word10;
    for (const Case& c : std::vector<Case>{
             {".\n", {".."}},
             {".hidden\n", {"..hidden"}},
             {"a\nb\n", {"a", "b"}},
             {std::string(80, 'x') + "\n", {std::string(80, 'x')}},
             {hundred, {hundred.substr(0, 59), hundred.substr(60)}},
         }) {
        const auto lines = smtpBodyLines(c.text);
        EXPECT_EQ(lines, c.lines) << c.text;
        for (const std::string& l : lines) {
            // A line without spaces may be longer, like the 80 x's, as it has no place to break.
            if (l.find(" ") != std::string::npos) {
                EXPECT_LE(l.size(), 65u);
            }
        }
    }
}

TEST(SmtpMime, HeaderSafety) {
    EXPECT_TRUE(isMailAddress("bob@example.org"));
    for (const char* bad : {"bob", "@x", "a@", "a b@c", "a@b\r\nRCPT TO:<x@y>", "<a@b>", "a@b@c"})
        EXPECT_FALSE(isMailAddress(bad)) << bad;
    EXPECT_FALSE(isHeaderSafe("Name\r\nBcc: x"));
    EXPECT_EQ(quotedName("A \"B\""), "A \\\"B\\\"");
}

}  // namespace
