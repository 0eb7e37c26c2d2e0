/*
 * Takes one message through the append path: damage check, opening the base, conversion to
 * subfields and body, gathering, and a flush when one is due. headerFor builds the message header
 * from the conversion result, so the subfields must be built first.
 */
#include "msgbase/jam/jam_write.h"

#include "common/message/message_record.h"
#include "common/text/crc32.h"
#include "msgbase/jam/jam_append_buffer.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_damage.h"
#include "msgbase/jam/jam_date.h"
#include "msgbase/jam/jam_subfields.h"
#include "platform/clock.h"

namespace {

JamMessageHeader headerFor(const MessageRecord& message, const JamSubfieldBuild& build, MessageSource source) {
    JamMessageHeader header = jamNewMessageHeader();
    // Both lengths come from the converted strings, not from message.text, which still contains
    // the control lines.
    header.subfieldLen = static_cast<uint32_t>(build.subfields.size());
    header.msgIdCrc = build.msgIdCrc;
    header.replyCrc = build.replyCrc;
    header.dateWritten = jamDateOfMessage(message);
    header.dateProcessed = jamDateNow();
    header.attribute = kJamAttrTypeEcho;
    if (message.attribute & kAttrPrivate) header.attribute |= kJamAttrPrivate;
    if (source == MessageSource::local) header.attribute |= kJamAttrLocal;
    header.txtLen = static_cast<uint32_t>(build.text.size());
    return header;
}

}  // namespace

bool jamWriteMessage(JamBases& bases, const std::string& basePath, const MessageRecord& message, MessageSource source) {
    if (bases.settings().mtAware) yieldProcessor();
    // Comes before the base is opened or anything is gathered, so a refused append adds nothing.
    if (jamDamageBeforeAppend(bases, basePath)) return false;
    // A base held open is checked at its flush, not per message.
    if (!bases.find(basePath) && !bases.open(basePath)) return false;
    const JamSubfieldBuild build = jamBuildSubfields(message);
    const size_t gathered = jamGather(bases, basePath, headerFor(message, build, source), build.subfields, build.text,
                                      crc32Lower(message.toName.view()), source);
    // The result covers the flush as well as this message, so false can also concern messages
    // gathered earlier.
    const bool ok = jamFlushDue(bases, basePath, gathered);
    // After a failure the open files are closed, so a later call has to open the base afresh.
    if (!ok) bases.closeOpenFiles();
    return ok;
}
