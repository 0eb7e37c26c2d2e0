/*
 * Recognises numbered message files by name, lists them, walks through candidate numbers and
 * deletes or renames files. leadingNumber parses the names for both msgNumberOf and
 * msgNumberTooHigh, so the two agree on what a message name is; listMsgFiles sorts a directory's
 * names with them, and highestMsgNumber builds on that listing. tryMsgNumbers does not touch the
 * disk itself: its callback has to claim the number.
 */
#include "msgbase/msg/msg_files.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include "common/text/ascii_case.h"
#include "common/text/text_compare.h"
#include "common/text/wildcard.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

namespace {

// The leading number of a well-shaped name, without the 16-bit limit (capped so it cannot
// overflow).
std::optional<uint64_t> leadingNumber(std::string_view name, std::string_view extension) {
    if (name.size() <= extension.size()) return std::nullopt;
    if (compareNoCase(name.substr(name.size() - extension.size()), extension) != 0) return std::nullopt;
    size_t digits = 0;
    uint64_t value = 0;
    while (digits < name.size() && isDigitAscii(name[digits])) {
        // The cap stays far above 65535, so a number of thirty digits is still reported as too
        // high and does not wrap into a valid one.
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(name[digits] - '0'), 1'000'000);
        ++digits;
    }
    // "0012.msg" and "12.old.msg" both give 12; "12a.msg" and "0.msg" give nothing.
    if (digits == 0 || name[digits] != '.' || value == 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<unsigned> msgNumberOf(std::string_view name, std::string_view extension) {
    auto value = leadingNumber(name, extension);
    if (!value || *value > kMaxMsgNumber) return std::nullopt;
    return static_cast<unsigned>(*value);
}

bool msgNumberTooHigh(std::string_view name, std::string_view extension) {
    auto value = leadingNumber(name, extension);
    return value && *value > kMaxMsgNumber;
}

MsgListing listMsgFiles(const std::string& dir, std::string_view extension) {
    MsgListing listing;
    std::string mask = "*";
    mask += extension;
    std::vector<DirectoryItem> items = listDirectoryWithStatus(
        dir, [&](std::string_view name) { return matchFileMask(mask, name); }, &listing.error);
    for (DirectoryItem& item : items) {
        std::string& name = item.name;
        if (auto number = msgNumberOf(name, extension)) {
            std::string path = joinPath(dir, name);
            // An item whose status could not be read counts as not plain: it stays out of entries
            // but still holds its number.
            const bool plain = item.statusOk && S_ISREG(item.status.st_mode);
            (plain ? listing.entries : listing.notPlain).push_back({*number, std::move(name), std::move(path)});
        } else if (msgNumberTooHigh(name, extension)) {
            listing.tooHigh.push_back(std::move(name));
        }
    }
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const MsgEntry& a, const MsgEntry& b) { return a.number < b.number; });
    return listing;
}

unsigned highestMsgNumber(const std::string& dir, std::string_view extension) {
    MsgListing listing = listMsgFiles(dir, extension);
    // entries is sorted, so its last one is the highest; notPlain is in no set order and has to be
    // searched through.
    unsigned highest = listing.entries.empty() ? 0 : listing.entries.back().number;
    for (const MsgEntry& entry : listing.notPlain) highest = std::max(highest, entry.number);
    return highest;
}

std::string msgFilePath(const std::string& dir, unsigned number, std::string_view extension) {
    return joinPath(dir, std::to_string(number) + std::string(extension));
}

unsigned lastReadNumber(const std::string& dir) {
    auto path = findExisting(dir, "lastread");
    if (!path) return 0;
    File file;
    uint8_t bytes[2] = {};
    if (!file.open(*path, kOpenRead | kOpenRegularOnly) || !file.readFully(bytes, sizeof bytes)) return 0;
    // Low byte first: the bytes 0x2C 0x01 give 300.
    return static_cast<unsigned>(bytes[0] | bytes[1] << 8);
}

unsigned tryMsgNumbers(unsigned first, const std::function<bool(unsigned)>& attempt) {
    unsigned number = first;
    for (int tries = 0; tries < 20; ++tries) {
        if (number == 0 || number > kMaxMsgNumber) return 0;
        if (attempt(number)) return number;
        // From 100 the tries are 100 to 110 in ones, then 120 to 200 in tens.
        number += tries < 10 ? 1 : 10;
    }
    return 0;
}

bool isWriteProtected(const std::string& path) {
    struct stat status {};
    // lstat looks at a link itself, not at its target. A missing file counts as not protected, so
    // the unlink or rename that follows reports the real error.
    return ::lstat(path.c_str(), &status) == 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

Status deleteMsgFile(const std::string& path) {
    if (isWriteProtected(path)) return Status::posixError(path, EACCES);
    return posixStatus(::unlink(path.c_str()) == 0, path);
}

Status renameMsgFile(const std::string& from, const std::string& to) {
    if (isWriteProtected(from)) return Status::posixError(from, EACCES);
    return renameNoReplace(from, to);
}
