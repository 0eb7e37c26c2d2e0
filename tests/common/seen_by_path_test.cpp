/*
 * Checks reading and writing of SEEN-BY and PATH lines. parseSeenByPath cuts the block out of the
 * text and puts its entries, in text order, into a list of fixed capacity; formatSeenByPath turns
 * entries back into lines, and insertNetNode keeps a list sorted. Both directions share the short
 * form in which an entry without a net takes the net before it, so the later tests feed formatted
 * lines back to the parser and expect the same entries.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/message/seen_by_path.h"

namespace {
// The text is taken by reference because the parser removes the lines it reads; callers check the
// entries and the remaining text. The entries are copied out since the list ends with this
// function.
std::vector<NetNode> parse(std::string& text, NetNodeKind kind = NetNodeKind::seenBy, size_t capacity = 1000) {
    NetNodeList list(capacity);
    parseSeenByPath(text, kind, list);
    return {list.begin(), list.end()};
}

// Gives each entry a net of its own, so none can be shortened: manyEntries(2, 5) is "SEEN-BY: 5/1
// 6/1\r".
std::string manyEntries(size_t count, uint16_t firstNet) {
    std::string line = "SEEN-BY:";
    for (size_t i = 0; i < count; ++i) line += ' ' + std::to_string(firstNet + i) + "/1";
    return line + '\r';
}
}  // namespace

TEST(ParseSeenByPath, EntriesOfOneLine) {
    // An unreadable word leaves the current net as it was: after 281/65536 the 3 is still 280/3,
    // and after 7/8/9 the 9 is 280/9.
    struct Case {
        std::string line;
        std::vector<NetNode> expected;
    } cases[] = {
        {"280/1 2 3 281/10", {{280, 1}, {280, 2}, {280, 3}, {281, 10}}},
        {"5 280/1.2 3", {{280, 3}}},  // before any net dropped; a point entry sets the net only
        {"280/1 7.5 8", {{280, 1}, {280, 8}}},
        {"280/1   2  ", {{280, 1}, {280, 2}}},
        {"280/1 70000 281/65536 3", {{280, 1}, {280, 3}}},  // numbers above 65535 are unreadable
        {"280/1 x 2a /3 4/ -5 +6 7/8/9 1.x 9", {{280, 1}, {280, 9}}},
        {"65535/65535 0", {{65535, 65535}, {65535, 0}}},
        {"", {}},
    };
    for (auto& c : cases) {
        std::string text = "body\rSEEN-BY: " + c.line + "\r";
        EXPECT_EQ(parse(text), c.expected) << c.line;
        // The line goes from the text even when it gave no entry, as in the empty row.
        EXPECT_EQ(text, "body\r") << c.line;
    }
}

// A word ends at a blank or where the line ends (CR, LF, soft CR 0x8D or a NUL), and the next line is read as
// its own; any other character, a tab too, makes the word unreadable.
TEST(ParseSeenByPath, WordsEndAtBlanksAndLineEnds) {
    // The NUL is appended as a character, since inside the literal it would end the string. The
    // net carries over from line to line: the lone 5 after the soft CR becomes 280/5, and the 7
    // after 290/6 becomes 290/7. "2\t3" is one unreadable word.
    std::string text = std::string("SEEN-BY: 280/1 2\t3 4\x8dSEEN-BY: 5 290/6\r\nSEEN-BY: 7") + '\0' + " 8\r";
    EXPECT_EQ(parse(text), (std::vector<NetNode>{{280, 1}, {280, 4}, {280, 5}, {290, 6}, {290, 7}}));
    EXPECT_EQ(text, std::string(1, '\0') + " 8\r");
}

TEST(ParseSeenByPath, ReadsTheBlockBehindTheOriginAndRemovesIt) {
    std::string text =
        "AREA:TEST\rSEEN-BY: 1/1\rquoted text\r--- x\r * Origin: here (2:280/1)\r"
        "SEEN-BY: 280/1 2\r\nSEEN-BY: 3 290/5\r\x01PATH: 280/1\rtrailing\r";
    // The SEEN-BY above the quoted text belongs to the message body and is neither read nor
    // removed. In the block below the Origin line, the 3 that opens the second line still takes
    // net 280.
    EXPECT_EQ(parse(text), (std::vector<NetNode>{{280, 1}, {280, 2}, {280, 3}, {290, 5}}));
    EXPECT_EQ(text,
              "AREA:TEST\rSEEN-BY: 1/1\rquoted text\r--- x\r * Origin: here (2:280/1)\r"
              "\x01PATH: 280/1\rtrailing\r");
    // Works on the text the first call left, where PATH now follows the Origin line; the line
    // behind it stays.
    EXPECT_EQ(parse(text, NetNodeKind::path), (std::vector<NetNode>{{280, 1}}));
    EXPECT_EQ(text, "AREA:TEST\rSEEN-BY: 1/1\rquoted text\r--- x\r * Origin: here (2:280/1)\rtrailing\r");

    // The first non-matching line ends the block; a later SEEN-BY stays in the text.
    std::string split = "SEEN-BY: 1/1\rtext\rSEEN-BY: 2/2\r";
    EXPECT_EQ(parse(split), (std::vector<NetNode>{{1, 1}}));
    EXPECT_EQ(split, "text\rSEEN-BY: 2/2\r");

    std::string none = "no lines\r";
    EXPECT_TRUE(parse(none).empty());
    EXPECT_EQ(none, "no lines\r");
}

TEST(ParseSeenByPath, LastLineWithoutLineEnd) {
    std::string text = "x\rSEEN-BY: 280/1 2";
    EXPECT_EQ(parse(text), (std::vector<NetNode>{{280, 1}, {280, 2}}));
    EXPECT_EQ(text, "x\r");
    // A prefix without entries or line end is removed as well, leaving the text empty.
    std::string prefixOnly = "\x01PATH: ";
    EXPECT_TRUE(parse(prefixOnly, NetNodeKind::path).empty());
    EXPECT_EQ(prefixOnly, "");
}

TEST(ParseSeenByPath, KeepsAtMostTheMaximumOfEachKind) {
    std::string text = "x\r";
    // The 50 lines start at nets 1, 101 and so on up to 4901, which gives 5000 different entries.
    // The first 1000 are kept, so the last one stored is 1000/1, and all lines leave the text
    // although 4000 entries are dropped.
    for (int line = 0; line < 50; ++line) text += manyEntries(100, static_cast<uint16_t>(line * 100 + 1));
    NetNodeList list(kSeenByListSize);
    NetNodeParse result = parseSeenByPath(text, NetNodeKind::seenBy, list);
    EXPECT_EQ(result.stored, 1000u);
    EXPECT_EQ(result.dropped, 4000u);
    EXPECT_EQ(list[999], (NetNode{1000, 1}));
    EXPECT_EQ(text, "x\r");

    std::string path = "\x01PATH:";
    for (int i = 1; i <= 300; ++i) path += ' ' + std::to_string(i) + "/1";
    NetNodeList pathList(1000);  // a larger list still holds only the PATH maximum
    EXPECT_EQ(parseSeenByPath(path, NetNodeKind::path, pathList).stored, kPathMaxEntries);

    std::string small = "SEEN-BY: 1/1 2 3\r";
    // Here the list's own capacity is the limit: of three entries two fit and one is counted as
    // dropped.
    NetNodeList ownPath(kOwnPathListSize);
    EXPECT_EQ(parseSeenByPath(small, NetNodeKind::seenBy, ownPath).dropped, 1u);
}

TEST(InsertNetNode, SortedUniqueAndBounded) {
    // With room for four, the list is full after 300/0. Order is by net, then node, so 100/9
    // stands before 280/1. 1/1 is refused although it would sort first: nothing is pushed out to
    // make room.
    NetNodeList list(4);
    EXPECT_EQ(insertNetNode(list, {280, 5}), NetNodeInsert::inserted);
    EXPECT_EQ(insertNetNode(list, {100, 9}), NetNodeInsert::inserted);
    EXPECT_EQ(insertNetNode(list, {280, 1}), NetNodeInsert::inserted);
    EXPECT_EQ(insertNetNode(list, {280, 5}), NetNodeInsert::present);
    EXPECT_EQ(insertNetNode(list, {300, 0}), NetNodeInsert::inserted);
    EXPECT_EQ(insertNetNode(list, {1, 1}), NetNodeInsert::full);
    EXPECT_EQ(insertNetNode(list, {100, 9}), NetNodeInsert::present);  // present wins over full
    EXPECT_EQ((std::vector<NetNode>{list.begin(), list.end()}),
              (std::vector<NetNode>{{100, 9}, {280, 1}, {280, 5}, {300, 0}}));
}

TEST(FormatSeenByPath, LeavesRepeatedNetsOutAndWrapsLines) {
    // Entries are written in the order given, not sorted. 280/3 therefore needs its net again
    // after the 281 entries.
    std::vector<NetNode> entries{{280, 1}, {280, 2}, {281, 10}, {281, 11}, {280, 3}};
    EXPECT_EQ(formatSeenByPath(NetNodeKind::seenBy, entries), "SEEN-BY: 280/1 2 281/10 11 280/3\r");
    EXPECT_EQ(formatSeenByPath(NetNodeKind::path, entries), "\x01PATH: 280/1 2 281/10 11 280/3\r");
    EXPECT_EQ(formatSeenByPath(NetNodeKind::seenBy, {}), "");

    std::vector<NetNode> oneNet;
    for (uint16_t node = 1; node <= 40; ++node) oneNet.push_back({5020, static_cast<uint16_t>(node * 100)});
    std::string out = formatSeenByPath(NetNodeKind::seenBy, oneNet);
    // Has to hold before the loop below: without a final CR, find would give npos, end + 1 would
    // wrap to 0 and the loop would never end.
    ASSERT_TRUE(out.ends_with('\r'));
    size_t lines = 0;
    for (size_t start = 0; start < out.size(); ++lines) {
        size_t end = out.find('\r', start);
        std::string_view line(out.data() + start, end - start);
        // Every line opens with the full net/node form, even though the net has not changed since
        // the line before.
        EXPECT_TRUE(line.starts_with("SEEN-BY: 5020/")) << line;
        EXPECT_LE(line.size(), 80u);
        start = end + 1;
    }
    EXPECT_GT(lines, 1u);

    // Read back, the lines give the same entries.
    std::string text = "x\r" + out;
    NetNodeList back(1000);
    parseSeenByPath(text, NetNodeKind::seenBy, back);
    EXPECT_EQ((std::vector<NetNode>{back.begin(), back.end()}), oneNet);
}

TEST(FormatSeenByPath, LineBreakLimits) {
    // Each group makes a line of exactly 67 characters. The first line takes one more entry
    // (it breaks only above 67), later lines break at once (above 66).
    std::vector<NetNode> group{{1000, 1},  {10001, 1}, {10002, 1}, {10003, 1},
                               {10004, 1}, {10005, 1}, {10006, 1}, {1, 1}};
    std::vector<NetNode> entries = group;
    // The group ends at 67 characters, which is not above 67, so 2/1 still joins the first line
    // and makes it 71. The second line also reaches 67, but its limit is 66, so 3/1 starts a third
    // line.
    entries.push_back({2, 1});
    entries.insert(entries.end(), group.begin(), group.end());
    entries.push_back({3, 1});
    EXPECT_EQ(formatSeenByPath(NetNodeKind::seenBy, entries),
              "SEEN-BY: 1000/1 10001/1 10002/1 10003/1 10004/1 10005/1 10006/1 1/1 2/1\r"
              "SEEN-BY: 1000/1 10001/1 10002/1 10003/1 10004/1 10005/1 10006/1 1/1\r"
              "SEEN-BY: 3/1\r");
}

TEST(FormatSeenByPath, WorstCaseListFitsAndReadsBack) {
    std::vector<NetNode> entries;
    // Nets 64535 to 65534 are all different and five digits long, as is the node. No net can be
    // left out and each entry takes its full 11 characters.
    for (uint32_t i = 0; i < 1000; ++i) entries.push_back({static_cast<uint16_t>(64535 + i), 65535});
    std::string out = formatSeenByPath(NetNodeKind::seenBy, entries);
    std::string text = "x\r" + out;
    NetNodeList back(1000);
    EXPECT_EQ(parseSeenByPath(text, NetNodeKind::seenBy, back).stored, 1000u);
    EXPECT_EQ((std::vector<NetNode>{back.begin(), back.end()}), entries);
}
