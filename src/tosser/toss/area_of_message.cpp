/*
 * Maps the AREA line of an inbound message to an area index or one of the negative results. Tags
 * are tried before aliases, and the aliases come from toss.byAlias, so indexAliasTags must run
 * before the first message and again whenever the area table changes. An area that is found must
 * still be active and not local to be returned.
 */
#include "tosser/toss/area_of_message.h"

#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "config/records/area_record.h"
#include "tosser/areas/area_tag.h"
#include "tosser/toss/toss_run.h"

namespace {

// Only a sender that is a node of ours, whose password (if it has one) was checked, may have the area linked to
// it later by AddNew; anybody else is stored as zone 0, "no export entry".
FtnAddress verifiedOrigin(const TossSource& source) {
    if (!source.node) return {};
    const bool hasPassword = !source.node->record.packetPwd.empty();
    // Refused only if all three hold: a password is set, it was not verified, and the packet's
    // trust is checked. A node without a password passes.
    if (hasPassword && !source.passwordVerified && source.trust == PacketTrust::checked) return {};
    return source.origin;
}

int areaIndex(TossRun& toss, const AreaLine& line, std::string& text) {
    if (const AreaEntry* area = toss.areas.findArea(line.tag)) return static_cast<int>(area - toss.areas.areas.data());
    // The index holds aliasTag as it stands, so an alias matches only if it is stored in the form
    // upperTag gives.
    const auto alias = toss.byAlias.find(upperTag(line.tag));
    if (alias == toss.byAlias.end()) return -1;
    // From here on line no longer describes the text. When -1 is returned the text is unchanged.
    replaceAreaLine(text, line.lineLength, toss.areas.areas[alias->second].areaTag);
    return alias->second;
}

}  // namespace

void indexAliasTags(TossRun& toss) {
    toss.byAlias.clear();
    for (size_t i = 0; i < toss.areas.areas.size(); ++i) {
        const std::string& alias = toss.areas.areas[i].aliasTag;
        if (!alias.empty()) toss.byAlias.emplace(alias, static_cast<uint16_t>(i));
    }
}

int areaOfMessage(TossRun& toss, std::string& text) {
    const AreaLine line = readAreaLine(text);
    if (line.kind == AreaLine::Kind::netmail) return kNetmailArea;
    if (line.kind == AreaLine::Kind::invalid) {
        logMessage("Message has no valid area tag", LOG_ALWAYS);
        return kBadArea;
    }
    const int index = areaIndex(toss, line, text);
    if (index < 0) {
        logPrintf(LOG_ALWAYS, "Unknown area: '%s'", printableText(line.tag).c_str());
        addBadEcho(toss.badEchoes, line.tag, verifiedOrigin(toss.source), toss.source.akaIndex);
        return kBadArea;
    }
    const AreaEntry& area = toss.areas.areas[static_cast<size_t>(index)];
    if ((area.options & kAreaActive) && !(area.options & kAreaLocal)) return index;
    // Local is tested first, so an area both local and inactive is reported as local.
    logPrintf(LOG_ALWAYS, (area.options & kAreaLocal) ? "Area is local: '%s'" : "Area is not active: '%s'",
              area.areaTag.c_str());
    return kBadArea;
}
