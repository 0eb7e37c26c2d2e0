/*
 * Turns a rule line into a route for the candidates it selects. The line is multiplied for its
 * digit placeholders, parsed into switches, route kind and node lists, and then held against the
 * candidates that have no route yet. Setting routeTo takes a candidate out of reach of later
 * rules, so the order of calls decides which rule wins. A bad address or list entry ends the
 * program, while an unknown switch is only logged.
 */
#include "tosser/pack/pack_rules.h"

#include <cstdio>

#include "common/message/message_record.h"
#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/text/ascii_case.h"

namespace {

enum class RouteKind { direct, viaNode, host };

struct ParsedRule {
    uint32_t switches = 0;
    RouteKind kind = RouteKind::direct;
    FtnAddress via;
    std::string nodeList;
    std::string exceptList;
    bool hasExcept = false;
};

std::string upperCased(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = toUpperAscii(c);
    return out;
}

// The words are views into the caller's text, which must stay unchanged while they are in use.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// pattern against text: "?" one digit, a final "*" ends the comparison.
bool textMatches(std::string_view pattern, std::string_view text) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Tested before the text length, so the asterisk may stand for nothing: "2:280/15*"
        // matches both "2:280/15" and "2:280/157".
        if (pattern[i] == '*') return true;
        if (i >= text.size()) return false;
        if (pattern[i] == '?' ? !isDigit(text[i]) : pattern[i] != text[i]) return false;
    }
    // Without an asterisk the lengths must agree, which keeps "2:280/1" from matching "2:280/15".
    return pattern.size() == text.size();
}

std::string withoutPoint(const FtnAddress& a) { return formatAddress(FtnAddress{a.zone, a.net, a.node, 0}); }

// Expects upper case, which parseRule provides. Zero means that the word is no known switch.
uint32_t switchWord(std::string_view word) {
    if (word.size() != 2 || word[0] != '/') return 0;
    switch (word[1]) {
        case 'C': return kPackCrash;
        case 'H': return kPackHold;
        case 'I': return kPackInTransitOnly;
        case 'L': return kPackLocalOnly;
        case 'O': return kPackOrphan;
        default: return 0;
    }
}

FtnAddress parseViaNode(std::string_view rest, std::string_view line) {
    const std::vector<std::string_view> w = words(rest);
    if (!w.empty()) {
        // The whole word is the address, in one of the two forms we write.
        const std::string word(w[0]);
        const std::optional<FtnAddress> a = parseAddress(word, PointRule::optional);
        // Formatting the parsed address must give the word back, so a spelling that parses but is
        // written differently is refused.
        if (a && (word == formatAddress(*a) || word == formatAddressFull(*a))) return *a;
    }
    fatalPrintf(kExitConfigError, "Bad VIA node in line: \"%.*s\"", static_cast<int>(line.size()), line.data());
}

ParsedRule parseRule(std::string_view original, uint32_t initialSwitches) {
    ParsedRule rule;
    rule.switches = initialSwitches;
    std::string line = upperCased(original);
    // The blank tells a switch from the slash inside an address; cutting one character further
    // keeps the slash with its letter.
    if (size_t cut = line.find(" /"); cut != std::string::npos) {
        for (std::string_view word : words(std::string_view(line).substr(cut + 1))) {
            const uint32_t bit = switchWord(word);
            if (bit == 0)
                logPrintf(LOG_ALWAYS, "Bad switch in Pack Manager: %.*s", static_cast<int>(word.size()), word.data());
            rule.switches |= bit;
        }
        line.resize(cut);
    }
    if (size_t cut = line.find(" VIA "); cut != std::string::npos) {
        const std::string rest = line.substr(cut + 5);
        const std::vector<std::string_view> w = words(rest);
        if (w.size() == 1 && w[0] == "HOST")
            rule.kind = RouteKind::host;
        else {
            rule.kind = RouteKind::viaNode;
            // The original line is passed along so that the error message shows the rule as it was
            // typed.
            rule.via = parseViaNode(rest, original);
        }
        line.resize(cut);
    }
    if (size_t cut = line.find(" EXCEPT "); cut != std::string::npos) {
        rule.exceptList = line.substr(cut + 8);
        rule.hasExcept = true;
        line.resize(cut);
    }
    rule.nodeList = line;
    return rule;
}

// The switches work in two ways. In-transit and local narrow the selection, while crash, hold and
// orphan give permission: a crash message is refused by a rule without /C, yet a rule with /C
// still takes ordinary mail.
bool switchesAllow(const PackCandidate& c, uint32_t sw) {
    const uint16_t a = c.attributes;
    if ((sw & kPackInTransitOnly) && !(a & kAttrInTransit)) return false;
    if ((sw & kPackLocalOnly) && !(a & kAttrLocal)) return false;
    if ((a & kAttrCrash) && !(sw & kPackCrash)) return false;
    if ((a & kAttrHold) && !(sw & kPackHold)) return false;
    if ((a & kAttrOrphan) && !(sw & kPackOrphan)) return false;
    constexpr uint16_t kNeverPacked = 0x8000 | kAttrFileRequest | kAttrFileAttached | kAttrSent;
    // No switch lifts these bars, and a message with any flag bits set is refused as well.
    return (a & kNeverPacked) == 0 && c.flagsBits == 0;
}

