/*
 * Holds findControlLines and the upkeep of its positions against a plain reference: searched()
 * looks up each line separately, and both results are compared as text through describe(). The
 * first test compares a fresh scan, the second the positions after parseSeenByPath has taken
 * blocks out, the third those after noteRemoved for arbitrary stretches. All three run over
 * kTexts, so a text added there is covered by each of them.
 */
#include "common/message/control_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/message/seen_by_path.h"
#include "common/text/text_compare.h"

using namespace std::string_literals;

namespace {

// What the searches from the text's start find.
ControlLines searched(std::string_view text) {
    ControlLines lines;
    lines.msgId = findLine(text, kMsgIdLine);
    lines.origin = findLine(text, kOriginLine);
    // seenBy and path count from the origin line on, or from the start when there is none, while
    // firstSeenBy and firstPath always count from the start. They differ when a SEEN-BY stands
    // above the origin, as in the "SEEN-BY: 9/9" text.
    const size_t from = lines.origin == ControlLines::none ? 0 : lines.origin;
    lines.seenBy = findLineFrom(text, kSeenByLine, from);
    lines.path = findLineFrom(text, kPathLine, from);
    lines.firstSeenBy = findLine(text, kSeenByLine);
    lines.firstPath = findLine(text, kPathLine);
    return lines;
}

// One string for all six positions, so a failed comparison shows the whole state and not just one
// field.
std::string describe(const ControlLines& l) {
    return "msgId " + std::to_string(l.msgId) + " origin " + std::to_string(l.origin) + " seenBy " +
           std::to_string(l.seenBy) + " path " + std::to_string(l.path) + " firstSeenBy " +
           std::to_string(l.firstSeenBy) + " firstPath " + std::to_string(l.firstPath);
}

// Every CR and every LF starts a line, so a CRLF gives two starts: "a\r\nb" has 0, 2 and 3. The
// last start may equal the text's size.
std::vector<size_t> lineStarts(std::string_view text) {
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\r' || text[i] == '\n') starts.push_back(i + 1);
    return starts;
}

// Covers CR, LF and CRLF ends, missing and repeated lines, and keywords in mid-line. The text with
// \0 needs the s suffix, as a plain literal would end at that byte.
const std::vector<std::string> kTexts = {
    "",
    "\r",
    "AREA:TEST\r\x01MSGID: 1:2/3 abcd\rHello\r--- x\r * Origin: Here (1:2/3)\rSEEN-BY: 1/2 3\rSEEN-BY: 4/5\r"
    "\x01PATH: 1/2\r",
    "Hello, no origin\rSEEN-BY: 1/2\r\x01PATH: 1/2\r",
    " * Origin: first (1:1/1)\rmore text\r * Origin: second (1:1/2)\rSEEN-BY: 1/1\r\x01PATH: 1/1\r",
    "SEEN-BY: 9/9\r\x01PATH: 9/9\rbody\r * Origin: x (1:1/1)\rSEEN-BY: 1/1\r\x01PATH: 1/1\r",
    "SEEN-BY: 9/9 before an origin only\r",
    "he said SEEN-BY: 1/1 in a line\rxSEEN-BY: 2/2\r * Origin: SEEN-BY: 3/3\r \x01PATH: 4/4\r",
    "\x01MSGID: 1:2/3 1\rbody\r\x01MSGID: 1:2/4 2\r\x01PATH: 5/5\r",
    "\x01MSGID: 1:2/3 1\n * Origin: x (1:2/3)\nSEEN-BY: 1/1\n\x01PATH: 1/1\n",
    "\x01MSGID: 1:2/3 1\r\n * Origin: x (1:2/3)\r\nSEEN-BY: 1/1 2\r\nSEEN-BY: 3/3\r\n\x01PATH: 1/1\r\n",
    " * Origin: x\rSEEN-BY: 1/1\x8d\x01PATH: 2/2\r",
    " * Origin: x\rSEEN-BY: 1/1\0\x01PATH: 2/2\r\x01PATH: 3/3\r"s,
    " * Origin: x\r\x01PATH: 1/1\rSEEN-BY: 1/1\r",
    " * Origin: x\rSEEN-BY: 1/1\r\x01PATH: 1/1\rSEEN-BY: 2/2\r\x01PATH: 2/2\r",
    " * Origin: x\rSEEN-BY: 1/1\r\rSEEN-BY: 2/2\r\n\r\x01PATH: 3/3",
    "SEEN-BY: 1/1",
    "SEEN-BY:\rSEEN-BY:1/1\r\x01PATH:\r\x01MSGID:\r * Origin:",
    "\x01MSGID: \r * Origin: \rSEEN-BY: \r\x01PATH: ",
    "\x01PATH: 1/1\r\x01MSGID: 1:1/1 1\r",
};

}  // namespace

TEST(ControlLines, OnePassFindsWhatEachSearchFinds) {
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(describe(findControlLines(text)), describe(searched(text)));
    }
}

// The SEEN-BY and then the PATH block taken out as the toss does: the positions kept up to date are those a new
// search finds, and the text is what the parse without found lines leaves.
TEST(ControlLines, FollowTheSeenByAndPathTakenOut) {
    for (const std::string& original : kTexts) {
        SCOPED_TRACE(testing::PrintToString(original));
        std::string text = original;
        std::string plain = original;
        // Found once, before anything is removed; from here on only parseSeenByPath moves the
        // positions.
        ControlLines lines = findControlLines(text);
        // The order matters: the PATH round starts from the text and the positions that the
        // SEEN-BY round has left.
        for (NetNodeKind kind : {NetNodeKind::seenBy, NetNodeKind::path}) {
            NetNodeList list(kSeenByListSize);
            NetNodeList plainList(kSeenByListSize);
            parseSeenByPath(text, kind, list, lines);
            parseSeenByPath(plain, kind, plainList);
            EXPECT_EQ(text, plain);
            EXPECT_EQ(std::vector<NetNode>(list.begin(), list.end()),
                      std::vector<NetNode>(plainList.begin(), plainList.end()));
            EXPECT_EQ(describe(lines), describe(searched(text)));
        }
    }
}

// Any stretch from a line start on, taken out, as long as no origin line begins in it or at its place after.
TEST(ControlLines, FollowAnyRemoval) {
    for (const std::string& original : kTexts) {
        const ControlLines before = findControlLines(original);
        const std::vector<size_t> starts = lineStarts(original);
        for (size_t from : starts) {
            // to is exclusive and may fall in mid-line, which can make a new line start: taking
            // the 8 bytes "he said " off puts a SEEN-BY at position 0.
            for (size_t to = from + 1; to <= original.size(); ++to) {
                if (before.origin != ControlLines::none && before.origin >= from && before.origin < to) continue;
                std::string text = original;
                text.erase(from, to - from);
                // Taking out all that stands between a line start and the origin line moves the
                // origin to from, a case left out here. The substr can't throw, since the from
                // bytes before the gap are still there.
                if (std::string_view(text).substr(from).starts_with(kOriginLine)) continue;
                // A fresh copy for each stretch, as noteRemoved changes the positions in place.
                ControlLines lines = before;
                // The text is passed after the removal, but from and to are offsets in the text
                // before it.
                lines.noteRemoved(text, from, to);
                SCOPED_TRACE(testing::PrintToString(original) + " less " + std::to_string(from) + ".." +
                             std::to_string(to));
                EXPECT_EQ(describe(lines), describe(searched(text)));
            }
        }
    }
}
