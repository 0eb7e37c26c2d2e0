/*
 * Reads and writes the binary BCL format. A reader starts with openBclFile, which checks the
 * header and leaves the file just behind it, and then calls readBclEntry repeatedly or readBclList
 * once; the file position is the state these calls share. makeBclHeader and bclEntryBytes produce
 * the same layout in memory for a writer. A malformed entry and the end of the file look alike to
 * the caller: the list simply stops there.
 */
#include "tosser/uplinks/bcl_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/locks.h"

namespace {

constexpr char kSignature[4] = {'B', 'C', 'L', '\0'};

// A field without a NUL is taken at its full size, so the read never runs into the next field.
std::string fieldString(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The text that starts at from within bytes, up to its NUL; nothing when no NUL ends it there.
std::optional<std::string> endedText(std::string_view bytes, size_t& from) {
    // On success from moves past the NUL, ready for the next text: in "AB", NUL, "C", NUL the
    // calls return "AB" with from at 3, then "C" with from at 5. On failure it stays where it was.
    const size_t end = bytes.find('\0', from);
    if (end == std::string_view::npos) return std::nullopt;
    std::string text(bytes.substr(from, end - from));
    from = end + 1;
    return text;
}

}  // namespace

std::optional<BclFile> openBclFile(const std::string& path, BclOpenFailure* failure) {
    auto fail = [failure](BclOpenFailure why) -> std::optional<BclFile> {
        if (failure) *failure = why;
        return std::nullopt;
    };
    BclFile bcl;
    bcl.file = openExclusive(path, kOpenRead);
    if (!bcl.file) return fail(BclOpenFailure::cannotOpen);
    if (!bcl.file.readFully(&bcl.header, sizeof bcl.header)) return fail(BclOpenFailure::shortHeader);
    if (std::memcmp(bcl.header.signature, kSignature, sizeof kSignature) != 0)
        return fail(BclOpenFailure::invalidHeader);
    const std::string origin = fieldString(bcl.header.origin, sizeof bcl.header.origin);
    std::string_view originText = origin;
    // For a field of blanks only, find_first_not_of returns npos; the min turns that into the full
    // length, and an empty text goes to parseAddress.
    originText.remove_prefix(std::min(originText.find_first_not_of(" \t"), originText.size()));
    const std::optional<FtnAddress> parsed = parseAddress(originText, PointRule::optional);
    if (!parsed) return fail(BclOpenFailure::invalidHeader);
    bcl.origin = *parsed;
    bcl.software = fieldString(bcl.header.software, sizeof bcl.header.software);
    return bcl;
}

std::optional<BclEntry> readBclEntry(BclFile& bcl) {
    BclEntryHead head{};
    // The length includes the head, so this check must come before the subtraction below, which
    // would wrap for a length under 10. The minimum of 13 leaves 3 bytes to read.
    if (!bcl.file.readFully(&head, sizeof head) || head.length < kBclMinEntrySize) return std::nullopt;
    std::string rest(head.length - kBclEntryHeadSize, '\0');
    if (!bcl.file.readFully(rest.data(), rest.size())) return std::nullopt;
    size_t at = 0;
    BclEntry entry;
    entry.flags = head.flags;
    auto tag = endedText(rest, at);
    if (!tag) return std::nullopt;
    auto description = endedText(rest, at);
    if (!description || at >= rest.size()) return std::nullopt;  // the end byte must be inside the entry too
    entry.tag = std::move(*tag);
    entry.description = std::move(*description);
    return entry;
}

std::vector<BclEntry> readBclList(BclFile& bcl, size_t& longestTag) {
    std::vector<BclEntry> list;
    while (list.size() < kBclMaxEntries) {
        std::optional<BclEntry> entry = readBclEntry(bcl);
        if (!entry) break;
        longestTag = std::max(longestTag, entry->tag.size());
        list.push_back(std::move(*entry));
    }
    return list;
}

std::string_view bclListTypeName(uint32_t listType) {
    if (listType == kBclFullList) return "Full list";
    if (listType == kBclUpdate) return "Update";
    return "Unknown";
}

BclHeader makeBclHeader(std::string_view software, const FtnAddress& origin, uint32_t created, uint32_t listType) {
    BclHeader header{};
    std::memcpy(header.signature, kSignature, sizeof kSignature);
    // Thirty characters in the zeroed 31-byte field leave a NUL at its end; the origin below is
    // cut by one for the same reason.
    software = software.substr(0, 30);
    std::memcpy(header.software, software.data(), software.size());
    const std::string address = formatAddress(origin).substr(0, sizeof header.origin - 1);
    std::memcpy(header.origin, address.data(), address.size());
    header.created = created;
    header.listType = listType;
    return header;
}

std::string bclEntryBytes(const BclEntry& entry) {
    BclEntryHead head{};
    // The length covers the whole entry: a tag and a description of 2 characters each give 13 + 2
    // + 2 = 17, that is 10 for the head, two texts of 3 with their NULs and the end byte.
    const size_t length = kBclMinEntrySize + entry.tag.size() + entry.description.size();
    head.length = static_cast<uint16_t>(length);
    head.flags = entry.flags;
    std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
    bytes += entry.tag;
    bytes += '\0';
    bytes += entry.description;
    bytes += '\0';
    bytes += '\0';
    return bytes;
}
