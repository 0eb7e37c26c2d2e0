#include "setup/imports/completing_imports.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "common/text/text_compare.h"
#include "config/records/record_file.h"
#include "platform/directory.h"
#include "setup/imports/source_bytes.h"

namespace {

constexpr uint16_t kRaOld = 0;
constexpr uint16_t kRa200 = 4;

// A length-prefixed text of at most width characters.
std::string counted(const SourceRecord& in, size_t at, size_t width) {
    return in.text(at + 1, std::min<size_t>(in.u8(at), width));
}

// tolvo.ar, open for completing; none (with failure set) when it is missing or refused.
bool openAreas(const ImportPlace& place, RecordFile& file, std::string& failure) {
    if (!findExisting(place.systemDir, "tolvo.ar") ||
        file.openRecordFile(place.systemDir, RecordFileKind::areas, RecordFileOptions{place.maxExports, true}) !=
            RecordFileStatus::ok) {
        failure = "Can't open file tolvo.ar";
        return false;
    }
    return true;
}

void takeSecurity(SecurityEntry& entry, const SourceRecord& in, size_t levelAt, size_t flagsAt) {
    entry.level = in.u16(levelAt);
    for (size_t i = 0; i < 4; ++i) entry.flags[i] = in.u8(flagsAt + i);
}

void takeNameAndOrigin(AreaRecord& area, const SourceRecord& in, size_t nameAt, size_t originAt) {
    if (area.comment.empty()) area.comment.set(counted(in, nameAt, 40));
    if (area.originLine.empty()) area.originLine.set(counted(in, originAt, 58));
}

void completeOld(AreaRecord& area, const SourceRecord& in) {
    takeNameAndOrigin(area, in, 0, 66);
    area.msgKinds = in.u8(42);
    area.bbsAttr = in.u8(43);
    area.daysOld = in.u8(44);
    area.daysRcvd = in.u8(45);
    area.maxMsgs = in.u16(46);
    takeSecurity(area.readSec, in, 48, 50);
    takeSecurity(area.writeSec, in, 54, 56);
    takeSecurity(area.sysopSec, in, 60, 62);
}

void completeNew(AreaRecord& area, const SourceRecord& in, size_t number, bool setBoardCode) {
    takeNameAndOrigin(area, in, 4, 82);
    area.netReplyBoard = in.u16(215);
    area.msgKinds = in.u8(46);
    area.bbsAttr = in.u8(47);
    area.daysOld = in.u8(48);
    area.daysRcvd = in.u8(49);
    area.maxMsgs = in.u16(50);
    area.minAge = in.u8(144);
    area.bbsGroup = in.u16(206);
    for (size_t i = 0; i < 3; ++i) area.bbsAltGroups[i] = in.u16(208 + 2 * i);
    area.bbsAttr2 = in.u8(214);
    SecurityEntry* entries[] = {&area.readSec, &area.writeSec, &area.sysopSec};
    for (size_t e = 0; e < 3; ++e) {
        const size_t at = 52 + 10 * e;
        takeSecurity(*entries[e], in, at, at + 2);
        for (size_t i = 0; i < 4; ++i) entries[e]->notFlags[i] = in.u8(at + 6 + i);
    }
    if (setBoardCode) area.boardCode = area.jamBase.empty() ? 0 : static_cast<uint16_t>(number);
}

// The 1-based number of the first 224-byte record that matches the area, 0 when none.
size_t matchingRecord(const AreaRecord& area, std::span<const uint8_t> source, uint16_t bbsProgram) {
    constexpr size_t kSize = 224;
    const bool hudson = area.board >= 1 && area.board <= 200;
    const std::string_view jam = area.jamBase.view();
    SourceRecord in;
    for (size_t n = 1; recordAt(source, (n - 1) * kSize, kSize, in); ++n) {
        const size_t number = bbsProgram == kRa200 ? n : in.u16(0);
        if (hudson && number == area.board) return n;
        if (!jam.empty() && compareNoCaseN(jam, counted(in, 145, 60), jam.size()) == 0) return n;
    }
    return 0;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The description on the first line that starts with the tag as a whole word ("TEST" is not the description of
// "TESTING"): the rest of the line behind the blanks, at most 50 characters, trailing blanks removed.
std::optional<std::string_view> descriptionOf(std::string_view text, std::string_view tag) {
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(findLineEnd(text, at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.size() < tag.size() || compareNoCaseN(line, tag, tag.size()) != 0) continue;
        line.remove_prefix(tag.size());
        if (!line.empty() && !isBlank(line.front())) continue;
        while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
        line = line.substr(0, 50);
        while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
        return line;
    }
    return std::nullopt;
}

// Every area of tolvo.ar that complete() completes is written back at once and counted. ready() runs once
// tolvo.ar is open.
CompletionResult completeEachArea(const ImportPlace& place, const std::function<void()>& ready,
                                  const std::function<bool(AreaRecord&)>& complete) {
    CompletionResult result;
    RecordFile file;
    if (!openAreas(place, file, result.failure)) return result;
    ready();
    for (size_t n = 0; n < file.recordCount() && file.readRecord(n); ++n) {
        if (!complete(file.areaRecord())) continue;
        if (!file.writeRecord(n)) {
            result.failure = "Can't write to tolvo.ar";
            break;
        }
        ++result.count;
    }
    if (!file.closeRecordFile() && result.failure.empty()) result.failure = "Can't write to tolvo.ar";
    return result;
}

}  // namespace

bool isRemoteAccess(uint16_t bbsProgram) {
    return bbsProgram == kRaOld || bbsProgram == kRa200 || bbsProgram == 5 || bbsProgram == 7;
}

CompletionResult completeFromMessagesRa(const ImportPlace& place, uint16_t bbsProgram,
                                        std::span<const uint8_t> messagesRa,
                                        const std::function<char()>& askSetBoardCode) {
    bool setBoardCode = false;
    return completeEachArea(
        place, [&] { setBoardCode = bbsProgram != kRaOld && askSetBoardCode() == 'Y'; },
        [&](AreaRecord& area) {
            SourceRecord in;
            if (bbsProgram == kRaOld) {
                if (area.board < 1 || area.board > 200 || !recordAt(messagesRa, (area.board - 1) * 128u, 128, in))
                    return false;
                completeOld(area, in);
                return true;
            }
            const size_t number = matchingRecord(area, messagesRa, bbsProgram);
            if (number == 0 || !recordAt(messagesRa, (number - 1) * 224, 224, in)) return false;
            completeNew(area, in, number, setBoardCode);
            return true;
        });
}

CompletionResult completeFromBackbone(const ImportPlace& place, std::span<const uint8_t> backbone) {
    const std::string_view text(reinterpret_cast<const char*>(backbone.data()), backbone.size());
    return completeEachArea(
        place, [] {},
        [&](AreaRecord& area) {
            const std::string_view tag = area.areaName.view();
            const std::optional<std::string_view> found = tag.empty() ? std::nullopt : descriptionOf(text, tag);
            if (found) area.comment.set(*found);
            return found.has_value();
        });
}
