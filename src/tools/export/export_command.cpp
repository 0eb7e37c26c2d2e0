/*
 * Writes the messages of one Hudson board to a text file, in the order of their headers. The
 * command resolves the board, opens the message base and then the output, and walks the header
 * file in chunks. For each header that passes the filters, messageBlock() builds the header lines
 * and fetches the body through storedText() and exportText(), and withCrLf() converts the finished
 * block. The output takes its final name only at commit().
 */
#include "tools/export/export_command.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_files.h"
#include "platform/file_ops.h"
#include "tools/board_resolve.h"
#include "tools/export/export_text.h"
#include "tools/tool_switches.h"
#include "tools/tools_run.h"
#include "tools/tools_usage.h"

namespace {

constexpr uint32_t kOmitDate = switchBit('D');
constexpr uint32_t kOmitFrom = switchBit('F');
constexpr uint32_t kShowKludges = switchBit('K');
constexpr uint32_t kSkipPrivate = switchBit('P');
constexpr uint32_t kOmitSubject = switchBit('S');
constexpr uint32_t kOmitTo = switchBit('T');
constexpr uint32_t kOmitText = switchBit('X');
constexpr uint32_t kExportSwitches =
    kOmitDate | kOmitFrom | kShowKludges | kSkipPrivate | kOmitSubject | kOmitTo | kOmitText;

constexpr size_t kHeadersAtATime = 32;
constexpr size_t kTextLimit = 31999;  // the record that passes it is still taken

// The stored text of a header: its records, up to about 32000 characters.
std::string storedText(File& text, const HudsonHeader& h) {
    std::string stored;
    HudsonTextRecord record;
    // The limit is tested before each record, not after: with 31999 characters stored one more
    // record is read, with 32000 the loop stops.
    for (uint32_t k = 0; k < h.numRecs && stored.size() <= kTextLimit; ++k) {
        // startRec is widened to 64 bits before the arithmetic, so a high record number cannot
        // wrap the file offset.
        const int64_t at = (int64_t{h.startRec} + k) * static_cast<int64_t>(sizeof record);
        if (!text.readFullyAt(&record, sizeof record, at)) break;  // a short read leaves what was read
        // The length comes from the file. Capping it keeps the copy inside the text part of the
        // record, whatever the stored value is.
        stored.append(record.text, std::min<size_t>(record.length, kHudsonTextRecordChars));
    }
    return stored;
}

std::string messageBlock(File& text, const HudsonHeader& h, uint32_t switches) {
    std::string block(79, '=');
    block += '\n';
    if (!(switches & kOmitDate)) {
        block += "Date : ";
        block += hudsonText(h.postDate);
        block += ' ';
        block += hudsonText(h.postTime);
        block += '\n';
    }
    // Each field is paired with the switch that omits it, and the order here is the order in the
    // output.
    const std::pair<uint32_t, std::pair<const char*, std::string_view>> fields[] = {
        {kOmitFrom, {"From : ", hudsonText(h.whoFrom)}},
        {kOmitTo, {"To   : ", hudsonText(h.whoTo)}},
        {kOmitSubject, {"Subj : ", hudsonText(h.subject)}}};
    for (const auto& [omit, field] : fields)
        if (!(switches & omit)) block += std::string(field.first) + std::string(field.second) + "\n";
    // Without the text the block ends after the header lines: no dashed line and no blank lines
    // follow, and the text file is not read.
    if (switches & kOmitText) return block;
    block += std::string(79, '-') + "\n";
    block += exportText(storedText(text, h), (switches & kShowKludges) ? ExportKludges::shown : ExportKludges::dropped);
    return block + "\n\n";
}

// Text mode of the output: every line feed becomes CR LF.
std::string withCrLf(std::string_view text) {
    // The extra sixteenth is only a guess at the number of line feeds; a text with more of them
    // makes the string grow.
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        // exportText() leaves no CR in a message body, so none is doubled there.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

int exportCommand(ToolsRun& tools, int argc, char** argv) {
    // The switches are parsed before the arguments are counted and taken by position.
    const uint32_t switches = parseToolSwitches(argc, argv, kExportSwitches);
    if (argc < 4) {
        std::printf("%.*s\n", static_cast<int>(kExportUsage.size()), kExportUsage.data());
        return kExitOk;
    }
    writeRunHeader(switches);
    // This is resolveBoard(), not resolveBoardArgument(): a number given to Export is looked up as
    // an area tag, not taken as a board number.
    const ResolvedBoard resolved = resolveBoard(tools, argv[2]);
    if (resolved.isJam()) fatalExit(kExitNoJamSupport, "This function does not yet support the JAM base");
    const unsigned board = requireHudsonBoard(resolved);
    const std::string outputPath = argv[3];

    HudsonBase base(tools.run.config, tools.run.state.startTime);
    const std::string headerPath = hudsonFileName(base, kHudsonHeaderName, HudsonFiles::real);
    File headers, text;
    // The message base is opened before anything is done about the output, so a failure here
    // leaves an older output file and its temporaries alone.
    if (!headers.open(headerPath, kOpenRead) ||
        !text.open(hudsonFileName(base, kHudsonTextName, HudsonFiles::real), kOpenRead))
        fatalExit(kExitFileError, "Can't open message base files for input");
    // The file appears whole or not at all: a killed run leaves an older file of that name as it was,
    // and its temporary, which nothing else would remove, goes at the next Export to the same file.
    removeStaleAtomicTemps(outputPath);
    AtomicFile output;
    if (!output.open(outputPath))
        fatalExit(kExitFileError, "Can't open output file", fileFailureDetail(outputPath, output.error()));
    logPrintf(LOG_ALWAYS, "Exporting messages in board %u to file %s", board, printableText(outputPath).c_str());

    std::vector<HudsonHeader> chunk(kHeadersAtATime);
    // The offset moves on by a full chunk each time. That is right because a chunk that is not
    // full ends the loop below.
    for (int64_t at = 0;; at += static_cast<int64_t>(kHeadersAtATime * sizeof(HudsonHeader))) {
        const ssize_t got = headers.readAt(chunk.data(), kHeadersAtATime * sizeof(HudsonHeader), at);
        if (got < 0) fatalExit(kExitFileError, "Can't read MsgHdr.bbs", fileFailureDetail(headerPath, headers.error()));
        // The division drops an incomplete header at the end of the file.
        const size_t count = static_cast<size_t>(got) / sizeof(HudsonHeader);
        for (size_t i = 0; i < count; ++i) {
            const HudsonHeader& h = chunk[i];
            // Headers of all boards share one file, so the board is tested for each message.
            if ((h.msgAttr & kHudsonDeleted) || h.board != board) continue;
            if ((switches & kSkipPrivate) && (h.msgAttr & kHudsonPrivate)) continue;
            // Converting the whole block at once gives the header lines and separators the same
            // line ends as the body.
            const std::string block = withCrLf(messageBlock(text, h, switches));
            if (!output.write(block.data(), block.size()))
                fatalExit(kExitFileError, "Can't write output file", fileFailureDetail(outputPath, output.error()));
        }
        // Fewer than 32 headers means the end of the file. With exactly 64 headers the reads give
        // 32, 32 and 0, and the empty third one ends the loop.
        if (count < kHeadersAtATime) break;
    }
    // A board without messages gets here too and leaves an empty output file.
    if (!output.commit())
        fatalExit(kExitFileError, "Can't write output file", fileFailureDetail(outputPath, output.error()));
    return kExitOk;
}
