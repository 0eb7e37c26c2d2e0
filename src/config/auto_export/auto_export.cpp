/*
 * Runs the whole export: it reads the area file into an ExportInput, marks the areas that must
 * stay out, then builds and writes the outputs whose setting is filled in. The steps depend on
 * that order, because the text builders work only from the ExportInput. It also carries a pointer
 * to the list of problems that autoExport returns, so helpers report there instead of stopping. A
 * failed load ends the run before any output is touched; a failed output does not keep the later
 * ones from being written.
 */
#include "config/auto_export/auto_export.h"

#include <cerrno>
#include <optional>

#include "common/text/area_tag_text.h"
#include "common/text/field_text.h"
#include "common/text/printable_text.h"
#include "config/auto_export/areadef_list.h"
#include "config/auto_export/areas_bbs.h"
#include "config/auto_export/bbs_area_files.h"
#include "config/auto_export/export_input.h"
#include "config/auto_export/folder_file.h"
#include "config/auto_export/nntp_groups.h"
#include "config/records/record_file.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/file_ops.h"

namespace {

constexpr uint16_t kInterMail = 1;
// Has to match the value for TAG in the enum of bbs_area_files.cpp: it decides whether the folder
// order is worked out for that writer.
constexpr uint16_t kTagBbs = 3;

// A base path that stands in a text line: printable, no blank.
bool usablePath(std::string_view path) {
    for (char c : path) {
        // The cast matters where char is signed: without it bytes from 0x80 up would be negative
        // and fall under the limit. An empty path passes, so areas without a JAM base are not
        // refused here.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    return true;
}

// tolvo.ar read whole under its lock and closed again; false (said) when it cannot be.
bool loadAreas(ExportInput& in) {
    // A system without areas yet: the files list the system's own folders and boards (opening would create it).
    if (fileSize(resolveExisting(in.systemDir, recordKindInfo(RecordFileKind::areas).fileName)) < 0 && errno == ENOENT)
        return true;
    RecordFile file;
    RecordFileOptions options;
    options.maxExports = in.cfg.maxExports;
    const RecordFileStatus status = file.openRecordFile(in.systemDir, RecordFileKind::areas, options);
    if (status != RecordFileStatus::ok) {
        in.problem("Could not open Area File for AutoExport (" + file.failureDetail(status) + ")");
        return false;
    }
    // The limit refuses the file as a whole, before the first record is read, so no output is made
    // from a part of the areas.
    if (file.recordCount() > kMaxExportAreas) {
        in.problem("tolvo.ar holds more than 8000 areas: AutoExport wrote nothing");
        return false;
    }
    in.maxExports = file.maxExports();
    // The smaller of the two sizes is used, so that first(size) below cannot reach past the buffer
    // when the file's records are longer than it.
    const size_t size = std::min(file.recordSize(), file.recordBuffer().size());
    for (size_t n = 0; n < file.recordCount(); ++n) {
        if (!file.readRecord(n)) {
            in.problem("Could not read Area File for AutoExport (" + file.failureDetail(RecordFileStatus::ioError) +
                       ")");
            return false;
        }
        const std::span<uint8_t> record = file.recordBuffer().first(size);
        // A copy is needed because file is local to this function, while the records are used
        // until the last output is built.
        in.records.emplace_back(record.begin(), record.end());
    }
    (void)file.closeRecordFile();
    return true;
}

// Tags and paths that would break another program's file are left out of every output, each said once.
void refuseBrokenAreas(ExportInput& in) {
    // One mark for each record, all cleared first, so indexes in refused and in the area list
    // agree.
    in.refused.assign(in.areaCount(), false);
    for (size_t n = 0; n < in.areaCount(); ++n) {
        const AreaRecord& a = in.area(n);
        if (!isValidAreaTag(a.areaName.view()) || !usablePath(a.jamBase.view())) {
            in.refused[n] = true;
            // The tag is cleaned for the message because it may be the very thing that failed the
            // test. Records are counted from 1 here, so index 0 is reported as record 1.
            in.problem("Area " + printableText(a.areaName.view()) + " (record " + std::to_string(n + 1) +
                       ") has a tag or base path other programs cannot read: not exported");
        }
    }
}

}  // namespace

std::vector<std::string> autoExport(const ConfigRecord& cfg, const std::string& systemDir) {
    std::vector<std::string> problems;
    const bool areasBbs = cfg.aeAreasBbsPath[0] != '\0';
    const bool areasGld = cfg.aeAreasGldPath[0] != '\0';
    const bool folder = cfg.aeFolderPath[0] != '\0';
    const bool bbs = cfg.aeBbsAreaPath[0] != '\0';
    const bool nntp = cfg.aeNntpGroupsFile[0] != '\0';
    const bool goldedPlus = cfg.aeGoldedPlusAreasFile[0] != '\0';
    // With no output set the area file is not even opened, so a damaged one causes no message.
    if (!areasBbs && !areasGld && !folder && !bbs && !nntp && !goldedPlus) return problems;

    ExportInput in{cfg, systemDir};
    // The pointer leads to the local list that is returned, so the problems reported through in
    // reach the caller, also on the early return after a failed load.
    in.problems = &problems;
    in.now = timeNow();
    if (!loadAreas(in)) return problems;
    refuseBrokenAreas(in);

    if (areasBbs)
        (void)writeOutput(in, outputPath(in, cfg.aeAreasBbsPath, "areas.bbs"), areasBbsText(in),
                          "Can't open Areas.BBS for output");
    if (areasGld)
        (void)writeOutput(in, outputPath(in, cfg.aeAreasGldPath, "areas.gld"), areadefText(in, AreadefStyle::areasGld),
                          "Can't open Areas.GLD for output");
    std::vector<size_t> order;
    // Worked out once and shared by the mailer's folder file and the TAG writer. For other BBS
    // programs it may stay empty, and their writers do not use it.
    if (folder || (bbs && cfg.bbsProgram == kTagBbs)) order = folderOrder(in);
    if (folder) {
        const bool im = cfg.mailer == kInterMail;
        (void)writeOutput(in, outputPath(in, cfg.aeFolderPath, im ? "imfolder.cfg" : "folder.fd"),
                          folderFileBytes(in, im ? FolderFormat::interMail : FolderFormat::frontDoor, order),
                          im ? "Can't open IMFOLDER.CFG for output" : "Can't open FOLDER.FD for output");
    }
    if (bbs) writeBbsAreaFiles(in, order);
    if (nntp)
        (void)writeOutput(in, outputFile(in, cfg.aeNntpGroupsFile), nntpGroupsText(in),
                          "Can't open the NNTP groups file for output");
    if (goldedPlus)
        (void)writeOutput(in, outputFile(in, cfg.aeGoldedPlusAreasFile), areadefText(in, AreadefStyle::goldedPlus),
                          "Can't open the GoldED+ areas file for output");
    return problems;
}
