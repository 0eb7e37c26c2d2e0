/*
 * Builds the editor's AREADEF list as one string; writing it to disk is left to the caller.
 * areadefText hands each line to a Writer, which holds the text so far and applies the two
 * differences that depend on the style: the line end and the form of a path. The order is fixed:
 * mail folders, system boards, netmail boards, then the areas the input lists. Free descriptions
 * pass through quotableText before quotedWithGroup puts them in quotes, since a quote inside one
 * would end the field early.
 */
#include "config/auto_export/areadef_list.h"

#include "common/text/field_text.h"
#include "common/text/string_printf.h"
#include "config/directory_setting.h"
#include "platform/paths.h"

namespace {

// Compared with cfg.bbsProgram, so it has to stay equal to the number the configuration stores.
constexpr uint16_t kProBoard = 6;

struct Writer {
    const ExportInput& in;
    AreadefStyle style;
    std::string text;

    void line(std::string body) {
        text += body;
        text += style == AreadefStyle::areasGld ? "\r\n" : "\n";
    }
    // A stored directory or base path as the style writes it.
    std::string path(std::string_view stored) const {
        // Areas.GLD gets the stored text untouched. For GoldED+ a relative path is joined to
        // systemDir, while an absolute or empty one stays as it is; the empty test has to come
        // first, because front() on an empty view is undefined.
        if (style == AreadefStyle::areasGld) return std::string(stored);
        const std::string p =
            stored.empty() || stored.front() == '/' ? std::string(stored) : joinPath(in.systemDir, stored);
        return p;
    }
    std::string directory(const char (&field)[48]) const { return path(directorySetting(fieldText(field))); }
    // Areas.GLD takes the raw field here, without directorySetting; the GoldED+ list goes through
    // directory() and so gets the full path.
    std::string directoryAsStored(const char (&field)[48]) const {
        return style == AreadefStyle::areasGld ? std::string(fieldText(field)) : directory(field);
    }
};

// "\"%s\"%*c": the quoted text and the character '0' right-aligned in 44 minus its length (left-aligned when
// negative, as printf does).
std::string quotedWithGroup(std::string_view quoted, char group) {
    // "Netmail Main" has 12 characters, so the width is 32: 31 blanks, then the group character.
    // Up to 43 characters the quoted text and group together fill 46 columns, which keeps the next
    // column aligned. A text of 50 gives width -6, the group character followed by 5 blanks.
    const int width = 44 - static_cast<int>(quoted.size());
    return stringPrintf("\"%s\"%*c", std::string(quoted).c_str(), width, group);
}

}  // namespace

std::string quotableText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
        // A double quote becomes a single one, so 3" disks turns into 3' disks and the length
        // stays the same.
        if (c == '"') c = '\'';
    }
    return out;
}

