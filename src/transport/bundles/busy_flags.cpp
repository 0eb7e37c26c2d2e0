#include "transport/bundles/busy_flags.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "common/run/logging.h"
#include "common/text/crc32.h"
#include "common/text/printable_text.h"
#include "common/text/wildcard.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "transport/bundles/outbound_paths.h"

std::string frontDoorFlagName(const FtnAddress& destination) {
    char text[24];
    std::snprintf(text, sizeof text, "%08x.`TV", crc32Upper(formatAddress(destination)));
    return text;
}

std::string interMailFlagName(const FtnAddress& destination) {
    const std::string_view bytes(reinterpret_cast<const char*>(&destination), sizeof destination);
    char text[24];
    std::snprintf(text, sizeof text, "X%07X.TV", crc32UpperLen(bytes) >> 4);
    std::string name = text;  // "XABCDEFG.TV"
    return name.substr(0, 7) + "." + name[7] + "TV";
}

std::string binkleyFlagName(const FtnAddress& destination) { return flowBaseName(destination) + ".bsy"; }

BusyFlag::BusyFlag(BusyFlag&& other) noexcept : file_(std::move(other.file_)), path_(std::move(other.path_)) {}

BusyFlag& BusyFlag::operator=(BusyFlag&& other) noexcept {
    if (this != &other) {
        release();
        file_ = std::move(other.file_);
        path_ = std::move(other.path_);
    }
    return *this;
}

namespace {

constexpr std::string_view kOwnFlagMark = " TolvoW64\n";

bool processIsGone(long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// A flag of ours whose run was killed before it could remove it: it names our program and a process that is gone.
// Anyone else's flag, and a flag of a live run, stays.
bool staleOwnFlag(const std::string& path) {
    File file;
    char text[64] = {};
    if (!file.open(path, kOpenRead)) return false;
    const ssize_t n = file.read(text, sizeof text - 1);
    if (n <= 0) return false;
    const std::string_view content(text, static_cast<size_t>(n));
    const size_t mark = content.find(kOwnFlagMark);
    if (mark == std::string_view::npos || mark == 0 || mark + kOwnFlagMark.size() != content.size()) return false;
    long pid = 0;
    for (char c : content.substr(0, mark)) {
        if (c < '0' || c > '9' || pid > 99999999) return false;
        pid = pid * 10 + (c - '0');
    }
    return processIsGone(pid);
}

// A flag name of ours: "*.bsy" of the flow-file mailers, "*TV" of FrontDoor and InterMail.
bool isOwnFlagName(std::string_view name) { return matchFileMask("*.bsy", name) || matchFileMask("*TV", name); }

// The name a flag is written under before it is renamed into place: the flag's name, a dot and our pid.
std::optional<long> flagWorkPid(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size() || !isOwnFlagName(name.substr(0, dot)))
        return std::nullopt;
    long pid = 0;
    for (char c : name.substr(dot + 1)) {
        if (c < '0' || c > '9' || pid > 99999999) return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

}  // namespace

void removeStaleOwnFlags(const std::string& dir) {
    for (const DirectoryItem& item : listDirectoryWithStatus(dir)) {
        if (!item.statusOk || !S_ISREG(item.status.st_mode)) continue;
        const std::string path = dir + item.name;
        const std::optional<long> workPid = flagWorkPid(item.name);
        const bool stale = workPid ? processIsGone(*workPid) : isOwnFlagName(item.name) && staleOwnFlag(path);
        if (stale && ::unlink(path.c_str()) == 0)
            logPrintf(LOG_ALWAYS, "Removed busy flag %s of an interrupted run", printableText(path).c_str());
    }
}

bool BusyFlag::create(const std::string& path) {
    release();
    // Our process id first, as mailers write theirs, then our name, so a later run can tell a flag left by a
    // killed run of ours. Written whole under a name of our own and renamed into place: a flag never stands
    // without them, not even after a kill.
    const std::string temp = path + "." + std::to_string(::getpid());
    File file = File::opened(temp, kOpenWrite | kOpenCreate | kOpenTruncate);
    const std::string content = std::to_string(::getpid()) + std::string(kOwnFlagMark);
    bool placed = file && file.writeFully(content.data(), content.size()) && renameNoReplace(temp, path).ok();
    if (!placed && file && errno == EEXIST && staleOwnFlag(path) && ::unlink(path.c_str()) == 0)
        placed = renameNoReplace(temp, path).ok();
    if (!placed) {
        const int saved = errno;
        static_cast<void>(file.close());  // its temporary goes
        ::unlink(temp.c_str());
        errno = saved;
        return false;
    }
    file_ = std::move(file);
    path_ = path;
    return true;
}

void BusyFlag::release() {
    if (!file_.isOpen()) return;
    static_cast<void>(file_.close());  // the flag goes
    ::unlink(path_.c_str());
    path_.clear();
}

bool acquireBusyFlag(const BusySettings& settings, const FtnAddress& destination, BusyFlag& flag) {
    switch (settings.mailer) {
        case kMailerFrontDoor:
        case kMailerInterMail: {
            const std::string name =
                settings.mailer == kMailerFrontDoor ? frontDoorFlagName(destination) : interMailFlagName(destination);
            // A flag under our exact name is a leftover of an earlier run of ours.
            ::unlink((settings.semaphoreDir + name).c_str());
            const std::string mask = name.substr(0, name.find('.') + 2) + "*";
            if (anyFileMatching(settings.semaphoreDir, [&](std::string_view n) { return matchWildcard(mask, n); }))
                return false;
            if (settings.busyFlags && !flag.create(settings.semaphoreDir + name)) return false;
            return true;
        }
        case kMailerBinkley:
        case kMailerXenia: return flag.create(settings.nodeOutboundDir + binkleyFlagName(destination));
        default: return true;
    }
}
