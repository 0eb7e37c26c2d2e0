/*
 * Prepares a changed node file as a complete copy under a working name, so the file in use stays
 * untouched while the answer is still being built. Staging reads the whole file, replaces one
 * record in memory, writes the copy and only then registers both names with the netmail. At
 * start-up, leftovers are first finished through the journal and then cleared away.
 */
#include "tosser/areamgr/answer_staging.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "common/text/wildcard.h"
#include "config/records/record_file.h"
#include "msgbase/msg/request_journal.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "tosser/run/command_run.h"

namespace {

// The whole of a record file whose header says how long it is.
bool readWhole(const std::string& path, std::vector<uint8_t>& bytes) {
    File file = File::opened(path, kOpenRead);
    const int64_t size = file ? file.size() : -1;
    // A file that cannot be opened gets size -1 and fails here together with an empty one.
    if (size <= 0) return false;
    bytes.resize(static_cast<size_t>(size));
    return file.readFully(bytes.data(), bytes.size());
}

bool writeNew(const std::string& path, const std::vector<uint8_t>& bytes) {
    File file;
    // The close counts towards success, because a write error may only show up there.
    return file.open(path, kOpenWrite | kOpenCreate | kOpenTruncate) && file.writeFully(bytes.data(), bytes.size()) &&
           file.close();
}

bool isStaged(std::string_view name) { return matchFileMask("*" + std::string(kStagedExtension), name); }

void removeStaged(const std::string& dir) {
    if (!dir.empty()) deleteMatching(dir, isStaged);
}

}  // namespace

std::string stagedPath(const std::string& path) { return path + std::string(kStagedExtension); }

bool stageNodeRecord(CommandRun& command, const NodeEntry& entry) {
    const std::vector<NodeEntry>& entries = command.nodes.entries;
    // The index comes from pointer distance, so the entry must be an element of the run's own
    // table; a copy would give a meaningless position.
    const size_t index = static_cast<size_t>(&entry - entries.data());
    RecordFile file;
    std::vector<uint8_t> bytes;
    const bool read = file.openRecordFile(command.run.systemDir, RecordFileKind::nodes) == RecordFileStatus::ok &&
                      index < file.recordCount() && file.readRecord(index) && readWhole(file.path(), bytes);
    const RecordFileHeader& header = file.header();
    const size_t at = size_t{header.headerSize} + index * header.recordSize;
    const std::span<uint8_t> record = file.recordBuffer();
    // The shorter of the two record lengths is copied: longer records on disk keep their extra
    // tail, and shorter ones are not overrun into the next record.
    const size_t known = std::min(record.size(), size_t{header.recordSize});
    if (!read || at + known > bytes.size()) {
        logMessage("AreaMgr: Can't read file tolvo.nod, the node's settings are left unchanged", LOG_ALWAYS);
        return false;
    }
    file.nodeRecord() = entry.record;
    std::copy_n(record.begin(), known, bytes.begin() + static_cast<std::ptrdiff_t>(at));
    const std::string path = file.path();
    const std::string staged = stagedPath(path);
    if (!writeNew(staged, bytes)) {
        logPrintf(LOG_ALWAYS, "AreaMgr: Can't write %s (%s), the node's settings are left unchanged",
                  printableText(staged).c_str(), std::strerror(errno));
        // Deleted after logging, since the delete could change errno.
        static_cast<void>(deleteFileIfPresent(staged));
        return false;
    }
    stageAnswerFile(command.netmail, staged, path);
    return true;
}

void finishInterruptedAnswer(CommandRun& command) {
    RunContext& run = command.run;
    if (finishRequestJournal(command.netmail)) {
        // Cleaning up has to follow the journal, which may still need the staged files.
        removeStaged(run.systemDir);
        removeStaged(run.directory(run.config.outboundPath));
        return;
    }
    // Left for the next run with what it still has to do; the node table read now would undo settings of it.
    if (!listDirectory(run.systemDir, isStaged).empty())
        fatalExit(kExitFileError,
                  "Finishing the answer of the interrupted run failed; it is tried again at the next start");
}
