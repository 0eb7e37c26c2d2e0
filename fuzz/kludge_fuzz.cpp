// Arbitrary message texts through the kludge, addressing, clean-up and SEEN-BY/PATH code.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/message/kludge_addressing.h"
#include "common/message/kludge_lines.h"
#include "common/message/message_lines.h"
#include "common/message/message_record.h"
#include "common/message/seen_by_path.h"
#include "common/message/tear_line.h"

namespace {
// Unlike assert, this stays active when NDEBUG is defined, and the fuzzer reports the abort as a
// crash.
void check(bool condition) {
    if (!condition) std::abort();
}

// One entry with a fakenet, one without, and an empty one with zone 0 that must never match.
// addressing() uses net 280 and fakenet 20000 of the first.
const std::array<AkaEntry, 3> kAkas{AkaEntry{{2, 280, 1, 0}, 20000}, AkaEntry{{1, 2, 3, 0}, 0}, AkaEntry{}};

void seenByPath(const std::string& input, NetNodeKind kind) {
    std::string text = input;
    NetNodeList list(kind == NetNodeKind::seenBy ? kSeenByListSize : kPathListSize);
    NetNodeParse parsed = parseSeenByPath(text, kind, list);
    check(parsed.stored == list.size() && list.size() <= netNodeMaximum(kind));
    // Parsing may take lines out of the text but must never add to it.
    check(text.size() <= input.size());

    // Sort into a small bounded list: it must refuse, not overrun, once full.
    NetNodeList sorted(kSecondSeenByListSize);
    size_t refused = 0;
    for (const NetNode& e : list)
        if (insertNetNode(sorted, e) == NetNodeInsert::full) ++refused;
    check(sorted.size() <= sorted.capacity());
    check(std::is_sorted(sorted.begin(), sorted.end(),
                         [](const NetNode& a, const NetNode& b) { return compareNetNode(a, b) < 0; }));
    // Equal nodes are neighbours in a sorted list, so this proves that each node is there once.
    check(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
    // An insert may report full only when the list has no room left.
    check(refused == 0 || sorted.full());

    // What is written reads back the same.
    for (std::span<const NetNode> entries : {list.entries(), sorted.entries()}) {
        std::string lines = formatSeenByPath(kind, entries);
        // The ordinary line in front shows that parsing takes out exactly the lines just written:
        // only "x\r" may remain. Comparing both ranges to their ends also catches a lost or extra
        // node.
        std::string again = "x\r" + lines;
        NetNodeList back(kSeenByListSize);
        parseSeenByPath(again, kind, back);
        check(std::equal(back.begin(), back.end(), entries.begin(), entries.end()));
        check(again == "x\r");
    }
}

// Both addresses start with zone 0, so a zone has to come from the kludges or the AKA list.
// Destination 20000/5 is the fakenet form of point 5 of 2:280/1.
void addressing(const std::string& input) {
    MessageRecord m(45);
    m.setText(input);
    m.origin = {0, 280, 1, 0};
    m.destination = {0, 20000, 5, 0};
    zonesFromKludges(m, kAkas);
    pointsToFakenet(m, kAkas);
    // Each call returns the position where the next one inserts, so an offset past the end would
    // spoil the following insert.
    size_t pos = addIntlIfMissing(m, 0);
    pos = addPointKludges(m, pos);
    pos = addMsgId(m, pos, 0x12345678);
    check(pos <= m.text.size());
    kludgeAddress(m.text, "\x01MSGID: ");
    // Ends only because each successful call removes a kludge; success without removal would show
    // up as a hang.
    while (takeKludge(m.text, "\x01", 80)) {}
}

void lines(const std::string& input) {
    std::string text = input;
    // The two single steps are the reference for cleanText, which must give the same bytes with
    // both options on.
    convertLineFeeds(text);
    check(text.find('\n') == std::string::npos);
    removeSoftCr(text);
    check(text.find('\x8d') == std::string::npos);
    std::string cleaned = input;
    cleanText(cleaned, TextCleanUps{true, true});
    check(cleaned == text);
    (void)onlyKludges(input);  // only that it survives any input
    stripReplyPrefix(input);

    // Starts again from the raw input, so the inserting functions also meet line feeds and soft
    // CRs.
    text = input;
    // The size picks the variant, which keeps a run repeatable. The index runs from 0 to 39 while
    // kAkas has three entries, so unknown indexes are covered: size 43 gives index 3 and, being
    // odd, afterFirstLine.
    addVia(text, kAkas, static_cast<int>(input.size() % 40),
           input.size() % 2 == 0 ? ViaPlace::atEnd : ViaPlace::afterFirstLine, "Toss");
    insertAfterLines(text, "\x01X\r", input.size() % 5);
    addTid(text);
    deleteFirstLine(text, input.size() % 7);
    tearLine(static_cast<unsigned>(input.size() % 8), input);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    seenByPath(input, NetNodeKind::seenBy);
    seenByPath(input, NetNodeKind::path);
    addressing(input);
    lines(input);
    return 0;
}
