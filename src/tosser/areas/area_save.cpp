/*
 * Writes the time of a finished run into the records of areas that got messages, then frees the
 * area table. The file is read again record by record and matched to the table by tag, so the
 * counts must be committed before this is called.
 */
#include "tosser/areas/area_save.h"

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "config/records/record_file.h"
#include "config/run_context.h"
#include "tosser/areas/area_table.h"

bool stampAreas(AreaTable& table, RecordFile& file, AreaRun run, int64_t runStart) {
    for (size_t n = 0; n < file.recordCount(); ++n) {
        if (!file.readRecord(n)) return false;
        AreaRecord& record = file.areaRecord();
        const AreaEntry* area = table.findArea(record.areaName.view());
        // findArea ignores case, so the exact comparison follows: a record "Test" is not stamped
        // for an area "TEST". Duplicates count as messages here.
        if (!area || area->areaTag != record.areaName.view() || area->committedMessages() == 0) continue;
        if (run == AreaRun::scan) {
            record.lastScanned = static_cast<uint32_t>(runStart);
        } else {
            record.areaFlags = static_cast<uint8_t>(record.areaFlags | kAreaModified);
            record.lastTossed = static_cast<uint32_t>(runStart);
        }
        if (!file.writeRecord(n)) return false;
    }
    return true;
}

void saveAreas(RunContext& run, AreaTable& table, AreaRun kind, int64_t runStart) {
    table.originTexts.clear();
    RecordFile file;
    RecordFileOptions options;
    options.maxExports = run.config.maxExports;
    const RecordFileStatus opened = file.openRecordFile(run.systemDir, RecordFileKind::areas, options);
    // Closing is part of the test: a failed close ends the run like a failed write.
    if (opened != RecordFileStatus::ok || !stampAreas(table, file, kind, runStart) || !file.closeRecordFile())
        fatalExit(kExitFileError, "Bad or missing tolvo.ar",
                  file.failureDetail(opened != RecordFileStatus::ok ? opened : RecordFileStatus::ioError));
    table.clear();
}
