/*
 * Chooses by the configured type which tear line a message gets and whether a TID kludge goes with
 * it, and puts that kludge into the text.
 */
#include "common/message/tear_line.h"

#include "common/message/kludge_lines.h"
#include "common/run/version_text.h"

TearLine tearLine(unsigned tearType, std::string_view customTear) {
    switch (tearType) {
        case kTearDefault: return {tearLineText(), false};
        case kTearCustomTid: return {"--- " + std::string(customTear) + '\r', true};
        case kTearEmptyTid:
        case kTearEmptyTid2: return {"--- \r", true};
        case kTearAbsentTid:
        case kTearAbsentTid2: return {"", true};
        default: return {tearLineText(), true};
    }
}

void addTid(std::string& text) {
    // The old line is taken out first, so this search cannot hit the new one.
    takeKludge(text, "\x01TID:");
    addKludge(text, 0, "TID:", programId());
}
