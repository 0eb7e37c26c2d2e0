#pragma once
// What one AreaMgr request asks for: the area lines (connect, disconnect, rescan) in a list kept in tag order, and
// the commands with their arguments, read from the upper-cased request text and the subject.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kMaxAreaRequests = 5124;
inline constexpr size_t kMaxUnknownTags = 128;
inline constexpr size_t kAreaTagChars = 50;
inline constexpr uint16_t kRescanCountNotGiven = 0xFFFF;
inline constexpr uint8_t kNoUplink = 255;
inline constexpr uint8_t kNoCompression = 255;
inline constexpr uint16_t kMaxAutoBclDays = 999;
// Stands for the unknown tags past kMaxUnknownTags: never an area, never asked of an uplink.
inline constexpr std::string_view kUnknownAreaTag = "[unknown area]";
// Invalid tags of a request kept for the log; the rest are only counted.
inline constexpr size_t kMaxInvalidTagsKept = 10;

// type of an entry, before and after the area pass.
enum class RequestResult : uint8_t {
    connect = 0,  // unresolved connect after the pass
    disconnect = 1,
    notAvailable = 6,
    added = 2,
    alreadyActive = 3,
    removed = 4,
    notActive = 5,
    notAllowed = 7,
    rescan = 8,
    rescanNotAllowed = 9,
    areaLimit = 10,  // an uplink has it, but tolvo.ar holds all the areas it may
};

struct AreaRequest {
    RequestResult type = RequestResult::connect;
    uint8_t uplink = kNoUplink;
    uint16_t rescanCount = kRescanCountNotGiven;
    bool rescan = false;  // "=" line, or "/R" behind a connect
    std::string tag;
};

// Tags of areas this system does not carry, kept for the whole command so that the same tag is stored once.
class UnknownTags {
public:
    // The tag as kept, or "[unknown area]" once the list is full.
    std::string intern(std::string_view tag);
    [[nodiscard]] bool overflowed() const { return overflowed_; }

private:
    std::vector<std::string> tags_;
    bool overflowed_ = false;
};

// The request list: sorted by tag without regard to case, one entry per tag, at most kMaxAreaRequests.
class RequestList {
public:
    // The entry of tag, made when new; null when the list is full.
    AreaRequest* entry(const std::string& tag);
    [[nodiscard]] bool contains(const std::string& tag) const;
    void clear() { entries_.clear(); }
    std::vector<AreaRequest>& entries() { return entries_; }
    const std::vector<AreaRequest>& entries() const { return entries_; }
    size_t dropped() const { return dropped_; }

private:
    std::vector<AreaRequest> entries_;
    size_t dropped_ = 0;
};

enum class NodeStatusCommand { none, active, passive, pause };

struct RequestCommands {
    std::optional<uint8_t> compression;         // an archiver type or kNoCompression
    std::optional<std::string> password;        // %PWD as given (letters and digits, upper case)
    std::optional<std::string> packetPassword;  // empty when none was given
    std::optional<unsigned> autoBclDays;        // as given, kMaxAutoBclDays + 1 for anything larger
    std::optional<bool> notify;
    NodeStatusCommand status = NodeStatusCommand::none;
    bool help = false, list = false, bcl = false, query = false, unlinked = false;
    bool rescanRequested = false;
    uint16_t rescanCount = kRescanCountNotGiven;  // from %RESCAN or +ALL
    std::vector<std::string> badCommands;         // the first 10 characters of each
    std::vector<std::string> invalidTags;         // printable, the first kMaxInvalidTagsKept
    size_t invalidTagCount = 0;
};

// What reading a request needs from the run: the "Allow" switches and the area file's tags.
struct RequestSources {
    uint16_t mgrOptions = 0;
    // The area file's tag equal (any case) to the one given, or nothing.
    std::function<std::optional<std::string>(std::string_view)> areaTag;
    // The tags %+ALL and %-ALL act on.
    std::function<std::vector<std::string>()> allTags;
    UnknownTags& unknownTags;
};

struct LineTag {
    enum class Kind { none, invalid, tag };
    Kind kind = Kind::none;
    std::string tag;  // Kind::invalid: the tag with its control bytes made printable
};

// The area tag of a line: the first 50 characters upper-cased, cut at a blank or comma; the area file's spelling
// when it has the area. None for an empty tag or one with a wildcard; invalid for one with other bytes than
// 0x21-0x7E, which would end up in tolvo.ar and other programs' area files.
LineTag internAreaTag(std::string_view line, const RequestSources& sources);

// Compression from a switch or command argument ("ZIP", "NONE", ...); nothing when it names none.
[[nodiscard]] std::optional<uint8_t> compressionNamed(std::string_view word);

// Reads the subject's second word and every line of the upper-cased text up to "---", "..." or "%NOTE".
void readRequest(std::string_view subject, std::string_view upperText, const RequestSources& sources, RequestList& list,
                 RequestCommands& commands);
