/*
 * Checks a pack rule's syntax and returns the first error as text, or nothing when it passes. The
 * rule is split into upper-case words and read left to right with one index: node masks, an
 * optional EXCEPT list, an optional VIA node, then switches. The mask check carries a level from
 * word to word, so a shortened mask can lean on the one before it.
 */
#include "setup/text_config/pack_rule_check.h"

#include <vector>

#include "common/text/ascii_case.h"

namespace {

// Splits at spaces only and never yields an empty word, which endsList needs because it calls
// front().
std::vector<std::string> upperWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ') {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has unspecified content, so it is cleared before reuse.
            word.clear();
        } else {
            word += toUpperAscii(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

bool endsList(const std::string& word) { return word == "VIA" || word == "EXCEPT" || word.front() == '/'; }

}  // namespace

// On success level becomes the depth this mask reached; on failure it is left unchanged.
bool checkNodeMask(std::string_view text, int& level, NodeMaskWildcards wildcards, NodeMaskHash hash) {
    const bool wild = wildcards == NodeMaskWildcards::allowed;
    if (text == "*") {
        if (!wild) return false;
        level = 0;
        return true;
    }
    if (text.empty()) return false;
    // Depth of the first part: zone (has ':'), net (has '/'), point (starts with '.'), else node.
    int depth = text.find(':') != std::string_view::npos   ? 1
                : text.find('/') != std::string_view::npos ? 2
                : text.front() == '.'                      ? 4
                                                           : 3;
    // A shortened mask needs a predecessor that went deep enough: after "2:280/5" (level 3) both
    // "6" and ".1" pass, but after "2:280" (level 2) "6" fails while "281/3" passes.
    if (depth > 1 && level < (depth == 4 ? 3 : depth)) return false;
    std::size_t i = depth == 4 ? 1 : 0;
    int partLength = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        const char expected = depth == 1 ? ':' : depth == 2 ? '/' : '.';
        if (c == ':' || c == '/' || c == '.') {
            // Separators must come in the order ':', '/', '.', each after a non-empty part.
            if (c != expected || partLength == 0 || depth >= 4) return false;
            ++depth;
            partLength = 0;
            continue;
        }
        const bool isLast = i + 1 == text.size();
        const bool ok = isDigitAscii(c) || (wild && c == '?') || (hash == NodeMaskHash::allowed && c == '#') ||
                        (wild && c == '*' && isLast);
        // The limit is five characters a part, wildcards included; the numeric value is not
        // checked.
        if (!ok || ++partLength > 5) return false;
    }
    if (partLength == 0) return false;
    level = depth;
    return true;
}

std::optional<std::string> checkPackRule(std::string_view rule, std::span<const AkaEntry> akas) {
    const std::vector<std::string> words = upperWords(rule);
    if (words.empty() || words[0] == "VIA" || words[0] == "EXCEPT") return "Missing node in pack string";
    std::size_t i = 0;
    bool listHasHash = false;
    int level = 0;
    for (; i < words.size() && !endsList(words[i]); ++i) {
        if (!checkNodeMask(words[i], level, NodeMaskWildcards::allowed, NodeMaskHash::allowed))
            return "Bad node in pack string";
        listHasHash = listHasHash || words[i].find('#') != std::string::npos;
    }
    if (i < words.size() && words[i] == "EXCEPT") {
        // Exceptions inherit nothing from the main list, so the first must name its zone or be
        // "*".
        level = 0;
        for (++i; i < words.size() && !endsList(words[i]); ++i)
            if (!checkNodeMask(words[i], level, NodeMaskWildcards::allowed, NodeMaskHash::allowed))
                return "Bad node in pack string";
    }
    if (i < words.size() && words[i] == "VIA") {
        if (++i >= words.size()) return "Missing VIA node";
        const std::string& via = words[i++];
        if (via != "HOST") {
            // Starting at 0 forces VIA to include a zone, and it must reach at least the node
            // part.
            int viaLevel = 0;
            if (!checkNodeMask(via, viaLevel, NodeMaskWildcards::refused,
                               listHasHash ? NodeMaskHash::allowed : NodeMaskHash::refused) ||
                viaLevel < 3)
                return "Bad VIA node";
            const auto parsed = parseAddressPrefix(via, PointRule::optional);
            // Only a word parsed to its end is compared with the AKAs.
            if (parsed && parsed->length == via.size()) {
                for (const AkaEntry& aka : akas)
                    if (aka.address == parsed->address) return "VIA node is local AKA";
            }
        }
    }
    // Whatever is left must be two-character switches, so "/CH" or a second EXCEPT ends here as an
    // error.
    for (; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w.size() != 2 || w[0] != '/' || std::string_view("CHILO").find(w[1]) == std::string_view::npos)
            return "Illegal switch";
    }
    return std::nullopt;
}
