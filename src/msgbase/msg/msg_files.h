#pragma once
// Numbered message files of a directory ("N.msg", "N.tlv"): listing, numbering and the
// delete and rename rules they share.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/status.h"

inline constexpr std::string_view kMsgExtension = ".msg";
inline constexpr std::string_view kTempMsgExtension = ".tlv";
// Message numbers are 16-bit in every program that reads the directory.
inline constexpr unsigned kMaxMsgNumber = 65535;

// A listed message file: its number and the name it really has in the directory.
struct MsgEntry {
    unsigned number = 0;
    std::string name;
    std::string path;  // directory + name
};

// The number of a name that matches "*" + extension (any case) and starts with a non-zero
// decimal number followed directly by the dot. Numbers above 65535 give nothing.
[[nodiscard]] std::optional<unsigned> msgNumberOf(std::string_view name, std::string_view extension);
// The name matches the shape but its number is above 65535.
[[nodiscard]] bool msgNumberTooHigh(std::string_view name, std::string_view extension);

// Only plain files are messages: a FIFO would hang the open, a symbolic link would let a message be read and
// rewritten outside the directory.
struct MsgListing {
    std::vector<MsgEntry> entries;     // plain files, in ascending number order
    std::vector<MsgEntry> notPlain;    // links, FIFOs, directories and the like under a message name
    std::vector<std::string> tooHigh;  // names skipped for their number
    int error = 0;                     // errno of a failed listing
};
MsgListing listMsgFiles(const std::string& dir, std::string_view extension);
// Highest number of the listing, 0 when there is none; a name that is not a plain file still takes its number.
unsigned highestMsgNumber(const std::string& dir, std::string_view extension);

// dir + "N" + extension, for a file about to be created.
std::string msgFilePath(const std::string& dir, unsigned number, std::string_view extension);

// The mail reader's last read message from the "lastread" file of dir; 0 when missing.
unsigned lastReadNumber(const std::string& dir);

// The numbers tried for a new name: first, the next 10 numbers, then steps of 10, up to 20
// attempts in all and never above 65535. attempt returns true to stop at that number.
// The number stopped at, or 0 when every attempt went on.
unsigned tryMsgNumbers(unsigned first, const std::function<bool(unsigned)>& attempt);

// A file with no write bits is kept, as Windows keeps read-only files.
[[nodiscard]] bool isWriteProtected(const std::string& path);
// unlink, refused for a write-protected file.
Status deleteMsgFile(const std::string& path);
// renameNoReplace, refused for a write-protected source.
Status renameMsgFile(const std::string& from, const std::string& to);
