/*
 * Checks the two values by which messages are compared as duplicates, dupKey and the identity in
 * dupEntry, on hand-built messages. The key tests rebuild the key from its parts with expected()
 * and go through its sources: a MSGID with or without an address or a serial, then the origin line
 * and the header fields. The identity tests ask what the identity separates, above all where the
 * keys are equal. headerPart repeats as constants the date that message() sets, so the two have to
 * change together.
 */
#include "tosser/dupe/dupe_key.h"
#include "common/message/control_lines.h"
#include "common/message/message_record.h"
#include "common/text/crc32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "support/message_builder.h"

namespace {
constexpr uint32_t kArea = 0x12345678u;

// The subject literal is split after \xFC because a hex escape takes in every hex digit behind it:
// the b and e of "ber" would be swallowed.
MessageRecord message(const std::string& text, const char* subject =
                                                   "\xFC"
                                                   "ber alles") {
    return makeMessage(
        {.from = "Ulrich Meier", .to = "All", .subject = subject, .date = {2024, 3, 17, 21, 5, 30}, .text = text});
}

// Packs the date without overlap: minute in bits 0 to 5, hour from 6, day from 11, month from 16,
// year from 20; seconds have no place. The date is constant, so this holds only while msg keeps
// the one from message().
uint32_t headerPart(const MessageRecord& msg) {
    return crc32Upper(msg.subject.view()) ^ crc32Upper(msg.fromName.view()) ^ crc32Upper(msg.toName.view()) ^
           (2024u << 20) ^ (3u << 16) ^ (17u << 11) ^ (21u << 6) ^ 5u;
}

// a is the CRC of an address or first word, 0 when there is none; c is the rest. The area enters
// the key only, so the bucket, the low byte of c, is the same in each area.
DupKey expected(uint32_t a, uint32_t c) { return {kArea ^ c ^ a, static_cast<uint8_t>(c & 0xFF)}; }
}  // namespace

// First letters 'U', 'A' and 0xFC; the last is negative as a signed byte, so it sets every
// bit above its own.
constexpr uint32_t kLetters = 0x55000000u ^ 0x00410000u ^ 0xFFFFFC00u;

TEST(DupKey, MsgIdWithAddressAndSerial) {
    MessageRecord msg = message("\x01MSGID: 2:280/5 1a2b3c4d\r\x01PID: x\rHello\r");
    EXPECT_EQ(dupKey(msg, kArea, MsgIdKey::use), expected(crc32Upper("2:280/5"), 0x1a2b3c4du ^ kLetters));
    // kLetters ends in a zero byte, so the bucket is the low byte of the serial.
    EXPECT_EQ(dupKey(msg, kArea, MsgIdKey::use).bucket, 0x4d);
}

TEST(DupKey, TextBehindTheSerialIsPartOfTheKey) {
    MessageRecord msg = message("Hi\r\x01MSGID: 2:280/5.1@fidonet 0000beefzone x\rHello\r");
    // The eight digits give 0xbeef, and "zone x", which follows without a blank, enters through
    // its own CRC. The MSGID counts although a text line precedes it.
    EXPECT_EQ(dupKey(msg, kArea, MsgIdKey::use),
              expected(crc32Upper("2:280/5.1@fidonet"), 0xbeefu ^ kLetters ^ crc32Upper("zone x")));
    // More than eight digits keep the last eight.
    msg = message("\x01MSGID: 2:280/5 123456789\r");
    // Of the nine digits the leading 1 drops out, which leaves 23456789.
    EXPECT_EQ(dupKey(msg, kArea, MsgIdKey::use), expected(crc32Upper("2:280/5"), 0x23456789u ^ kLetters));
}

TEST(DupKey, MsgIdWithoutAddressIsTakenWhole) {
    // The origin line holds an address but plays no part: this MSGID supplies both CRCs, of its
    // first word and of the whole, and no first letters are mixed in.
    MessageRecord msg = message("\x01MSGID: <abc@example.org> 77\rHello\r * Origin: x (2:280/5)\r");
    EXPECT_EQ(dupKey(msg, kArea, MsgIdKey::use),
              expected(crc32Upper("<abc@example.org>"), crc32Upper("<abc@example.org> 77")));
}

