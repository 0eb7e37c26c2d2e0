#include "transport/bundles/bundle_unpack.h"
#include "transport/bundles/outbound_paths.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <memory>
#include <optional>

#include "common/run/logging.h"
#include "common/text/field_text.h"
#include "common/text/printable_text.h"
#include "common/text/wildcard.h"
#include "config/archiver_commands.h"
#include "config/builtin_archiver.h"
#include "config/config_record.h"
#include "config/directory_setting.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/disk_space.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/program_exit.h"
#include "transport/bundles/archive_type.h"
#include "transport/bundles/external_program.h"
#include "transport/bundles/zip/builtin_unpack.h"

namespace {

// A bundle that cannot be unpacked is set aside under suffix; the log says why, or why the rename failed.
void setBundleAside(const std::string& path, std::string_view suffix, std::string_view reason) {
    const std::string shown = printableText(path);
    if (renameAppend(path, suffix))
        logPrintf(LOG_ALWAYS, "Bundle %s renamed with extension '%.*s': %.*s", shown.c_str(),
                  static_cast<int>(suffix.size()), suffix.data(), static_cast<int>(reason.size()), reason.data());
    else
        logPrintf(LOG_ALWAYS, "Error renaming bundle %s with extension '%.*s' [%s]", shown.c_str(),
                  static_cast<int>(suffix.size()), suffix.data(), std::strerror(errno));
}

bool hasControlBytes(std::string_view name) {
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

bool isMailFileName(std::string_view name) {
    return isBareName(name) && (matchFileMask("*.pkt", name) || matchFileMask("*.bcl", name));
}

// Removes a directory tree without following links. Members may come with modes that
// forbid their removal, so each directory is made ours first.
void removeTree(const std::string& dir) {
    ::chmod(dir.c_str(), 0700);
    for (const DirectoryItem& item : listDirectoryWithStatus(dir)) {
        const std::string path = joinPath(dir, item.name);
        if (item.statusOk && S_ISDIR(item.status.st_mode))
            removeTree(path);
        else
            ::unlink(path.c_str());
    }
    static_cast<void>(removeDirectory(dir));  // best effort, as the unlinks above
}

// path with "_N" put in front of its extension.
std::string numberedName(std::string_view name, int n) {
    const size_t dot = name.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
    return std::string(stem) + "_" + std::to_string(n) + std::string(ext);
}

bool isUnpackedMail(const DirectoryItem& item) {
    return item.statusOk && S_ISREG(item.status.st_mode) && item.status.st_nlink == 1 && isMailFileName(item.name) &&
           !hasControlBytes(item.name);
}

// Moves what the archiver left in the private directory up into inbound; false when one could not be moved.
bool collectUnpacked(const std::string& filesDir, const std::string& inbound, std::vector<std::string>& produced) {
    constexpr int kMaxRenameTries = 1000;
    bool all = true;
    for (const DirectoryItem& item : listDirectoryWithStatus(filesDir)) {
        if (!isUnpackedMail(item)) continue;
        const std::string from = joinPath(filesDir, item.name);
        std::string target = item.name;
        for (int n = 1; n <= kMaxRenameTries; ++n) {
            const Status moved = renameNoReplace(from, joinPath(inbound, target));
            if (moved) {
                produced.push_back(target);
                break;
            }
            if (moved.errorNumber() != EEXIST || n == kMaxRenameTries) {
                logPrintf(LOG_ALWAYS, "Cannot move %s to %s: %s", from.c_str(), inbound.c_str(),
                          moved.reason().c_str());
                all = false;
                break;
            }
            target = numberedName(item.name, n);
        }
    }
    return all;
}

bool hasUnpackedMail(const std::string& filesDir) {
    for (const DirectoryItem& item : listDirectoryWithStatus(filesDir))
        if (isUnpackedMail(item)) return true;
    return false;
}

// The parts of a private directory: the archiver's output, the name it is handed for the bundle (a link, so
// that no character of the bundle's own name reaches the archiver's wildcard matching), and the bundle itself
// once it is taken out of inbound.
std::string filesDirOf(const std::string& unit) { return joinPath(unit, "files"); }
std::string archiveLinkOf(const std::string& unit) { return joinPath(unit, "mail.bnd"); }
std::string heldDirOf(const std::string& unit) { return joinPath(unit, "held"); }

// The bundle is taken into its private directory: from here on its members belong to inbound, and a killed
// run's successor moves the rest of them and then deletes it.
bool holdBundle(const std::string& unit, const std::string& bundlePath) {
    const std::string held = heldDirOf(unit);
    if (!makeDirectory(held)) return false;
    return renameNoReplace(bundlePath, joinPath(held, std::string(fileNamePart(bundlePath)))).ok();
}

// Moves the members still there and deletes the held bundle when none is left; false keeps both for later.
bool finishHeldBundle(const std::string& unit, const std::string& inbound, std::vector<std::string>& produced) {
    if (!collectUnpacked(filesDirOf(unit), inbound, produced)) return false;
    const std::string held = heldDirOf(unit);
    for (const std::string& name : listDirectory(held)) {
        const std::string path = joinPath(held, name);
        if (const Status deleted = deleteFile(path); !deleted) {
            logPrintf(LOG_ALWAYS, "Cannot delete bundle %s: %s", path.c_str(), deleted.reason().c_str());
            return false;
        }
    }
    removeTree(unit);
    return true;
}

void logArchiveInfo(const InboundBundle& entry) {
    const long size = static_cast<long>(std::max<int64_t>(fileSize(entry.path), 0));
    std::tm t{};
    if (localTime(entry.modified, t))
        logPrintf(LOG_INBOUND, "Archive info: %ld, %04u-%02u-%02u %02u:%02u:%02u", size,
                  static_cast<unsigned>(t.tm_year + 1900), static_cast<unsigned>(t.tm_mon + 1),
                  static_cast<unsigned>(t.tm_mday), static_cast<unsigned>(t.tm_hour), static_cast<unsigned>(t.tm_min),
                  static_cast<unsigned>(t.tm_sec));
    else
        logPrintf(LOG_INBOUND, "Archive info: %ld, * Illegal date/time", size);
}

// What unpacking a bundle takes: its type and the command (with the name the messages use).
struct UnpackPlan {
    ArchiverType type = kArchiverUnknown;
    std::string_view method;
    std::string_view command;               // empty: no program for the type
    std::optional<BuiltInSetting> builtIn;  // the command is the built-in archiver
    std::optional<BuiltInFormat> format;    // what the built-in archiver reads the bundle as
};

// A configured command runs as always; the built-in archiver takes the formats it reads when it is chosen
// or when neither the type's slot nor the General Unpack Shell names a program.
UnpackPlan planUnpack(const ConfigRecord& cfg, ArchiverType type) {
    UnpackPlan plan{type, archiverName(type), decompressionCommand(cfg, type), {}, {}};
    // Without GUS either the method stays the bundle's own, for the message that names it.
    if (plan.command.empty() && !fieldText(cfg.unarcCmd[kSlotGus]).empty()) {
        plan.command = fieldText(cfg.unarcCmd[kSlotGus]);
        plan.method = "gus";
    }
    plan.builtIn = builtInSetting(plan.command);
    if (plan.command.empty() || plan.builtIn) {
        plan.format = builtInFormat(type);
        if (plan.format && !plan.builtIn) plan.builtIn = BuiltInSetting{};
        if (plan.format && plan.method == "gus") plan.method = archiverName(type);
    }
    return plan;
}

void logBuiltInNotes(const BuiltInUnpack& result) {
    for (const BuiltInNote& note : result.notes) logMessage(note.text, note.category);
}

// The archiver gets a directory of its own (also as its current directory, for the
// programs that extract there), so member names cannot reach anything else.
bool makePrivateDirectory(const std::string& inbound, const std::string& bundlePath, std::string& privateDir) {
    // Absolute: the archiver runs inside it and is handed its name.
    privateDir = absolutePath(inbound) + std::string(kUnpackDirectoryPrefix) + "XXXXXX";
    if (mkdtemp(privateDir.data()) == nullptr) return false;
    if (makeDirectory(filesDirOf(privateDir)) &&
        ::symlink(absolutePath(bundlePath).c_str(), archiveLinkOf(privateDir).c_str()) == 0)
        return true;
    const int saved = errno;
    removeTree(privateDir);
    errno = saved;
    return false;
}

std::vector<std::string> archiverArguments(const UnpackPlan& plan, const std::string& privateDir) {
    std::string fileArgument = filesDirOf(privateDir);
    if (plan.type == kArchiverZoo) fileArgument.clear();
    if (plan.type == kArchiverUc2) fileArgument = "#" + fileArgument;
    return externalProgramArguments(plan.method, plan.command, archiveLinkOf(privateDir), fileArgument, {});
}

// A failure the next run may not meet (no room, the program missing or hanging) keeps the bundle where it is.
std::optional<std::string> passingReason(const ProcessStatus& status, const std::string& inbound,
                                         const std::string& path) {
    constexpr int kUnzipDiskFull = 50;
    if (status.kind == ProcessStatus::Kind::SpawnFailed) return std::string(std::strerror(status.spawnError));
    if (status.kind == ProcessStatus::Kind::TimedOut) return std::string("the decompression program did not end");
    const int64_t size = std::max<int64_t>(fileSize(path), 0);
    if ((status.kind == ProcessStatus::Kind::Exited && status.status == kUnzipDiskFull) ||
        diskFree(inbound) < static_cast<uint64_t>(size) * 2)
        return std::string(std::strerror(ENOSPC));
    return std::nullopt;
}

}  // namespace

void recoverUnpackDirectories(const std::string& inboundDir) {
    for (const DirectoryItem& item : listDirectoryWithStatus(inboundDir)) {
        if (item.name.rfind(kUnpackDirectoryPrefix, 0) != 0 || !item.statusOk || !S_ISDIR(item.status.st_mode))
            continue;
        const std::string unit = joinPath(inboundDir, item.name);
        const std::vector<std::string> held = listDirectory(heldDirOf(unit));
        if (held.empty()) {
            removeTree(unit);  // its bundle is still in inbound
            continue;
        }
        std::vector<std::string> produced;
        const bool done = finishHeldBundle(unit, inboundDir, produced);
        logPrintf(LOG_ALWAYS, "%s bundle %s of an interrupted run: %zu packet(s) moved to inbound",
                  done ? "Finished" : "Still holding", printableText(held.front()).c_str(), produced.size());
    }
}

UnpackAhead::~UnpackAhead() {
    if (program.running()) static_cast<void>(waitProgram(program));  // reaped only: the bundle is not its
    if (builtIn.valid()) builtIn.wait();
    // Never holds its bundle; after an early end the next run's recovery removes it, as after a kill.
    if (!privateDir.empty() && !unwindingForExit()) removeTree(privateDir);
}

std::unique_ptr<UnpackAhead> startUnpackAhead(const ConfigRecord& cfg, const InboundBundle& entry) {
    // Only the plain case: whatever would print, rename or run a program first is left to unpackBundle.
    if (!fieldText(cfg.preUnarcCmd).empty() || hasControlBytes(fileNamePart(entry.path))) return nullptr;
    const ArchiverType type = detectArchiveType(entry.path);
    if (type == kArchiverUnreadable) return nullptr;
    const UnpackPlan plan = planUnpack(cfg, type);
    if (plan.command.empty() && !plan.builtIn) return nullptr;
    if (plan.builtIn && !plan.format) return nullptr;
    auto ahead = std::make_unique<UnpackAhead>();
    ahead->path = entry.path;
    if (!makePrivateDirectory(directorySetting(fieldText(cfg.inboundPath)), entry.path, ahead->privateDir)) {
        ahead->privateDir.clear();
        return nullptr;
    }
    if (plan.builtIn) {
        // In a thread of its own, as the external archiver in its process: it only writes its directory.
        ahead->builtIn = std::async(std::launch::async, unpackBuiltIn, archiveLinkOf(ahead->privateDir),
                                    std::string(fileNamePart(entry.path)), *plan.format, filesDirOf(ahead->privateDir),
                                    *plan.builtIn);
        return ahead;
    }
    ahead->args = archiverArguments(plan, ahead->privateDir);
    if (ahead->args.empty()) return nullptr;
    ahead->program = startProgram(ahead->args, filesDirOf(ahead->privateDir));
    if (!ahead->program.running()) return nullptr;
    return ahead;
}

std::vector<std::string> unpackBundle(const ConfigRecord& cfg, const InboundBundle& entry,
                                      std::unique_ptr<UnpackAhead> ahead) {
    if (ahead && ahead->path != entry.path) ahead.reset();
    const std::string inbound = directorySetting(fieldText(cfg.inboundPath));
    const std::string& path = entry.path;
    if (hasControlBytes(fileNamePart(path))) {
        logPrintf(LOG_ALWAYS, "Bundle skipped, control characters in its name: %s", printableText(path).c_str());
        return {};
    }
    const ArchiverType type = detectArchiveType(path);
    if (type == kArchiverUnreadable) return {};

    const UnpackPlan plan = planUnpack(cfg, type);
    logPrintf(LOG_INBOUND, "Decompressing %s (%s)", path.c_str(), std::string(archiverName(type)).c_str());
    logArchiveInfo(entry);
    const std::string_view method = plan.method;

    if (plan.builtIn && !plan.format) {
        logPrintf(LOG_ALWAYS, "The built-in archiver does not read %s bundles", std::string(method).c_str());
        setBundleAside(path, ".undefined_archiver", "no decompression program is set for its method");
        return {};
    }
    if (plan.command.empty() && !plan.builtIn) {
        if (type == kArchiverUnknown) {
            logMessage("Unknown archiving utility used", LOG_ALWAYS);
            setBundleAside(path, ".unknown_archiver", "its archive type is not known");
        } else {
            logPrintf(LOG_ALWAYS, "Archive decompression program for %s method not defined",
                      std::string(method).c_str());
            setBundleAside(path, ".undefined_archiver", "no decompression program is set for its method");
        }
        return {};
    }

    ProcessStatus status;
    std::string privateDir;
    if (ahead) {
        privateDir = std::move(ahead->privateDir);
        ahead->privateDir.clear();
    } else {
        const std::string_view pre = fieldText(cfg.preUnarcCmd);
        if (!pre.empty()) static_cast<void>(runExternalProgram("Pre-Unpack", pre, path, inbound, {}));  // logged
        if (!makePrivateDirectory(inbound, path, privateDir)) {
            logPrintf(LOG_ALWAYS, "Cannot create a directory for unpacking in %s: %s", inbound.c_str(),
                      std::strerror(errno));
            return {};
        }
    }
    if (plan.builtIn) {
        // Its time, as for a program: what the toss waited for it.
        const int64_t start = monotonicMs();
        const BuiltInUnpack done = ahead && ahead->builtIn.valid()
                                       ? ahead->builtIn.get()
                                       : unpackBuiltIn(archiveLinkOf(privateDir), fileNamePart(path), *plan.format,
                                                       filesDirOf(privateDir), *plan.builtIn);
        const double seconds = static_cast<double>(monotonicMs() - start) / 1000.0;
        std::printf("<-- %s built-in End [%.*f] -->\n", std::string(method).c_str(), seconds < 0.01 ? 4 : 3, seconds);
        logBuiltInNotes(done);
        if (done.written == 0 && done.outcome != BuiltInOutcome::complete) {
            removeTree(privateDir);
            logPrintf(LOG_ALWAYS, "Cannot unpack bundle %s", path.c_str());
            setBundleAside(path, ".unpack_error", "the built-in archiver found no readable mail in it");
            std::fputc('\n', stdout);
            return {};
        }
    } else if (ahead) {
        // Started while the bundle before was tossed: only its messages are still to come, and its time is
        // the time the toss still had to wait for it.
        announceExternalProgram(method, ahead->args);
        const int64_t waitStart = monotonicMs();
        status = waitProgram(ahead->program);
        status.elapsedMs = monotonicMs() - waitStart;
        ahead->program = {};
    } else {
        const std::vector<std::string> args = archiverArguments(plan, privateDir);
        if (args.empty()) {
            removeTree(privateDir);
            return {};
        }
        announceExternalProgram(method, args);
        status = runProgram(args, filesDirOf(privateDir));
    }
    const int failed = plan.builtIn ? 0 : externalProgramResult(method, status);
    if (failed != 0) {
        removeTree(privateDir);
        logPrintf(LOG_ALWAYS, "Cannot unpack bundle %s", path.c_str());
        if (const std::optional<std::string> reason = passingReason(status, inbound, path)) {
            logPrintf(LOG_ALWAYS, "Bundle %s is kept for the next run: %s", printableText(path).c_str(),
                      reason->c_str());
        } else {
            setBundleAside(path, ".unpack_error", "the decompression program failed");
        }
        std::fputc('\n', stdout);
        return {};
    }

    const std::string_view post = fieldText(cfg.postUnarcCmd);
    if (!post.empty()) static_cast<void>(runExternalProgram("Post-Unpack", post, path, inbound, {}));  // logged

    if (!hasUnpackedMail(filesDirOf(privateDir))) {
        removeTree(privateDir);
        logPrintf(LOG_ALWAYS, "No PKT or BCL file(s) found after un%sing file %s", std::string(method).c_str(),
                  path.c_str());
        std::fputc('\n', stdout);
        return {};
    }
    if (!holdBundle(privateDir, path)) {
        logPrintf(LOG_ALWAYS, "Cannot take bundle %s for unpacking: %s", path.c_str(), std::strerror(errno));
        removeTree(privateDir);
        return {};
    }
    std::vector<std::string> produced;
    if (!finishHeldBundle(privateDir, inbound, produced))
        logPrintf(LOG_ALWAYS, "Bundle %s is kept in %s until all its packets are moved to inbound", path.c_str(),
                  privateDir.c_str());
    return produced;
}
