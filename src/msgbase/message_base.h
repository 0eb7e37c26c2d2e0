#pragma once
// One handle for a message area's base, whatever keeps it: a JAM base, a board of the Hudson base or a directory of
// .MSG files. The kind is chosen once, when the base is opened; the commands then read, append and mark through the
// handle and never ask which kind it is. What only one kind can do (sorting or packing the Hudson base) stays with
// that kind and is reached through its own functions; the handle says "unsupported" for the others.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class JamBases;
class HudsonBase;
struct ConfigRecord;
struct AreaRecord;
struct MessageRecord;
enum class MessageSource;

enum class BaseKind { jam, hudson, msgDirectory };

enum class BaseStatusCode {
    ok,
    unsupported,  // this kind of base cannot do it (a command then says so and exits 232 where it refuses JAM)
    notFound,     // no message of that number
    cannotOpen,
    locked,  // another program holds the base
    full,    // the format's limits are reached
    tooBig,  // the message does not fit the text buffer
    ioError,
};

// The outcome of a base operation: a code, and for failures of the system the error number and the file.
class [[nodiscard]] BaseStatus {
public:
    BaseStatus() = default;
    static BaseStatus success() { return {}; }
    static BaseStatus failure(BaseStatusCode code, std::string path = {}, int error = 0) {
        BaseStatus status;
        status.code_ = code;
        status.path_ = std::move(path);
        status.error_ = error;
        return status;
    }
    [[nodiscard]] bool ok() const { return code_ == BaseStatusCode::ok; }
    BaseStatusCode code() const { return code_; }
    int error() const { return error_; }
    const std::string& path() const { return path_; }

private:
    BaseStatusCode code_ = BaseStatusCode::ok;
    int error_ = 0;
    std::string path_;
};

// Where an area's messages are: a JAM base (path without extension), a Hudson board (1-200) or a .MSG directory.
struct BaseLocation {
    BaseKind kind = BaseKind::jam;
    std::string path;    // JAM base or .MSG directory
    uint16_t board = 0;  // Hudson board
};

// The run's shared state the handles work through; the command owns each part and keeps it for the whole run.
// A part the command does not use may stay null; opening a base of that kind then fails with cannotOpen.
struct MessageBaseContext {
    const ConfigRecord& config;
    JamBases* jam = nullptr;
    HudsonBase* hudson = nullptr;
};

// What a read fills in: the header fields only, or header and text (kludge, SEEN-BY and PATH lines restored).
// echomail: header and text of a message a rescan sends on; another is notFound (in a JAM base one not typed
// echomail, in a Hudson board one flagged LOK or netmail to this system). outgoing: header and text of local mail
// Scan is to export: not sent, not deleted, not flagged LOK (in a JAM base typed echomail); another is notFound (a JAM
// or Hudson base does not read its text).
enum class ReadPart { header, whole, echomail, outgoing };
// What marking does to a stored message.
enum class MessageMark { sent, deleted, undeleted };

class MessageBase {
public:
    virtual ~MessageBase() = default;
    virtual BaseKind kind() const = 0;
    virtual const BaseLocation& location() const = 0;

    // Messages present (deleted ones not counted) and the highest number in use.
    [[nodiscard]] virtual BaseStatus count(uint32_t& messages, uint32_t& highest) = 0;
    // The first message number above after (0: from the start); 0 in found when there is none. In a JAM base it may
    // be a deleted message (telling would cost a header read each): read then says notFound.
    [[nodiscard]] virtual BaseStatus next(uint32_t after, uint32_t& found) = 0;
    // Message number into message (cleared first); notFound for a gap or a deleted message.
    [[nodiscard]] virtual BaseStatus read(uint32_t number, ReadPart part, MessageRecord& message) = 0;
    // Appends a message; local mail is listed for the next Scan as each kind does it. number gets its number
    // where the kind gives one at once (0 otherwise). Its SEEN-BY and PATH lines are stored as the kind keeps them
    // (empty them first where they are not to be kept); a packet's AREA line is not stored.
    [[nodiscard]] virtual BaseStatus append(MessageRecord& message, MessageSource source, uint32_t& number) = 0;
    // Marks a message; for sent, exported is the message as it went out (its text may replace the stored one).
    [[nodiscard]] virtual BaseStatus mark(uint32_t number, MessageMark mark, const MessageRecord* exported) = 0;
    // Takes and releases the kind's own writer lock (JAM's byte lock, Hudson's msginfo.bbs byte).
    [[nodiscard]] virtual BaseStatus lock() = 0;
    [[nodiscard]] virtual BaseStatus unlock() = 0;
    // Makes everything appended and marked so far permanent on disk.
    [[nodiscard]] virtual BaseStatus commit() = 0;
    // Commits nothing more; what is not committed is dropped. The handle may be opened again afterwards.
    [[nodiscard]] virtual BaseStatus close() = 0;
};

// The location of an area of tolvo.ar (JAM base path, Hudson board) or of the netmail directory.
BaseLocation baseLocationOf(const AreaRecord& area, std::string_view messageBaseDir);
BaseLocation netmailDirectoryLocation(const ConfigRecord& config);

// Opens the base at a location through the run's context; nullptr with status set when it cannot be opened.
[[nodiscard]] std::unique_ptr<MessageBase> openMessageBase(const BaseLocation& location, MessageBaseContext& context,
                                                           BaseStatus& status);
// The same for reading alone (append and mark say unsupported): the files as they are on disk; for a Hudson board the
// real ones even while the run's writer works on its temporary set, which stays untouched (a rescan in a toss).
[[nodiscard]] std::unique_ptr<MessageBase> openMessageBaseForReading(const BaseLocation& location,
                                                                     MessageBaseContext& context, BaseStatus& status);
