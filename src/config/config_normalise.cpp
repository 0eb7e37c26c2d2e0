/*
 * Corrects configuration values in place after loading. Minimum limits and board numbers are
 * corrected for every program, whereas the other changes depend on which program is asking.
 * Running it again on the same record changes nothing more.
 */
#include "config/config_normalise.h"

#include "common/text/ascii_case.h"
#include "config/config_options.h"

namespace {

constexpr uint16_t kBbsRaBelow200 = 0;
constexpr uint16_t kBbsRa200 = 4;

// A board above the limit is dropped, not clamped: 200 stays, 201 becomes 0.
uint16_t boardOrNone(uint16_t board) { return board > kHighestHudsonBoard ? 0 : board; }

// ASCII only: topics feed stored CRC keys and must not depend on the locale.
void upperCaseAscii(char* text, std::size_t width) {
    // The width bound stops the loop even when the field has no terminator.
    for (std::size_t i = 0; i < width && text[i] != '\0'; ++i) text[i] = toUpperAscii(text[i]);
}

}  // namespace

void normaliseConfig(ConfigRecord& cfg, ConfigProgram program) {
    if (cfg.maxExports < kMinMaxExports) cfg.maxExports = kMinMaxExports;
    if (cfg.maxMsgSizeKb < kMinMaxMsgSizeKb) cfg.maxMsgSizeKb = kMinMaxMsgSizeKb;
    cfg.recoveryBoard = boardOrNone(cfg.recoveryBoard);
    cfg.badBoard = boardOrNone(cfg.badBoard);
    cfg.dupBoard = boardOrNone(cfg.dupBoard);

    if (program == ConfigProgram::setup) {
        // Tear types 2 and 4 were dropped; their "+ TID" forms replace them.
        if (cfg.tearType == 2) cfg.tearType = 3;
        if (cfg.tearType == 4) cfg.tearType = 5;
    }
    if (program == ConfigProgram::setup || program == ConfigProgram::tools) {
        if (cfg.bbsProgram == kBbsRaBelow200 && (cfg.genOptions & kGenObsoleteRa2) != 0) {
            // The old flag is cleared as its meaning moves to bbsProgram, so the setting is held
            // in one place.
            cfg.genOptions = static_cast<uint16_t>(cfg.genOptions & ~kGenObsoleteRa2);
            cfg.bbsProgram = kBbsRa200;
        }
    }
    if (program == ConfigProgram::tosser) {
        upperCaseAscii(cfg.topic1, sizeof cfg.topic1);
        upperCaseAscii(cfg.topic2, sizeof cfg.topic2);
    }
}