TEST(DupKey, AddressWithoutSerialFallsBackToTheHeader) {
    MessageRecord msg = message("\x01MSGID: 2:280/5\rHello\r");
    EXPECT_EQ(dupKey(msg, kArea, MsgIdKey::use), expected(crc32Upper("2:280/5"), headerPart(msg)));
}

TEST(DupKey, WithoutMsgIdTheOriginLineAndHeaderAreUsed) {
    // The first parenthesis is there to mislead: the CRC starts at the last "(" and stops before
    // its ")".
    const std::string body = "Hello\r--- x\r * Origin: Home (of the) box (2:280/5.1)\rSEEN-BY: 280/5\r";
    MessageRecord plain = message(body);
    const DupKey key = expected(crc32Upper("(2:280/5.1"), headerPart(plain));
    EXPECT_EQ(dupKey(plain, kArea, MsgIdKey::use), key);
    // "Ignore MSGID" keys a message with MSGID the same way.
    EXPECT_EQ(dupKey(message("\x01MSGID: 2:280/5 1a2b3c4d\r" + body), kArea, MsgIdKey::ignore), key);
    // No origin line, or one without "(": only the header.
    MessageRecord bare = message("Hello\r * Origin: nowhere\r");
    EXPECT_EQ(dupKey(bare, kArea, MsgIdKey::use), expected(0, headerPart(bare)));
    EXPECT_EQ(dupKey(message("Hello\r"), kArea, MsgIdKey::use), expected(0, headerPart(bare)));
}

TEST(DupKey, SameMessageAgainIsTheSameKeyOnlyInTheSameArea) {
    const std::string text = "\x01MSGID: 2:280/5 1a2b3c4d\rHello\r";
    MessageRecord first = message(text);
    MessageRecord second = message(text,
                                   "\xFC"
                                   "ber etwas anderes");  // same first letter
    second.minute = 59;
    EXPECT_EQ(dupKey(first, kArea, MsgIdKey::use), dupKey(second, kArea, MsgIdKey::use));
    EXPECT_NE(dupKey(first, kArea, MsgIdKey::use), dupKey(first, kArea ^ 1, MsgIdKey::use));

    // 'U' in place of 0xFC changes only bits 8 and up, so the buckets stay equal and the key field
    // is compared alone.
    MessageRecord otherLetter = message(text, "Uber alles");
    EXPECT_NE(dupKey(first, kArea, MsgIdKey::use).key, dupKey(otherLetter, kArea, MsgIdKey::use).key);
}

TEST(DupKey, HeaderKeyIgnoresSecondsButNotMinutes) {
    MessageRecord a = message("Hello\r");
    MessageRecord b = message("Hello\r");
    b.second = 31;
    EXPECT_EQ(dupKey(a, kArea, MsgIdKey::use), dupKey(b, kArea, MsgIdKey::use));
    b.minute = 6;
    EXPECT_NE(dupKey(a, kArea, MsgIdKey::use), dupKey(b, kArea, MsgIdKey::use));
}

TEST(DupKey, OnlyAKludgeAtTheStartOfALineCounts) {
    MessageRecord msg = message("quote: \x01MSGID: 2:280/5 1a2b3c4d\rHello\r");
    EXPECT_EQ(dupKey(msg, kArea, MsgIdKey::use), expected(0, headerPart(msg)));
}

namespace {
uint64_t identity(const MessageRecord& msg, MsgIdKey msgIdKey = MsgIdKey::use) {
    return dupEntry(msg, findControlLines(msg.text), kArea, msgIdKey).identity;
}

// Recipient, subject and date are fixed, so two messages from here differ only in sender and text.
MessageRecord from(const char* name, const std::string& text) {
    return makeMessage({.from = name, .to = "All", .subject = "Hello", .date = {2024, 3, 17, 21, 5, 30}, .text = text});
}
}  // namespace

