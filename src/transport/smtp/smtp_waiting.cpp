/*
 * Mails the files that wait for nodes with an e-mail address. The configured mailer decides the
 * source: the lines of each node's flow files, or netmail whose subject lists files. Both end in
 * sendToNode, which drops files outside the mail directories, sends the rest as one mail and only
 * then truncates or deletes them. Its result decides what leaves the queue: after a 1 a flow line
 * is dropped, and a netmail is deleted or marked sent.
 */
#include "transport/smtp/smtp_waiting.h"

#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "common/message/control_lines.h"
#include "common/message/kludge_lines.h"
#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/text/field_text.h"
#include "common/text/printable_text.h"
#include "common/text/tokens.h"
#include "common/text/wildcard.h"
#include "config/config_options.h"
#include "config/directory_setting.h"
#include "config/run_context.h"
#include "msgbase/msg/msg_files.h"
#include "msgbase/msg/netmail_dir.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/signals.h"
#include "transport/bundles/outbound_paths.h"
#include "transport/smtp/smtp_message_id.h"

namespace {

// Resolves symbolic links and "..", so the directory checks see where a file really is. A path
// that doesn't exist gives an empty string, which callers take as no match.
std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

enum class ZoneDirectories { no, yes };

// A zone directory is the outbound directory's name with ".%03hx" of the zone: "." and three or four hex digits.
bool isZoneSuffix(std::string_view rest) {
    const size_t slash = rest.find('/');
    // The slash position fixes the number of digits: ".003/a.pkt" has it at 4, ".1000/a.pkt" at 5.
    if (slash == std::string_view::npos || slash < 4 || slash > 5 || rest.front() != '.') return false;
    return rest.substr(1, slash - 1).find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// Expects file to be resolved already. The character after the root matters: with root /out,
// /out/a passes, /outside/a doesn't, and /out.003/a passes only with ZoneDirectories::yes. The
// size test keeps rest from being empty when front() is read.
bool below(const std::string& file, const std::string& dir, ZoneDirectories zones) {
    const std::string root = realPath(dir);
    if (root.empty() || file.size() <= root.size() || file.compare(0, root.size(), root) != 0) return false;
    const std::string_view rest = std::string_view(file).substr(root.size());
    return rest.front() == '/' || (zones == ZoneDirectories::yes && isZoneSuffix(rest));
}

// Only mail files are sent, truncated or deleted: a netmail subject must not reach the system's other files.
bool isMailFile(const SmtpWaitingRun& run, const std::string& path) {
    const RunContext& ctx = run.netmail.run;
    const std::string file = realPath(path);
    if (file.empty() || !isRegularFile(file)) return false;
    if (below(file, ctx.directory(ctx.config.inboundPath), ZoneDirectories::no) ||
        below(file, ctx.directory(ctx.config.outboundPath), ZoneDirectories::yes))
        return true;
    for (const NodeRecord* node : run.nodes) {
        const std::string box(node->fileBox.view());
        if (!box.empty() && below(file, directorySetting(box), ZoneDirectories::no)) return true;
    }
    return false;
}

std::string quotedList(const std::vector<std::string>& files) {
    std::string list;
    for (const std::string& f : files) list += (list.empty() ? "\"" : " \"") + f + "\"";
    return list;
}

// Reads at most limit bytes and turns CR LF into LF; a CR with no LF after it stays. A missing or
// unreadable file gives an empty text.
std::string emailText(const RunContext& run, size_t limit) {
    File file = File::opened(run.systemDir + "email.txt", kOpenRead);
    std::string text;
    if (!file) return text;
    text.resize(limit);
    const ssize_t n = file.read(text.data(), text.size());
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

// Splits at LF, takes CRs off the line ends and leaves out empty lines, so the caller may read
// line[0]: "a\r\n\r\nb" gives "a" and "b". The last line needs no LF.
std::vector<std::string> flowLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) ++i;
        const size_t end = text.find('\n', i);
        std::string line = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
        i = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

void sendFlowFiles(SmtpWaitingRun& run, const NodeRecord& node) {
    const RunContext& ctx = run.netmail.run;
    const auto dir = nodeOutboundDirectory(ctx.directory(ctx.config.outboundPath), ctx.config.akaList[0].address.zone,
                                           node.node, MissingDirectories::create);
    if (!dir) return;
    const std::string mask = flowBaseName(node.node) + ".?lo";
    for (const std::string& name : listDirectory(*dir, [&](std::string_view n) { return matchFileMask(mask, n); })) {
        const std::string flow = *dir + name;
        File file = File::opened(flow, kOpenReadWrite);
        const int64_t size = file ? file.size() : -1;
        if (size < 0) continue;
        std::string text(static_cast<size_t>(size), '\0');
        if (!file.readFully(text.data(), text.size())) continue;
        std::string kept;  // lines not sent stay announced for the next run
        for (const std::string& line : flowLines(text)) {
            // "#" and "^" are prefixes and not part of the path; a line without either is a path
            // as a whole.
            const AfterSending after = line[0] == '#'   ? AfterSending::truncate
                                       : line[0] == '^' ? AfterSending::remove
                                                        : AfterSending::leave;
            const std::string path = after == AfterSending::leave ? line : line.substr(1);
            // Each line is a mail of its own. A 0 covers a failed sending, a refused file and a
            // stop signal, and in each case the line is kept.
            if (sendToNode(run, node, {path}, after, {}) == 0) kept += line + "\r\n";
        }
        if (kept.empty()) {
            static_cast<void>(file.close());  // read only
            if (!deleteFile(flow)) logPrintf(LOG_ALWAYS, "Can't remove %s", printableText(flow).c_str());
        } else if (kept.size() != text.size()) {
            // Cut to zero first, since the kept lines may be shorter than the old text and would
            // leave its tail behind them.
            const bool rewritten = file.truncate(0) && file.writeFullyAt(kept.data(), kept.size(), 0);
            if (!rewritten) logPrintf(LOG_ALWAYS, "Can't update file %s", printableText(flow).c_str());
        }
    }
}

// The last FLAGS line decides, even with neither word in it: a KFS line followed by one without
// KFS or TFS gives leave. Within a line KFS is tested last and so wins over TFS.
AfterSending lastFlagsAction(std::string_view text) {
    AfterSending after = AfterSending::leave;
    size_t at = 0;
    // The literal is in two parts because F is a hex digit and would otherwise be read into the
    // \x01 escape.
    while ((at = text.find("\x01"
                           "FLAGS",
                           at)) != std::string_view::npos) {
        const size_t end = text.find('\r', at);
        const std::string_view line = text.substr(at, end == std::string_view::npos ? text.npos : end - at);
        AfterSending here = AfterSending::leave;
        if (line.find("TFS") != line.npos) here = AfterSending::truncate;
        if (line.find("KFS") != line.npos) here = AfterSending::remove;
        after = here;
        // Steps over the six characters just found; without it find would stop at the same place
        // forever.
        at += 6;
    }
    return after;
}

void sendFileAttaches(SmtpWaitingRun& run) {
    RunContext& ctx = run.netmail.run;
    MessageRecord& m = *ctx.message;
    std::puts("Scanning netmail directory...");
    for (const MsgEntry& entry : listMsgFiles(ctx.directory(ctx.config.netmailPath), kMsgExtension).entries) {
        if (readMsg(run.netmail, entry) != 0) continue;
        const uint16_t attributes = m.attribute;
        // At least one of 0x0100 and 0x0020 must be set, and of 0x0200, 0x0010 and 0x0008 just
        // 0x0010: 0x0110 passes, 0x0118 and 0x0010 are skipped.
        if (!(attributes & 0x0120) || (attributes & 0x0218) != 0x0010) continue;
        const AfterSending after = lastFlagsAction(m.text);
        for (NodeRecord* node : run.nodes) {
            if (!(node->node == m.destination)) continue;
            // The first record with the destination's address decides; if it has no e-mail
            // address, the message stays untouched.
            if (node->email.view().empty()) break;
            std::vector<std::string> files;
            TokenReader reader;
            for (auto w = startTokens(reader, m.subject.view()); w; w = nextToken(reader)) files.emplace_back(*w);
            // A retry of this netmail mails the same Message-ID: its MSGID, or else its file name, names it.
            const std::string key(kludgeValue(m.text, kMsgIdLine).value_or(entry.name));
            if (sendToNode(run, *node, files, after, key) == 1) {
                // A message that is to be killed but can't be deleted is marked as sent instead.
                if (!((attributes & kAttrKillSent) && deleteMsgFile(entry.path)))
                    static_cast<void>(setMsgAttributes(run.netmail, attributes | kAttrSent, entry));  // logged
            }
            break;
        }
    }
}

}  // namespace

int sendToNode(SmtpWaitingRun& run, const NodeRecord& node, const std::vector<std::string>& files, AfterSending after,
               std::string_view mailKey) {
    // After a stop signal nothing more is mailed: all that waits stays announced for the next run.
    if (stopRequested()) return 0;
    RunContext& ctx = run.netmail.run;
    std::vector<std::string> mailFiles;
    for (const std::string& f : files) {
        // A refused file doesn't hold up the others: with one good and one refused file the mail
        // can still go out and give 1.
        if (isMailFile(run, f))
            mailFiles.push_back(f);
        else
            logPrintf(LOG_ALWAYS, "File outside the mail directories refused: %s", printableText(f).c_str());
    }
    if (mailFiles.empty()) return 0;
    // A record of its own, because ctx.message still holds the netmail that sendFileAttaches is
    // working on.
    MessageRecord message(ctx.config.maxMsgSizeKb);
    message.fromName.set(fieldText(ctx.config.sysopName));
    message.toName.set(node.sysopName.view());
    message.subject.set("Mail attach");
    message.destination = node.node;
    message.text = emailText(ctx, message.textCapacity() - 1);
    // The Message-ID must be made before the files are changed below, as it includes their size
    // and change time.
    if (run.session.sendSmtpMail(fieldText(ctx.config.smtpServer), fieldText(ctx.config.emailAddress),
                                 node.email.view(), message, quotedList(mailFiles),
                                 smtpMessageId(ctx.config.akaList[0].address, mailKey, mailFiles)) != 0)
        return 0;
    // The mail has gone out, so a file that can't be truncated or deleted is only logged. A 0 here
    // would make the callers keep the line or message and mail it again.
    for (const std::string& f : mailFiles) {
        if (after == AfterSending::truncate) {
            File file = File::opened(f, kOpenWrite);
            if (!file || !file.truncate(0)) logPrintf(LOG_ALWAYS, "Can't truncate %s", printableText(f).c_str());
        } else if (after == AfterSending::remove) {
            if (!deleteFile(f)) logPrintf(LOG_ALWAYS, "Can't remove %s", printableText(f).c_str());
        }
    }
    return 1;
}

void sendWaitingMail(SmtpWaitingRun& run) {
    const ConfigRecord& cfg = run.netmail.run.config;
    if (!(cfg.internetOptions & kInternetSendSmtp)) return;
    if (isFlowFileMailer(cfg.mailer)) {
        for (const NodeRecord* node : run.nodes)
            if (!node->email.view().empty()) sendFlowFiles(run, *node);
    } else {
        sendFileAttaches(run);
    }
    run.session.closeSmtp();
}
