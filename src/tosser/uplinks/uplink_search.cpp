/*
 * Finds which uplink can supply an area to a node. findUplinkForArea goes through the uplink slots
 * in order, drops those that do not suit the node, and takes the first that needs no list or has
 * the tag in its areas file. BCL files are read entry by entry; text files are loaded up to a
 * limit and scanned by findTagInAreasText. An areas file that cannot be read only rules out its
 * own uplink. Nothing is kept between searches, so the files are read again for the next tag.
 */
#include "tosser/uplinks/uplink_search.h"

#include "common/run/logging.h"
#include "common/text/ascii_case.h"
#include "common/text/field_text.h"
#include "common/text/string_printf.h"
#include "config/config_options.h"
#include "config/config_record.h"
#include "config/records/node_record.h"
#include "platform/file_handle.h"
#include "platform/paths.h"
#include "tosser/uplinks/bcl_file.h"

namespace {

// An areas file larger than this is searched only this far.
constexpr size_t kAreasTextLimit = size_t{64} << 20;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool sameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (toUpperAscii(a[i]) != toUpperAscii(b[i])) return false;
    return true;
}

bool readAreasText(const std::string& path, std::string& text) {
    File file;
    if (!file.open(path, kOpenRead)) return false;
    const int64_t size = file.size();
    if (size < 0) return false;
    text.resize(static_cast<size_t>(std::min<int64_t>(size, kAreasTextLimit)));
    const ssize_t got = file.read(text.data(), text.size());
    if (got < 0) return false;
    // Resized again because a read may deliver fewer bytes than asked for. An empty file counts as
    // read and offers no tag.
    text.resize(static_cast<size_t>(got));
    return true;
}

bool bclOffers(const std::string& path, std::string_view tag) {
    std::optional<BclFile> bcl = openBclFile(path);
    if (!bcl) return false;
    // The bound ends the loop even for a file that keeps yielding entries. Tags are compared with
    // ==, not through sameNoCase as in the text files.
    for (size_t n = 0; n < kBclMaxEntries; ++n) {
        std::optional<BclEntry> entry = readBclEntry(*bcl);
        if (!entry) return false;
        if (entry->tag == tag) return true;
    }
    return false;
}

}  // namespace

bool findTagInAreasText(std::string_view text, std::string_view tag, TagPlacement placement, std::string* description) {
    if (tag.empty()) return false;
    // Adding the tag's size on the left keeps the test right for a text shorter than the tag,
    // where a subtraction would wrap.
    for (size_t at = 0; at + tag.size() <= text.size(); ++at) {
        // The start counts as preceded by CR; the end of the file counts as NUL, so a last word without a line end
        // is not taken.
        const char before = at == 0 ? '\r' : text[at - 1];
        const size_t after = at + tag.size();
        if (after >= text.size() || !isBlank(before) || !isBlank(text[after])) continue;
        if (placement == TagPlacement::lineStart && before != '\r' && before != '\n') continue;
        if (!sameNoCase(text.substr(at, tag.size()), tag)) continue;
        if (description) {
            // For the line "ABC  Some talk" ended by CR, the tag abc gives "Some talk": the spaces
            // are skipped, and the CR ends it because it is below 0x20. The unsigned cast keeps
            // characters from 0x80 up.
            size_t from = after;
            while (from < text.size() && text[from] == ' ') ++from;
            size_t end = from;
            while (end < text.size() && end - from < kUplinkDescriptionChars &&
                   static_cast<unsigned char>(text[end]) >= 0x20)
                ++end;
            *description = std::string(text.substr(from, end - from));
        }
        return true;
    }
    return false;
}

UplinkMatch findUplinkForArea(const ConfigRecord& cfg, const std::string& systemDir, std::string_view tag,
                              const NodeRecord& node) {
    for (int i = 0; i < kUplinkCount; ++i) {
        const UplinkEntry& u = cfg.uplinks[i];
        // forwardToUplinks later picks our address from the AKA list by this number, so one out of
        // range must be dropped here.
        if (u.originAka >= kAkaCount) {
            logPrintf(LOG_ALWAYS, "Bad origin AKA defined for Uplink #%u", unsigned(i));
            continue;
        }
        if (u.uplink.zone == 0 || (u.authGroups & node.groupMask) == 0) continue;
        // An uplink asking for an area is never sent its own request back.
        if (u.uplink == node.node) continue;
        // Taken without looking at a file, so uplinks behind an unconditional one are reached only
        // for nodes it does not serve.
        if (u.uplinkOptions & kUplinkUnconditional) return {i, {}};
        const std::string_view fileName = fieldText(u.areasFileName);
        if (fileName.empty()) continue;
        const std::string path = joinPath(systemDir, std::string(fileName));
        if (u.areasFileType == kAreasFileBcl) {
            if (bclOffers(path, tag)) return {i, {}};
            continue;
        }
        std::string text;
        if (!readAreasText(path, text)) {
            logAreaMgr(
                stringPrintf("Uplink areas file %s not found in Tolvo system dir", std::string(fileName).c_str()));
            continue;
        }
        std::string description;
        const bool lines = u.areasFileType == kAreasFileTagLines;
        if (findTagInAreasText(text, tag, lines ? TagPlacement::lineStart : TagPlacement::anyWord,
                               lines ? &description : nullptr))
            return {i, description};
    }
    return {};
}