bool isViaNodeOrPoint(const FtnAddress& via, const FtnAddress& destination) {
    if (destination == via) return true;
    // A via address without a point covers its points, so 2:280/1 takes 2:280/1.3. The via address
    // 2:280/1.3 takes only itself.
    return via.point == 0 && destination.zone == via.zone && destination.net == via.net && destination.node == via.node;
}

void routeCandidates(const ParsedRule& rule, std::span<PackCandidate> candidates) {
    for (PackCandidate& c : candidates) {
        if (c.routeTo.zone != 0) continue;
        // The via node and its points are selected even when the node list omits them or the
        // exception names them. The lists are not read for such a candidate.
        const bool selected = (rule.kind == RouteKind::viaNode && isViaNodeOrPoint(rule.via, c.destination)) ||
                              (packNodeListMatches(rule.nodeList, c.destination) &&
                               !(rule.hasExcept && packNodeListMatches(rule.exceptList, c.destination)));
        // A candidate refused here keeps zone 0 and stays open to the rules that follow.
        if (!selected || !switchesAllow(c, rule.switches)) continue;
        switch (rule.kind) {
            case RouteKind::direct: c.routeTo = c.destination; break;
            case RouteKind::viaNode: c.routeTo = rule.via; break;
            case RouteKind::host: c.routeTo = FtnAddress{c.destination.zone, c.destination.net, 0, 0}; break;
        }
    }
}

// Does not return, so callers can use the separator position they looked for without a further
// check.
[[noreturn]] void badEntry(std::string_view word) {
    fatalPrintf(kExitConfigError, "Bad entry in Pack Manager: %.*s", static_cast<int>(word.size()), word.data());
}

}  // namespace

bool packTemplateMatches(std::string_view pattern, const FtnAddress& destination) {
    const size_t star = pattern.find('*');
    if (star != std::string_view::npos && star + 1 != pattern.size())
        fatalExit(kExitConfigError, "Asterisk only allowed as last character of node number");
    const std::string text = formatAddress(destination);
    const std::string bare = withoutPoint(destination);
    // Comparing the bare form too lets "2:280/1" match 2:280/1.3.
    if (textMatches(pattern, text) || textMatches(pattern, bare)) return true;
    // Dropping the ".*" lets "2:280/1.*" match 2:280/1 itself, whose text has no point to compare.
    return pattern.ends_with(".*") && textMatches(pattern.substr(0, pattern.size() - 2), bare);
}

// A short word borrows the missing front part from the template before it. "2:280/1 5 .3 281/7" is
// read as 2:280/1, 2:280/5, 2:280/5.3 and 2:281/7. An empty list matches nothing.
bool packNodeListMatches(std::string_view list, const FtnAddress& destination) {
    std::string pattern;
    bool matched = false;
    for (std::string_view word : words(list)) {
        if (word == "*" || word.find(':') != std::string_view::npos) {
            pattern = word;
        } else if (word.find('/') != std::string_view::npos) {
            const size_t colon = pattern.find(':');
            if (colon == std::string::npos) badEntry(word);
            pattern = pattern.substr(0, colon + 1) + std::string(word);
        } else if (word.front() == '.') {
            const size_t slash = pattern.find('/');
            if (slash == std::string::npos) badEntry(word);
            const size_t dot = pattern.find('.', slash);
            // An earlier point is replaced; when there is none, dot is npos and the whole template
            // is kept.
            pattern = pattern.substr(0, dot) + std::string(word);
        } else {
            const size_t slash = pattern.find('/');
            if (slash == std::string::npos) badEntry(word);
            pattern = pattern.substr(0, slash + 1) + std::string(word);
        }
        // Every word is read (a bad one ends the program whatever matched before it).
        if (packTemplateMatches(pattern, destination)) matched = true;
    }
    return matched;
}

std::vector<std::string> expandPackRuleDigits(std::string_view line) {
    if (line.find('#') == std::string_view::npos) return {std::string(line)};
    std::vector<std::string> out;
    for (char digit = '0'; digit <= '9'; ++digit) {
        std::string expanded(line);
        // All placeholders in a line take the same digit: "2:28#/1#" gives 2:280/10, 2:281/11 and
        // so on, not a hundred combinations.
        for (char& c : expanded)
            if (c == '#') c = digit;
        out.push_back(std::move(expanded));
    }
    return out;
}

void applyPackRule(std::string_view line, uint32_t initialSwitches, std::span<PackCandidate> candidates) {
    for (const std::string& expanded : expandPackRuleDigits(line))
        routeCandidates(parseRule(expanded, initialSwitches), candidates);
}

void applyPackViaNode(const FtnAddress& via, uint32_t switches, std::span<PackCandidate> candidates) {
    // The node list stays empty and matches nothing, which leaves only the via node and its
    // points.
    ParsedRule rule;
    rule.kind = RouteKind::viaNode;
    rule.via = via;
    rule.switches = switches;
    routeCandidates(rule, candidates);
}
