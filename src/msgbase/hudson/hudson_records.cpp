/*
 * Converts between the packed Hudson records and the values the program works with:
 * length-prefixed text, attribute words and the date stamp behind a short subject. The stamp
 * shares its bytes with the subject field, so the subject has to be stored first: setHudsonText
 * zeroes the whole field, and setHudsonStamp then reads the stored subject back for its CRC.
 */
#include "msgbase/hudson/hudson_records.h"

#include <algorithm>
#include <cstring>

#include "common/message/message_record.h"
#include "common/text/crc32.h"

// The subject starts at 114, so its length byte and 56 characters end at 171, and the 16 stamp
// bytes run to the record's end at 187.
static_assert(offsetof(HudsonHeader, subject) + 1 + kHudsonStampMaxSubject == kHudsonStampOffset);
static_assert(kHudsonStampOffset + 16 == sizeof(HudsonHeader));

std::string_view hudsonText(std::span<const uint8_t> field) {
    if (field.empty()) return {};
    const size_t length = std::min<size_t>(field[0], field.size() - 1);
    return {reinterpret_cast<const char*>(field.data() + 1), length};
}

void setHudsonText(std::span<uint8_t> field, std::string_view text) {
    if (field.empty()) return;
    const size_t length = std::min(text.size(), field.size() - 1);
    std::fill(field.begin(), field.end(), uint8_t{0});
    field[0] = static_cast<uint8_t>(length);
    std::memcpy(field.data() + 1, text.data(), length);
}

void setDeletedToIndex(HudsonToIndex& entry) { setHudsonText(entry.whoTo, kHudsonDeletedToText); }

uint16_t& hudsonBoardCount(HudsonInfo& info, int board) { return info.activeMsgs[board - 1]; }

namespace {

struct AttrPair {
    uint8_t net;
    uint16_t fts;
};

constexpr AttrPair kAttrMap[] = {
    {kHudsonKillSent, kAttrKillSent},
    {kHudsonFileAttach, kAttrFileAttached},
    {kHudsonCrash, kAttrCrash},
    {kHudsonReceiptRequest, kAttrReturnReceiptRequest},
    {kHudsonAuditRequest, kAttrAuditRequest},
    {kHudsonIsReturnReceipt, kAttrIsReturnReceipt},
    {kHudsonFileRequest, kAttrFileRequest},
};

// Thanks to the key, 16 zero bytes do not pass as a stamp: three zero words need the key itself as
// their check, not 0.
uint32_t stampCheck(uint32_t crc, uint32_t messageTime, uint32_t storedTime) {
    return crc ^ messageTime ^ storedTime ^ kHudsonStampKey;
}

}  // namespace

uint8_t netAttrFromFts(uint16_t ftsAttribute) {
    uint8_t net = kHudsonSent;
    for (const AttrPair& pair : kAttrMap)
        if (ftsAttribute & pair.fts) net |= pair.net;
    return net;
}

// kHudsonSent has no pair in the map and is lost here: 0x0A (sent and crash) gives only
// kAttrCrash.
uint16_t ftsFromNetAttr(uint8_t netAttr) {
    uint16_t fts = 0;
    for (const AttrPair& pair : kAttrMap)
        if (netAttr & pair.net) fts |= pair.fts;
    return fts;
}

bool setHudsonStamp(HudsonHeader& header, uint32_t messageTime, uint32_t storedTime) {
    const std::string_view subject = hudsonText(header.subject);
    if (subject.size() > kHudsonStampMaxSubject) return false;
    const uint32_t values[4] = {crc32UpperNoDigits(subject), messageTime, storedTime,
                                stampCheck(crc32UpperNoDigits(subject), messageTime, storedTime)};
    std::memcpy(reinterpret_cast<uint8_t*>(&header) + kHudsonStampOffset, values, sizeof values);
    return true;
}

std::optional<HudsonStamp> hudsonStamp(const HudsonHeader& header) {
    // A longer subject has its own characters where the stamp would be, so those bytes must not be
    // read as one.
    if (header.subject[0] > kHudsonStampMaxSubject) return std::nullopt;
    uint32_t values[4];
    std::memcpy(values, reinterpret_cast<const uint8_t*>(&header) + kHudsonStampOffset, sizeof values);
    if (stampCheck(values[0], values[1], values[2]) != values[3]) return std::nullopt;
    return HudsonStamp{values[0], values[1], values[2]};
}
