/*
 * Turns the subject and text of an area request into a sorted list of areas and a set of commands.
 * readRequest takes a switch from the subject, then passes the text line by line to Reader, which
 * treats lines with a leading % as commands and the others as areas. All lines work on the same
 * list and commands in their order, so a later line overrides an earlier one for the same area or
 * setting. Tags are first mapped to a known area or to a remembered unknown one.
 */
#include "tosser/area_requests/area_requests.h"

#include <algorithm>

#include "common/text/ascii_case.h"
#include "common/text/printable_text.h"
#include "common/text/text_compare.h"
#include "config/config_options.h"
#include "tosser/areas/area_tag.h"

namespace {

// How much of an unrecognised command is kept, counted behind the %.
constexpr size_t kBadCommandChars = 10;
constexpr size_t kPasswordChars = 16;
constexpr size_t kPacketPasswordChars = 8;

bool isAlnum(char c) { return isDigitAscii(c) || isUpperAscii(c) || isLowerAscii(c); }

std::string_view skipBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

// The command word at the start of text: it must not run on into a letter or digit.
bool startsWord(std::string_view text, std::string_view word) {
    // "LIST,B" starts with the word LIST, "LISTING" doesn't, so short and long command words can't
    // be mistaken for each other.
    if (text.size() < word.size() || compareNoCaseN(text, word, word.size()) != 0) return false;
    return text.size() == word.size() || !isAlnum(text[word.size()]);
}

// The decimal number at the start of text, at most limit; 0 when none is there.
unsigned long leadingNumber(std::string_view text, unsigned long limit) {
    unsigned long value = 0;
    // Stops as soon as the limit is reached, so a long row of digits can't overflow. With a limit
    // of 65534, "70000" is read to its end and then cut to 65534.
    while (!text.empty() && isDigitAscii(text.front()) && value < limit) {
        value = value * 10 + static_cast<unsigned long>(text.front() - '0');
        text.remove_prefix(1);
    }
    return std::min(value, limit);
}

// A number behind "=" or ":", when one follows.
std::optional<uint16_t> countBehind(std::string_view text) {
    if (text.empty() || (text.front() != '=' && text.front() != ':')) return std::nullopt;
    text.remove_prefix(1);
    // The digit must follow directly: "=50" gives 50, "= 50" gives nothing.
    if (text.empty() || !isDigitAscii(text.front())) return std::nullopt;
    return static_cast<uint16_t>(leadingNumber(text, 0xFFFE));
}

// "/R" or "R" behind a tag or +ALL (after blanks, an optional comma and blanks); with its count.
bool rescanBehind(std::string_view rest, uint16_t& count) {
    rest = skipBlanks(rest);
    if (!rest.empty() && rest.front() == ',') rest = skipBlanks(rest.substr(1));
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    // The R must stand alone: " , /R=20" is accepted with count 20, while "RESCAN" fails because a
    // letter follows. Without a number, count keeps the caller's value.
    if (rest.empty() || toUpperAscii(rest.front()) != 'R' || (rest.size() > 1 && isAlnum(rest[1]))) return false;
    if (auto n = countBehind(rest.substr(1))) count = *n;
    return true;
}

// Stops at the first other character, so "  ab-cd" gives "AB"; the result is empty when no letter
// or digit follows the blanks.
std::string lettersAndDigits(std::string_view text, size_t maxChars) {
    std::string out;
    for (char c : skipBlanks(text)) {
        if (!isAlnum(c) || out.size() == maxChars) break;
        out += toUpperAscii(c);
    }
    return out;
}

std::string_view argumentOf(std::string_view rest) { return skipBlanks(rest); }

// Holds references only, so the sources, list and commands must outlive it. Its methods share
// them, and the order of calls is the order of the lines.
struct Reader {
    const RequestSources& sources;
    RequestList& list;
    RequestCommands& commands;

    bool allowed(uint16_t bit) const { return (sources.mgrOptions & bit) != 0; }

