/*
 * Loads the area table and turns the disconnections found on the way into netmail. The overload
 * taking a NodeTable wraps its lookup and calls the general one, which builds the table from the
 * area records, ends the run on a load error and only then hands the disconnections to
 * reportDisconnectedAreas. The nodes have to be loaded first, because links are resolved through
 * that lookup. Requests and the SysOp's note share one message record and one serial state.
 */
#include "tosser/nodes/disconnect_reports.h"

#include "common/address/aka_lookup.h"
#include "common/message/message_record.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/run/version_text.h"
#include "common/text/field_text.h"
#include "config/records/record_file.h"
#include "config/run_context.h"
#include "msgbase/msg/netmail_dir.h"
#include "tosser/nodes/node_table.h"
#include "tosser/uplinks/uplink_request.h"

namespace {

// The last serial lives in the run's configuration: it is copied out, advanced and put back, so
// the next message continues from where this one stopped.
uint32_t nextSerial(RunContext& run, MsgIdSerialState& serial) {
    uint32_t last = run.config.lastMsgIdSerial;
    uint32_t next = nextMsgIdSerial(serial, last);
    run.config.lastMsgIdSerial = last;
    return next;
}

// A negative result means the message was not written. That is only logged, so the remaining
// reports are still tried and the load goes on.
void writeReport(NetmailDirectory& netmail, MessageRecord& message, MsgIdSerialState& serial) {
    RunContext& run = netmail.run;
    if (writeLocalMsg(netmail, message, MsgTarget::netmail, MsgWriteMode::final, nextSerial(run, serial)) < 0)
        logMessage("ERROR: Cannot write the report on disconnected areas", LOG_ALWAYS);
}

}  // namespace

void reportDisconnectedAreas(NetmailDirectory& netmail, const std::vector<AreaDisconnection>& disconnected,
                             MsgIdSerialState& serial) {
    RunContext& run = netmail.run;
    if (disconnected.empty()) return;
    const ConfigRecord& cfg = run.config;
    MessageRecord message(cfg.maxMsgSizeKb < kMinMessageSizeKb ? kMinMessageSizeKb : cfg.maxMsgSizeKb);

    for (int u = 0; u < kUplinkCount; ++u) {
        std::string lines;
        // Gathers all areas of one uplink into one request: tags A and B lost at uplink 3 give
        // "-A\r-B\r". An uplink that lost nothing leaves lines empty and gets no message.
        for (const AreaDisconnection& d : disconnected)
            if (d.uplinkIndex == u) lines += "-" + d.areaTag + "\r";
        if (lines.empty()) continue;
        const UplinkEntry& uplink = cfg.uplinks[u];
        message.clear();
        setUplinkRequestHeader(message, cfg, uplink);
        message.text = lines + tearLineText();
        writeReport(netmail, message, serial);
    }

    // The record still holds the last uplink request, so it is cleared before the SysOp's note is
    // built. Sender and destination are both the first own address.
    message.clear();
    message.fromName.set("Tolvo");
    message.toName.set(fieldText(cfg.sysopName));
    message.subject.set("Areas disconnected from uplink");
    message.origin = cfg.akaList[0].address;
    message.destination = cfg.akaList[0].address;
    message.attribute = kAttrPrivate;
    for (const AreaDisconnection& d : disconnected) {
        std::string line =
            "Area " + d.areaTag + " has been disconnected from " + formatAddress(cfg.uplinks[d.uplinkIndex].uplink);
        logMessage(line, LOG_ALWAYS);
        message.text += line + "\r";
    }
    message.text += tearLineText();
    writeReport(netmail, message, serial);
}

void loadAreas(NetmailDirectory& netmail, AreaTable& table, const NodeLookup& findNode, NodeRecord& fallbackNode,
               MsgIdSerialState& serial) {
    RunContext& run = netmail.run;
    RecordFile file;
    RecordFileOptions options;
    options.maxExports = run.config.maxExports;
    if (const RecordFileStatus opened = file.openRecordFile(run.systemDir, RecordFileKind::areas, options);
        opened != RecordFileStatus::ok)
        fatalExit(areaLoadExitCode(AreaLoadStatus::readFailed), areaLoadStatusText(AreaLoadStatus::readFailed),
                  file.failureDetail(opened));
    AreaLoadResult result = buildAreaTable(table, file, run.config, findNode, fallbackNode);
    // A failed close counts as a read failure only when the build succeeded; otherwise the build's
    // own, more telling status is kept.
    if (!file.closeRecordFile() && result.status == AreaLoadStatus::ok) result.status = AreaLoadStatus::readFailed;
    // Only this status has a file error behind it, so only here is the file's detail added to the
    // message.
    if (result.status == AreaLoadStatus::readFailed)
        fatalExit(areaLoadExitCode(result.status), areaLoadStatusText(result.status),
                  file.failureDetail(RecordFileStatus::ioError));
    if (result.status != AreaLoadStatus::ok)
        fatalExit(areaLoadExitCode(result.status), areaLoadStatusText(result.status));
    if (run.message) run.message->clear();
    reportDisconnectedAreas(netmail, result.disconnected, serial);
}

void loadAreas(NetmailDirectory& netmail, AreaTable& table, NodeTable& nodes, MsgIdSerialState& serial) {
    // The lookup hands out pointers into the node table itself, so the links see later changes to
    // a node's record. They hold only while the entries are neither moved nor emptied.
    NodeLookup lookup = [&nodes](const FtnAddress& address) -> NodeRecord* {
        NodeEntry* entry = findNode(nodes, address);
        return entry ? &entry->record : nullptr;
    };
    loadAreas(netmail, table, lookup, nodes.defaultEntry.record, serial);
}
