/*
 * Checks a JAM base with a handful of reads before messages are added to it: the three file sizes,
 * the base header, the last index record and the message header it names. The tests build on one
 * another, so their order matters. jamDamageOf keeps no state; jamDamageBeforeAppend stores its
 * answer per path in the checkedBases map of the JamBases it is given.
 */
#include "msgbase/jam/jam_damage.h"

#include <cinttypes>

#include "common/run/logging.h"
#include "common/text/string_printf.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_header_io.h"

std::optional<std::string> jamDamageOf(JamOpenBase& base) {
    const int64_t jhr = base.jhr.size(), jdt = base.jdt.size(), jdx = base.jdx.size();
    if (jhr < 0 || jdt < 0 || jdx < 0) return std::nullopt;  // the append reports a file it cannot read
    JamBaseHeader header;
    if (!jamReadBaseHeader(base.jhr, header) || !jamHasSignature(header.signature))
        return std::string("no JAM signature in the base header");
    if (jdx % sizeof(JamIndexRecord) != 0)
        return stringPrintf("the index of %" PRId64 " bytes is no whole number of records", jdx);
    // Exact, because a partial record was ruled out above: at 8 bytes a record, 80 bytes are 10
    // records.
    const int64_t records = jdx / static_cast<int64_t>(sizeof(JamIndexRecord));
    if (header.activeMsgs > records)
        return stringPrintf("%" PRId64 " active messages but %" PRId64 " index records", int64_t{header.activeMsgs},
                            records);
    if (records == 0) return std::nullopt;
    JamIndexRecord last{};
    if (!base.jdx.readFullyAt(&last, sizeof last, jdx - static_cast<int64_t>(sizeof last)))
        return std::string("the last index record cannot be read");
    // Has to come before the range check below, which would report this marker as a bad offset.
    if (last.hdrOffset == 0xFFFFFFFFu) return std::nullopt;  // a removed message
    if (int64_t{last.hdrOffset} < static_cast<int64_t>(sizeof(JamBaseHeader)) ||
        int64_t{last.hdrOffset} + static_cast<int64_t>(sizeof(JamMessageHeader)) > jhr)
        return stringPrintf("the last index record points to %" PRId64 ", outside the header file of %" PRId64 " bytes",
                            int64_t{last.hdrOffset}, jhr);
    JamMessageHeader message{};
    if (!jamReadHeaderOnly(base.jhr, last.hdrOffset, message) || !jamHasSignature(message.signature))
        return stringPrintf("no message header at %" PRId64 ", where the last index record points",
                            int64_t{last.hdrOffset});
    // Message numbers follow index positions: with baseMsgNum 1 and 10 records, the last message
    // has to be number 10. The 64-bit sum cannot wrap.
    if (int64_t{message.messageNumber} != int64_t{header.baseMsgNum} + records - 1)
        return stringPrintf("the last message is number %" PRId64 ", the index says %" PRId64,
                            int64_t{message.messageNumber}, int64_t{header.baseMsgNum} + records - 1);
    if (int64_t{message.offset} + message.txtLen > jdt)
        return stringPrintf("the last message's text ends at %" PRId64 ", after the text file of %" PRId64 " bytes",
                            int64_t{message.offset} + message.txtLen, jdt);
    return std::nullopt;
}

std::optional<std::string> jamDamageBeforeAppend(JamBases& bases, const std::string& basePath) {
    auto& checked = bases.checkedBases();
    if (auto found = checked.find(basePath); found != checked.end()) return found->second;
    if (!bases.open(basePath)) return std::nullopt;
    std::optional<std::string> damage = jamDamageOf(bases.current());
    if (damage) logPrintf(LOG_ALWAYS, "JAM base %s is damaged: %s", basePath.c_str(), damage->c_str());
    // A base without damage is stored too, as nullopt, so it is not read again. One that could not
    // be opened returned above without an entry and is tried anew on the next call.
    checked.emplace(basePath, damage);
    return damage;
}