    void allAreas(RequestResult type) {
        // Discards the requests of earlier lines; later ones still apply on top. An ALL followed
        // by "-FOO" connects everything except FOO.
        list.clear();
        for (const std::string& tag : sources.allTags()) {
            if (list.contains(tag)) continue;
            if (AreaRequest* e = list.entry(tag)) e->type = type;
        }
    }

    void areaLine(std::string_view line) {
        // A line without a sign connects, the same as one with "+". The line must not be empty
        // here, which line() ensures.
        RequestResult type = RequestResult::connect;
        if (line.front() == '-') {
            type = RequestResult::disconnect;
            line.remove_prefix(1);
        } else if (line.front() == '=') {
            type = RequestResult::rescan;
            line.remove_prefix(1);
        } else if (line.front() == '+') {
            line.remove_prefix(1);
        }
        const LineTag tag = internAreaTag(line, sources);
        if (tag.kind == LineTag::Kind::invalid) {
            // The list of kept tags is bounded, but the count goes on, so the true number remains
            // known.
            if (commands.invalidTags.size() < kMaxInvalidTagsKept) commands.invalidTags.push_back(tag.tag);
            ++commands.invalidTagCount;
        }
        if (tag.kind != LineTag::Kind::tag) return;
        AreaRequest* e = list.entry(tag.tag);
        // The list is full and the tag is new; entry() has counted it as dropped.
        if (!e) return;
        // Type, rescan and count are all set anew, so nothing of an earlier line for the same tag
        // remains.
        e->type = type;
        e->rescan = type == RequestResult::rescan;
        e->rescanCount = kRescanCountNotGiven;
        if (type == RequestResult::rescan) commands.rescanRequested = true;
        if (type != RequestResult::connect) return;
        // For "FOO,R=20" the tag ends at 3, and ",R=20" is read as a rescan with count 20. This is
        // looked for behind connecting lines only.
        const size_t tagEnd = std::min(line.find_first_of(" ,"), line.size());
        uint16_t count = kRescanCountNotGiven;
        if (rescanBehind(line.substr(tagEnd), count)) {
            e->rescan = true;
            e->rescanCount = count;
            commands.rescanRequested = true;
        }
    }

