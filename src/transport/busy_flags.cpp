/*
 * Names, creates and removes the semaphore files that mark a node as busy. acquireBusyFlag picks
 * the name by mailer, then looks for a flag already there or creates its own; BusyFlag owns the
 * created file, and release() closes and deletes it. An open file_ is the sign of ownership, and
 * path_ counts just as long.
 */
#include "transport/busy_flags.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <utility>

#include "common/crc32.h"
#include "common/wildcard.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "transport/outbound_paths.h"

std::string frontDoorFlagName(const FtnAddress& destination)
{
    char text[24];
    std::snprintf(text, sizeof text, "%08x.`TV", crc32Upper(formatAddress(destination)));
    return text;
}

std::string interMailFlagName(const FtnAddress& destination)
{
    // The CRC runs over the raw bytes of the struct, so the name depends on its field order and
    // layout; frontDoorFlagName hashes the printed address instead.
    const std::string_view bytes(reinterpret_cast<const char*>(&destination), sizeof destination);
    char text[24];
    // The shift leaves 28 bits, seven hex digits: 0x1234ABCD gives "X1234ABC.TV". The last digit
    // then moves behind the dot: "X1234AB.CTV".
    std::snprintf(text, sizeof text, "X%07X.TV", crc32UpperLen(bytes) >> 4);
    std::string name = text;  // "XABCDEFG.TV"
    return name.substr(0, 7) + "." + name[7] + "TV";
}

std::string binkleyFlagName(const FtnAddress& destination) { return flowBaseName(destination) + ".bsy"; }

BusyFlag::BusyFlag(BusyFlag&& other) noexcept : file_(std::move(other.file_)), path_(std::move(other.path_)) {}

BusyFlag& BusyFlag::operator=(BusyFlag&& other) noexcept
{
    if (this != &other) {
        // The flag held so far is deleted first; otherwise its file would stay behind.
        release();
        file_ = std::move(other.file_);
        path_ = std::move(other.path_);
    }
    return *this;
}

bool BusyFlag::create(const std::string& path)
{
    release();
    file_ = createExclusive(path);
    if (!file_.isOpen()) return false;
    path_ = path;
    return true;
}

void BusyFlag::release()
{
    if (!file_.isOpen()) return;
    file_.close();
    ::unlink(path_.c_str());
    path_.clear();
}

bool acquireBusyFlag(const BusySettings& settings, const FtnAddress& destination, BusyFlag& flag)
{
    switch (settings.mailer) {
        case kMailerFrontDoor:
        case kMailerInterMail: {
            const std::string name = settings.mailer == kMailerFrontDoor ? frontDoorFlagName(destination)
                                                                         : interMailFlagName(destination);
            // A flag under our exact name is a leftover of an earlier run of ours.
            ::unlink((settings.semaphoreDir + name).c_str());
            // Keeps the dot and one character after it: "X1234AB.CTV" gives "X1234AB.C*", so a
            // flag with another ending matches.
            const std::string mask = name.substr(0, name.find('.') + 2) + "*";
            if (anyFileMatching(settings.semaphoreDir, [&](std::string_view n) { return matchWildcard(mask, n); }))
                return false;
            // Without busyFlags the caller may go on with no file made.
            if (settings.busyFlags && !flag.create(settings.semaphoreDir + name)) return false;
            return true;
        }
        case kMailerBinkley:
        case kMailerXenia:
            return flag.create(settings.nodeOutboundDir + binkleyFlagName(destination));
        default:
            return true;
    }
}