// The serial and the first letter of the sender cancel out in the key: 'B' << 24 ^ 0x10000001 is
// 'C' << 24 ^ 0x11000001. The identity tells the two apart.
TEST(DupIdentity, SerialsThatCancelTheFirstLettersShareTheKeyButNotTheIdentity) {
    const MessageRecord bob = from("Bob", "\x01MSGID: 2:5020/999 10000001\rHi\r");
    const MessageRecord carl = from("Carl", "\x01MSGID: 2:5020/999 11000001\rHi\r");
    EXPECT_EQ(dupKey(bob, kArea, MsgIdKey::use), dupKey(carl, kArea, MsgIdKey::use));
    EXPECT_NE(identity(bob), identity(carl));
    EXPECT_NE(identity(bob), 0u);
    EXPECT_NE(dupEntry(bob, findControlLines(bob.text), kArea ^ 1, MsgIdKey::use).identity, identity(bob))
        << "the area is part of it";
}

// Pairs with the same key: a copy of the message (the same identity), or another message the key cannot tell
// from it.
TEST(DupIdentity, CopiesShareItAndOtherMessagesDoNot) {
    const std::string body = "Hello there\r--- x\r * Origin: Home (2:280/5)\r";
    struct Case {
        const char* what;
        std::string first, second;
        bool same;
    };
    // Letter case and trailing blanks of a MSGID do not count, nor does the body beside it. The x
    // and y behind a blank stay out of the key but change the identity. Without MSGID the body
    // counts, less control lines, trailing blanks and empty lines.
    const std::vector<Case> cases = {
        {"MSGID in another case", "\x01MSGID: 2:280/5 abcd0001\rHi\r", "\x01MSGID: 2:280/5 ABCD0001\rHi\r", true},
        {"MSGID with another body", "\x01MSGID: 2:280/5 abcd0001\rHi\r", "\x01MSGID: 2:280/5 abcd0001\rHo\r", true},
        {"MSGID with trailing blanks", "\x01MSGID: 2:280/5 abcd0001\rHi\r", "\x01MSGID: 2:280/5 abcd0001  \rHi\r",
         true},
        {"text behind the serial", "\x01MSGID: 2:280/5 abcd0001 x\rHi\r", "\x01MSGID: 2:280/5 abcd0001 y\rHi\r", false},
        {"no MSGID, control lines changed on the way", body,
         "AREA:SOME.ECHO\r\x01TID: other\r" + body + "SEEN-BY: 280/5 6\r\x01PATH: 280/5\r", true},
        {"no MSGID, trailing blanks and empty lines", body, "Hello there  \r\r--- x\r * Origin: Home (2:280/5)\r\r",
         true},
        {"no MSGID, another body", body, "Hello here\r--- x\r * Origin: Home (2:280/5)\r", false},
    };
    for (const Case& c : cases) {
        const MessageRecord a = from("Bob", c.first);
        const MessageRecord b = from("Bob", c.second);
        // Equal keys are the precondition: only then does the next check show what the identity
        // adds to the key.
        ASSERT_EQ(dupKey(a, kArea, MsgIdKey::use), dupKey(b, kArea, MsgIdKey::use)) << c.what;
        EXPECT_EQ(identity(a) == identity(b), c.same) << c.what;
    }
}

TEST(DupIdentity, HeaderIdentityIgnoresSecondsAndTheMsgIdWhenItIsIgnored) {
    MessageRecord a = from("Bob", "\x01MSGID: 2:280/5 1\rHello\r");
    MessageRecord b = from("Bob", "\x01MSGID: 2:280/5 2\rHello\r");
    b.second = 59;
    // Serial 1 against 2 and second 30 against 59 must both go unnoticed here.
    EXPECT_EQ(identity(a, MsgIdKey::ignore), identity(b, MsgIdKey::ignore));
    EXPECT_NE(identity(a), identity(b));
    b.setText("\x01MSGID: 2:280/5 2\rGoodbye\r");
    EXPECT_NE(identity(a, MsgIdKey::ignore), identity(b, MsgIdKey::ignore)) << "the body counts without MSGID";
}