    // False when the word is none of the commands (or its switch is off).
    bool command(std::string_view text) {
        // Sets rest only on a match, to the text right behind the word, including any blanks or
        // separators.
        auto is = [&](std::string_view word, std::string_view& rest) {
            if (!startsWord(text, word)) return false;
            rest = text.substr(word.size());
            return true;
        };
        std::string_view rest;
        // With its option off, a word falls through all tests and is reported as a bad command,
        // here and for the other optional ones.
        if (allowed(kMgrAllowCompression) && (is("COMPRESSION", rest) || is("COMPRESS", rest))) {
            // An unknown name leaves the setting as it was, yet the command counts as recognised.
            if (auto c = compressionNamed(argumentOf(rest))) commands.compression = *c;
            return true;
        }
        if (allowed(kMgrAllowPassword) && (is("PWD", rest) || is("PASSWORD", rest))) {
            commands.password = lettersAndDigits(rest, kPasswordChars);
            return true;
        }
        if (allowed(kMgrAllowPktPwd) && is("PKTPWD", rest)) {
            commands.packetPassword = lettersAndDigits(rest, kPacketPasswordChars);
            return true;
        }
        if (allowed(kMgrAllowAutoBcl) && is("AUTOBCL", rest)) {
            // The limit is one above the maximum, so a number that is too large stays
            // distinguishable from the largest valid one.
            commands.autoBclDays = static_cast<unsigned>(leadingNumber(argumentOf(rest), kMaxAutoBclDays + 1));
            return true;
        }
        if (is("HELP", rest)) return commands.help = true;
        if (is("LIST", rest)) {
            std::string_view behind = skipBlanks(rest);
            // A comma and a word beginning with B, as in "LIST,B", select the other listing;
            // anything else behind LIST is ignored.
            if (!behind.empty() && behind.front() == ',' && !skipBlanks(behind.substr(1)).empty() &&
                toUpperAscii(skipBlanks(behind.substr(1)).front()) == 'B')
                commands.bcl = true;
            else
                commands.list = true;
            return true;
        }
        if (is("BLIST", rest)) return commands.bcl = true;
        if (is("QUERY", rest)) return commands.query = true;
        if (is("UNLINKED", rest)) return commands.unlinked = true;
        if (is("RESCAN", rest)) {
            commands.rescanRequested = true;
            if (auto n = countBehind(rest)) commands.rescanCount = *n;
            return true;
        }
        if (allowed(kMgrAllowActive)) {
            if (is("ACTIVE", rest) || is("RESUME", rest)) return (commands.status = NodeStatusCommand::active), true;
            if (is("PASSIVE", rest)) return (commands.status = NodeStatusCommand::passive), true;
            if (is("PAUSE", rest)) return (commands.status = NodeStatusCommand::pause), true;
        }
        if (allowed(kMgrAllowNotify) && is("NOTIFY", rest)) {
            const std::string_view arg = argumentOf(rest);
            // Any other argument changes nothing but is still accepted.
            if (startsWord(arg, "ON")) commands.notify = true;
            if (startsWord(arg, "OFF")) commands.notify = false;
            return true;
        }
        if (allowed(kMgrAllowPlusAll) && (is("+ALL", rest) || is("ALL", rest))) {
            allAreas(RequestResult::connect);
            uint16_t count = kRescanCountNotGiven;
            if (rescanBehind(rest, count)) {
                // The entries get only the flag; the count is stored once, with the commands.
                for (AreaRequest& e : list.entries()) e.rescan = true;
                commands.rescanRequested = true;
                commands.rescanCount = count;
            }
            return true;
        }
        // Unlike +ALL, this needs no option.
        if (is("-ALL", rest)) {
            allAreas(RequestResult::disconnect);
            return true;
        }
        // Accepted so that it isn't reported as bad; its argument is not used here.
        return is("FROM", rest);
    }

    void line(std::string_view text) {
        text = skipBlanks(text);
        if (text.empty()) return;
        const char first = text.front();
        // Lines with these first characters are passed over without a report, also when they are
        // indented.
        if (first == '\0' || first == '\x01' || first == ';' || first == '>') return;
        if (first != '%') {
            areaLine(text);
            return;
        }
        if (!command(text.substr(1))) commands.badCommands.emplace_back(text.substr(1, kBadCommandChars));
    }
};

bool stopsProcessing(std::string_view line) {
    line = skipBlanks(line);
    // The comparison covers five characters, so "%NOTES" ends the request as well, while "%NOTIFY"
    // differs at the fifth and is read as a command.
    return line.starts_with("---") || line.starts_with("...") || compareNoCaseN(line, "%NOTE", 5) == 0;
}

}  // namespace

// Compares exactly, which suffices because internAreaTag passes upper case. Once the table is
// full, each further new tag becomes the same placeholder, so such areas share one entry in the
// request list; tags already stored are still found.
std::string UnknownTags::intern(std::string_view tag) {
    for (const std::string& known : tags_)
        if (known == tag) return known;
    if (tags_.size() == kMaxUnknownTags) {
        overflowed_ = true;
        return std::string(kUnknownAreaTag);
    }
    return tags_.emplace_back(tag);
}

// The entries stay sorted by tag without regard to case, which the binary search needs: "Chess"
// goes between "ART" and "FOOD". Use the pointer before the next insertion, which may move the
// entries.
AreaRequest* RequestList::entry(const std::string& tag) {
    auto at = std::lower_bound(entries_.begin(), entries_.end(), tag,
                               [](const AreaRequest& e, const std::string& t) { return compareNoCase(e.tag, t) < 0; });
    if (at != entries_.end() && compareNoCase(at->tag, tag) == 0) return &*at;
    // Tested after the search, so a full list still returns tags it already has.
    if (entries_.size() == kMaxAreaRequests) {
        ++dropped_;
        return nullptr;
    }
    AreaRequest fresh;
    fresh.tag = tag;
    return &*entries_.insert(at, std::move(fresh));
}