std::string areadefText(const ExportInput& in, AreadefStyle style) {
    const ConfigRecord& cfg = in.cfg;
    Writer w{in, style, {}};
    if (style == AreadefStyle::goldedPlus) {
        w.line("; AREADEF list for GoldED+, written by AutoExport: every change here is lost at the next run");
        if (!fieldText(cfg.messageBasePath).empty()) w.line("HUDSONPATH " + w.directory(cfg.messageBasePath));
    }
    const std::string_view sent = fieldText(cfg.sentNetmailPath);
    const std::string_view rcvd = fieldText(cfg.rcvdNetmailPath);
    if (!fieldText(cfg.netmailPath).empty())
        w.line("AREADEF NETMAIL              \"Netmail area\"          0 Net FIDO " +
               w.directoryAsStored(cfg.netmailPath) + " .    (Loc)");
    // Sent and received mail in one folder give a single SENT_RCVD line instead of two definitions
    // of the same directory. The comparison is on the stored text, so two spellings of one
    // directory count as different.
    const bool merged = !sent.empty() && sent == rcvd;
    if (!sent.empty()) {
        if (merged)
            w.line("AREADEF SENT_RCVD            \"Sent/Received netmail\" 0 Net FIDO " +
                   w.directoryAsStored(cfg.sentNetmailPath) + " . (R/O Loc)");
        else
            w.line("AREADEF SENT_NETMAIL         \"Sent netmail\"          0 Net FIDO " +
                   w.directoryAsStored(cfg.sentNetmailPath) + " . (R/O Loc)");
    }
    if (!rcvd.empty() && !merged)
        w.line("AREADEF RCVD_NETMAIL         \"Received netmail\"      0 Net FIDO " +
               w.directoryAsStored(cfg.rcvdNetmailPath) + " . (R/O Loc)");
    if (!fieldText(cfg.persMailPath).empty())
        w.line("AREADEF PERSONAL_MAIL        \"Personal mail\"         0 Local FIDO " +
               w.directoryAsStored(cfg.persMailPath) + " . (R/O Loc)");
    if (!fieldText(cfg.sentEchoPath).empty())
        w.line("AREADEF SENT_ECHOMAIL        \"Sent echomail\"         0 Local FIDO " +
               w.directoryAsStored(cfg.sentEchoPath) + " . (R/O Loc)");
    if (cfg.dupBoard != 0)
        w.line(stringPrintf("AREADEF DUP_MSGS             \"Duplicate messages\"    0 Local Hudson %u . (R/O Loc)",
                            cfg.dupBoard));
    if (cfg.badBoard != 0)
        w.line(stringPrintf("AREADEF BAD_MSGS             \"Bad messages\"          0 Local Hudson %u . (R/O Loc)",
                            cfg.badBoard));
    if (cfg.recoveryBoard != 0)
        w.line(stringPrintf("AREADEF RECOVERY_BOARD       \"Recovery board\"        0 Local Hudson %u . (R/O Loc)",
                            cfg.recoveryBoard));
    // k is an index into the configuration tables, not a board number: the same k selects the
    // comment, the AKA and the netmail board. Index 0 is the main address and has its own tag; the
    // others carry k in theirs, such as NETMAIL_AKA_3.
    for (int k : uniqueNetmailBoards(cfg)) {
        const std::string comment = quotableText(fieldText(cfg.netBoardComment[k]));
        const std::string aka = formatAddressFull(akaAddress(cfg, static_cast<unsigned>(k)));
        if (k == 0)
            w.line("AREADEF NETMAIL_MAIN         " + quotedWithGroup(comment.empty() ? "Netmail Main" : comment, '0') +
                   stringPrintf(" Net Hudson %u %s (Loc)", cfg.netmailBoard[k], aka.c_str()));
        else
            w.line(stringPrintf("AREADEF NETMAIL_AKA_%-8u ", static_cast<unsigned>(k)) +
                   quotedWithGroup(comment.empty() ? "Netmail AKA (use comment)" : comment, '0') +
                   stringPrintf(" Net Hudson %u %s (Loc)", cfg.netmailBoard[k], aka.c_str()));
    }
    for (size_t n = 0; n < in.areaCount(); ++n) {
        if (!in.listed(n)) continue;
        const AreaRecord& a = in.area(n);
        if (!hasJamBase(a) && a.board == 0) continue;  // pass-through
        const std::string head = stringPrintf("AREADEF %-20s ", a.areaName.c_str()) +
                                 quotedWithGroup(quotableText(a.comment.view()), lowestGroupLetter(a.groupMask, 'A'));
        const char* kind = isLocalArea(a) ? "Local" : "Echo";
        // The JAM base wins when an area has both a base and a board number. The test above
        // guarantees that the board is not 0 when this falls back to Hudson.
        const std::string base = hasJamBase(a) ? "JAM " + w.path(a.jamBase.view()) : stringPrintf("Hudson %u", a.board);
        const std::string aka = formatAddressFull(akaAddress(cfg, a.originAka));
        const char* readOnly = a.msgKinds == 3 && cfg.bbsProgram != kProBoard ? "R/O " : "";
        w.line(head + stringPrintf(" %s %s %s (%sLoc%s)", kind, base.c_str(), aka.c_str(), readOnly, ""));
    }
    return w.text;
}