bool RequestList::contains(const std::string& tag) const {
    // Must order tags exactly as entry() does, or the search would miss some.
    auto at = std::lower_bound(entries_.begin(), entries_.end(), tag,
                               [](const AreaRequest& e, const std::string& t) { return compareNoCase(e.tag, t) < 0; });
    return at != entries_.end() && compareNoCase(at->tag, tag) == 0;
}

LineTag internAreaTag(std::string_view line, const RequestSources& sources) {
    std::string tag;
    // Reads no further than the longest permitted tag; a longer one is cut, not rejected.
    for (char c : line.substr(0, kAreaTagChars)) {
        if (c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n') break;
        tag += toUpperAscii(c);
    }
    // Nothing in front of the first separator, or a wildcard: areaLine gets an empty result
    // instead of a tag.
    if (tag.empty() || tag.find_first_of("?*") != std::string::npos) return {};
    if (!isValidAreaTag(tag)) return {LineTag::Kind::invalid, printableText(tag)};
    // A known area comes back in the spelling the sources give, so requests in any case meet in
    // one entry.
    if (auto known = sources.areaTag(tag)) return {LineTag::Kind::tag, std::move(*known)};
    return {LineTag::Kind::tag, sources.unknownTags.intern(tag)};
}

std::optional<uint8_t> compressionNamed(std::string_view word) {
    // In archiver type order; "CUS" is Custom (type 7).
    static constexpr std::string_view kNames[] = {"ARC", "ZIP", "LZH", "PAK", "ZOO", "ARJ",
                                                  "SQZ", "CUS", "UC2", "RAR", "JAR"};
    if (word.size() < 3) return std::nullopt;
    // Three letters decide, so "NONE" and "ZIPPED" are understood, the latter as ZIP with type 1.
    // The place in the table is the result, so its order must not change.
    if (compareNoCaseN(word, "NON", 3) == 0) return kNoCompression;
    for (size_t i = 0; i < std::size(kNames); ++i)
        if (compareNoCaseN(word, kNames[i], 3) == 0) return static_cast<uint8_t>(i);
    return std::nullopt;
}

void readRequest(std::string_view subject, std::string_view upperText, const RequestSources& sources, RequestList& list,
                 RequestCommands& commands) {
    // The subject's second word: a compression or a one-letter listing switch.
    std::string_view rest = skipBlanks(subject);
    // Skips the first word: "ALPHA -L" leaves "-L", which asks for the list.
    rest = skipBlanks(rest.substr(std::min(rest.find(' '), rest.size())));
    const std::string_view word = rest.substr(0, std::min(rest.find(' '), rest.size()));
    if (!word.empty() && (word.front() == '-' || word.front() == '/')) {
        // A compression needs three letters and a switch has one, so "-ZIP" and "-L" can't be
        // confused. Other words are ignored without a report.
        if (auto c = compressionNamed(word.substr(1))) {
            commands.compression = *c;
        } else if (word.size() == 2) {
            switch (toUpperAscii(word[1])) {
                case 'L': commands.list = true; break;
                case 'H': commands.help = true; break;
                case 'Q': commands.query = true; break;
                case 'U': commands.unlinked = true; break;
                default: break;
            }
        }
    }
    Reader reader{sources, list, commands};
    size_t at = 0;
    while (at <= upperText.size()) {
        // A carriage return followed by a line feed yields an empty line in between, which line()
        // skips.
        size_t end = upperText.find_first_of("\r\n\x8d", at);
        if (end == std::string_view::npos) end = upperText.size();
        const std::string_view line = upperText.substr(at, end - at);
        // Ends the reading altogether, so commands and areas further down have no effect.
        if (stopsProcessing(line)) break;
        reader.line(line);
        // Passes the size of the text after the last line, which ends the loop; a text that ends
        // in a separator gives one more, empty line.
        at = end + 1;
    }
}
