/*
 * Writes the area file of the BBS program chosen in the configuration. writeBbsAreaFiles picks one
 * writer; most writers go through the boards by number, turn each BoardInfo into that program's
 * fixed record, and collect the records in a string that is written in one go. Unused boards still
 * get a record, because position stands for the board number. TAG differs: its list is built
 * straight from the configuration and the areas, in folder order. Records start zeroed, so
 * whatever a converter does not set is 0.
 */
#include "config/auto_export/bbs_area_files.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/text/field_text.h"
#include "common/text/string_printf.h"
#include "config/auto_export/bbs_boards.h"
#include "config/auto_export/bbs_records.h"
#include "config/config_options.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"

namespace {

// These numbers are the ones stored in cfg.bbsProgram, so they must not be renumbered.
enum BbsProgram : uint16_t {
    remoteAccessOld = 0,
    superBbs = 1,
    quickBbs = 2,
    tagBbs = 3,
    remoteAccess200 = 4,
    remoteAccess250 = 5,
    proBoard = 6,
    eleBbs = 7,
};

constexpr uint8_t kTypeLocal = 0, kTypeNetmail = 1, kTypeEchomail = 2;
constexpr size_t kConfigBbsAkaOffset = 1090;

bool isLocal(const BoardInfo& b) { return (b.areaOptions & kAreaLocal) != 0; }

// A length-prefixed text: the length byte, then the text cut to the field.
template <size_t N>
void putCounted(uint8_t& length, char (&field)[N], std::string_view text) {
    // The length byte takes what putField returns, the length after cutting, not the length of the
    // text. It fits only as long as the field has no more than 255 characters.
    length = static_cast<uint8_t>(putField(field, N, text));
}
template <size_t N>
void putZeroEnded(char (&field)[N], std::string_view text) {
    // One byte less than the field is offered, so the last byte keeps the 0 from the zeroed record
    // and even a cut text stays terminated. Call it only on a record that was initialised with {}.
    putField(field, N - 1, text);
}

LevelFlags levelFlags(const SecurityEntry& e) {
    LevelFlags out{};
    // Only the level and the four flag bytes are carried over; the notFlags of the entry have no
    // place in LevelFlags. raNew and proBoardRecord, whose formats hold them, do not use this
    // helper.
    out.level = e.level;
    std::memcpy(out.flags, e.flags, 4);
    return out;
}

// Keeps the low eight bits and does not clamp: 300 (0x12C) gives 44 (0x2C).
uint8_t lowByte(unsigned value) { return static_cast<uint8_t>(value & 0xFF); }

// Type of the older formats: local (also system boards), netmail, or echomail for an area that is not Local.
uint8_t plainType(const BoardInfo& b, uint8_t echomail) {
    // The code for echomail comes from the caller because the formats disagree: the RemoteAccess
    // records use 2, SuperBBS and QuickBBS use 3. Netmail and local have the same codes in all of
    // them.
    if (b.kind == BoardKind::netmail) return kTypeNetmail;
    if (b.kind == BoardKind::area && !isLocal(b)) return echomail;
    return kTypeLocal;
}

uint8_t akaBelow(const BoardInfo& b, unsigned limit) {
    // The limit applies only to areas. With limit 10 an area with origin AKA 9 keeps it and one
    // with AKA 10 falls back to 0, the main address; a netmail board keeps its own index
    // unchecked. System boards get 0.
    if (b.kind == BoardKind::netmail) return static_cast<uint8_t>(b.aka);
    if (b.kind == BoardKind::area && b.originAka < limit) return static_cast<uint8_t>(b.originAka);
    return 0;
}

// Bits of each flag byte reversed, flag set A in the most significant byte.
uint32_t proBoardFlags(const uint8_t (&flags)[4]) {
    uint32_t out = 0;
    for (int j = 0; j < 4; ++j) {
        uint8_t reversed = 0;
        // Bit 0 moves to bit 7, bit 1 to bit 6 and so on; the byte is then shifted by 24, 16, 8 or
        // 0. Flags {0x01, 0, 0, 0x80} give 0x80 in the top byte and 0x01 in the lowest, together
        // 0x80000001.
        for (int bit = 0; bit < 8; ++bit)
            if (flags[j] & (1u << bit)) reversed = static_cast<uint8_t>(reversed | (0x80u >> bit));
        out |= static_cast<uint32_t>(reversed) << (8 * (3 - j));
    }
    return out;
}

RaOldRecord raOld(const ExportInput& in, const BoardInfo& b) {
    RaOldRecord r{};
    // An unused board returns the zeroed record instead of being skipped, so the boards behind it
    // keep their place.
    if (b.kind == BoardKind::empty) return r;
    putCounted(r.nameLength, r.name, bbsName(in, b));
    r.type = plainType(b, kTypeEchomail);
    r.msgKinds = b.msgKinds;
    // Bit 0x80 marks a JAM area in the newer format, as raNew sets it; here it is cleared, since
    // this record has no base path to go with it.
    r.attributes = static_cast<uint8_t>(b.attributes & ~0x80);
    r.daysOld = lowByte(b.daysOld);
    r.daysRcvd = lowByte(b.daysRcvd);
    r.maxMsgs = b.maxMsgs;
    r.read = levelFlags(b.read);
    r.write = levelFlags(b.write);
    r.sysop = levelFlags(b.sysop);
    putCounted(r.originLength, r.origin, b.origin);
    r.aka = akaBelow(b, 10);
    return r;
}

RaRecord raNew(const ExportInput& in, const BoardInfo& b, uint16_t number) {
    RaRecord r{};
    const uint16_t program = in.cfg.bbsProgram;
    // Set before the return for unused boards, so those carry their number too. RemoteAccess 2.00
    // gets 0 in this field for all records.
    r.areaNumber = program == remoteAccess200 ? 0 : number;
    if (b.kind == BoardKind::empty) return r;
    putCounted(r.nameLength, r.name, bbsName(in, b));
    // Area types 1 and 2 are written as 3 and 4, whether the area is local or not. Other types,
    // and boards that are not areas, take the plain code.
    r.type = b.kind == BoardKind::area && (b.areaType == 1 || b.areaType == 2) ? static_cast<uint8_t>(b.areaType + 2)
                                                                               : plainType(b, kTypeEchomail);
    r.msgKinds = b.msgKinds;
    // The JAM bit follows the base path alone: it is set when there is one and cleared when there
    // is none, whatever the stored attributes say. The two must agree, as jamBase below is filled
    // from the same string.
    r.attributes = static_cast<uint8_t>(b.jamBase.empty() ? b.attributes & ~0x80 : b.attributes | 0x80);
    r.daysOld = lowByte(b.daysOld);
    r.daysRcvd = lowByte(b.daysRcvd);
    r.maxMsgs = b.maxMsgs;
    r.security[0] = b.read;
    r.security[1] = b.write;
    r.security[2] = b.sysop;
    putCounted(r.originLength, r.origin, b.origin);
    // For EleBBS an area keeps the low byte of its origin AKA without the limit of 10; the other
    // programs get 0 from AKA 10 on.
    r.aka = program == eleBbs && b.kind == BoardKind::area ? lowByte(b.originAka) : akaBelow(b, 10);
    r.minAge = lowByte(b.minAge);
    putCounted(r.jamBaseLength, r.jamBase, b.jamBase);
    r.group = b.group;
    std::memcpy(r.altGroups, b.altGroups, sizeof r.altGroups);
    r.attributes2 = b.attributes2;
    r.netReplyBoard = b.netReplyBoard;
    return r;
}

SuperBoardRecord superBoard(const ExportInput& in, const BoardInfo& b) {
    SuperBoardRecord r{};
    if (b.kind == BoardKind::empty) return r;
    const std::string name =
        b.kind == BoardKind::system && b.system == SystemBoard::duplicates ? "Duplicate msgs" : bbsName(in, b);
    putCounted(r.nameLength, r.name, name);
    std::string qwk = b.qwkName;
    if (b.kind == BoardKind::system)
        qwk = b.system == SystemBoard::duplicates ? "Duplicates"
              : b.system == SystemBoard::bad      ? "Bad messages"
                                                  : "Recovery";
    putCounted(r.qwkLength, r.qwkName, qwk);
    r.type = plainType(b, 3);
    r.msgKinds = b.msgKinds;
    // Forced handles are tested first, so they win when both bits are set. The codes differ for
    // each program: forced and allowed are 1 and 3 here, 2 and 1 for QuickBBS, 3 and 1 for
    // ProBoard, 1 and 2 for TAG.
    r.aliases = (b.attributes & kBbsForceHandles) ? 1 : (b.attributes & kBbsAliasesAllowed) ? 3 : 0;
    r.read = levelFlags(b.read);
    r.write = levelFlags(b.write);
    r.sysop = levelFlags(b.sysop);
    if (b.kind == BoardKind::area) r.group = lowestGroupLetter(b.groupMask, '@');
    r.replyStatus = b.replyStatus;
    r.minAge = lowByte(b.minAge);
    // The combined and delete bits are moved to this format's places, 0x01 and 0x04, and the low
    // byte of attributesEx is merged in. Being an OR, it can add bits but not clear those two.
    r.attributes = static_cast<uint8_t>(((b.attributes & kBbsCombined) ? 0x01 : 0) |
                                        ((b.attributes & kBbsDeletes) ? 0x04 : 0) | lowByte(b.attributesEx));
    r.aka = akaBelow(b, 10);
    return r;
}

QuickBoardRecord quickBoard(const ExportInput& in, const BoardInfo& b) {
    QuickBoardRecord r{};
    if (b.kind == BoardKind::empty) return r;
    const std::string name =
        b.kind == BoardKind::system && b.system == SystemBoard::duplicates ? "Duplicate msgs" : bbsName(in, b);
    putCounted(r.nameLength, r.name, name);
    r.type = plainType(b, 3);
    r.msgKinds = b.msgKinds;
    r.combined = (b.attributes & kBbsCombined) ? 1 : 0;
    r.aliases = (b.attributes & kBbsForceHandles) ? 2 : (b.attributes & kBbsAliasesAllowed) ? 1 : 0;
    // QuickBBS takes one AKA more than the others: with limit 11 an area may use index 10.
    r.aka = akaBelow(b, 11);
    putCounted(r.originLength, r.origin, b.origin);
    r.deletes = (b.attributes & kBbsDeletes) ? 1 : 0;
    r.maxMsgs = b.maxMsgs;
    r.daysRcvd = b.daysRcvd;
    r.daysOld = b.daysOld;
    r.read = levelFlags(b.read);
    r.write = levelFlags(b.write);
    r.templateSecurity.level = b.templateLevel;
    std::memcpy(r.templateSecurity.flags, b.templateFlags, 4);
    r.sysop = levelFlags(b.sysop);
    r.templateGroups = b.templateGroups;
    return r;
}

ProBoardRecord proBoardRecord(const ExportInput& in, const BoardInfo& b, uint16_t number, uint16_t hudsonBase) {
    ProBoardRecord r{};
    // Number and Hudson base are filled in before the return for unused boards, so a gap in the
    // numbering still has a record that names its board.
    r.areaNumber = number;
    r.hudsonBase = hudsonBase;
    if (b.kind == BoardKind::empty) return r;
    putZeroEnded(r.name, bbsName(in, b));
    // Values above 3 are written as 0 instead of being passed on.
    r.msgKinds = b.msgKinds > 3 ? 0 : b.msgKinds;
    r.type = plainType(b, (b.areaOptions & kAreaPrivate) ? 3 : kTypeEchomail);
    r.base = b.jamBase.empty() ? 0 : 3;
    putZeroEnded(r.jamBase, b.jamBase);
    // Unlike the other formats, forced handles count only when aliases are allowed as well; with
    // the force bit alone the result is 0.
    r.aliases = !(b.attributes & kBbsAliasesAllowed) ? 0 : (b.attributes & kBbsForceHandles) ? 3 : 1;
    r.readLevel = b.read.level;
    r.readFlags = proBoardFlags(b.read.flags);
    r.readNotFlags = proBoardFlags(b.read.notFlags);
    r.writeLevel = b.write.level;
    r.writeFlags = proBoardFlags(b.write.flags);
    r.writeNotFlags = proBoardFlags(b.write.notFlags);
    r.sysopLevel = b.sysop.level;
    r.sysopFlags = proBoardFlags(b.sysop.flags);
    r.sysopNotFlags = proBoardFlags(b.sysop.notFlags);
    putZeroEnded(r.origin, b.origin);
    // The field has 16 bits, so the AKA index is stored without the limit that akaBelow sets for
    // the older formats.
    r.aka = b.kind == BoardKind::netmail ? static_cast<uint16_t>(b.aka) : b.kind == BoardKind::area ? b.originAka : 0;
    r.daysRcvd = b.daysRcvd;
    r.daysOld = b.daysOld;
    r.maxMsgs = b.maxMsgs;
    r.netReplyBoard = b.netReplyBoard;
    putZeroEnded(r.tag, b.tag);
    putZeroEnded(r.qwkName, b.qwkName);
    // The area's main group takes the first place and the three alternative groups follow, each
    // cut to its low byte.
    r.groups[0] = lowByte(b.group);
    for (int g = 0; g < 3; ++g) r.groups[g + 1] = lowByte(b.altGroups[g]);
    r.allGroups = b.attributes2 & 0x01;
    r.minAge = lowByte(b.minAge);
    return r;
}

std::string path(const ExportInput& in, std::string_view name) { return outputPath(in, in.cfg.aeBbsAreaPath, name); }

void writeOldRa(const ExportInput& in) {
    std::string image;
    // Boards run from 1 without gaps, so record n - 1 of the file, counted from 0, belongs to
    // board n.
    for (unsigned n = 1; n <= kHudsonBoards; ++n) appendRecord(image, raOld(in, boardAt(in, n, JamAreas::left)));
    (void)writeOutput(in, path(in, "messages.ra"), image, "Can't open MESSAGES.RA for output");
}

void writeNewRa(const ExportInput& in) {
    const bool withIndex = in.cfg.bbsProgram == remoteAccess250 || in.cfg.bbsProgram == eleBbs;
    const unsigned highest = highestBoardNumber(in);
    std::string image, index;
    uint16_t number = 0;
    // Image and index grow together, one entry for each record. With boards 1 and 3 in use, board
    // 2 empty and one JAM area appended, the index holds 1, 0, 3, 4: an empty board gets 0, but
    // still uses up its number.
    auto add = [&](const BoardInfo& b, bool appended) {
        ++number;
        appendRecord(image, raNew(in, b, number));
        const uint16_t entry = appended || b.kind != BoardKind::empty ? number : 0;
        appendRecord(index, entry);
    };
    for (unsigned n = 1; n <= highest; ++n) add(boardAt(in, n, JamAreas::listed), false);
    for (const BoardInfo& b : appendedJamAreas(in)) add(b, true);
    // The index goes first so that its failure can still change what is written to the area file.
    // For RemoteAccess 2.00 withIndex is false, the index is not written and the image stays as
    // built.
    if (withIndex && !writeOutput(in, path(in, "messages.rdx"), index, "Can't open MESSAGES.RDX for output"))
        image.clear();  // an area file without its index is left empty
    (void)writeOutput(in, path(in, "messages.ra"), image, "Can't open MESSAGES.RA for output");
}

// The BBS's own file, read whole; none when it is missing, unreadable or larger than such a file ever is.
std::optional<std::string> readConfigBbs(const std::string& file) {
    constexpr int64_t kLargest = 1 << 20;
    File f;
    if (!f.open(file, kOpenRead)) return std::nullopt;
    const int64_t size = openFileSize(f);
    // A negative size is a failed query and has to be caught here: cast to size_t it would ask for
    // a huge string below.
    if (size < 0 || size > kLargest) return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!f.readFully(bytes.data(), bytes.size())) return std::nullopt;
    return bytes;
}

// The 200 AKA bytes of the boards into the BBS's own CONFIG.BBS, which must be there already.
void updateConfigBbs(const ExportInput& in, const std::string& akas) {
    const std::string file = path(in, "config.bbs");
    std::optional<std::string> read = readConfigBbs(file);
    // The file must reach at least to the AKA table at 1090; a shorter one is reported and left
    // alone, not padded up to there.
    if (!read || read->size() < kConfigBbsAkaOffset) {
        in.problem("Could not update CONFIG.BBS (" + file + ")");
        return;
    }
    std::string& bytes = *read;
    // A file that ends inside the table is extended with zeros first: with 200 AKA bytes, one of
    // 1200 bytes grows to 1290. The replacement then has the same length as what it covers, so the
    // bytes before and behind the table do not move.
    if (bytes.size() < kConfigBbsAkaOffset + akas.size()) bytes.resize(kConfigBbsAkaOffset + akas.size(), '\0');
    bytes.replace(kConfigBbsAkaOffset, akas.size(), akas);
    (void)writeOutput(in, file, bytes, "Could not update CONFIG.BBS");
}

void writeSuperBbs(const ExportInput& in) {
    std::string image, akas;
    for (unsigned n = 1; n <= kHudsonBoards; ++n) {
        const SuperBoardRecord r = superBoard(in, boardAt(in, n, JamAreas::left));
        appendRecord(image, r);
        // The AKA is taken from the finished record, so BOARDS.BBS and the table in CONFIG.BBS
        // hold the same value for a board.
        akas += static_cast<char>(r.aka);
    }
    // CONFIG.BBS is changed only after BOARDS.BBS was written, so a failure there does not leave
    // new AKAs beside the old boards.
    if (writeOutput(in, path(in, "boards.bbs"), image, "Can't open BOARDS.BBS for output")) updateConfigBbs(in, akas);
}

void writeQuickBbs(const ExportInput& in) {
    std::string image;
    for (unsigned n = 1; n <= kHudsonBoards; ++n) appendRecord(image, quickBoard(in, boardAt(in, n, JamAreas::left)));
    (void)writeOutput(in, path(in, "msgcfg.dat"), image, "Can't open MSGCFG.DAT for output");
}

void writeProBoard(const ExportInput& in) {
    const unsigned highest = highestBoardNumber(in);
    std::string image;
    for (unsigned n = 1; n <= highest; ++n) {
        const BoardInfo b = boardAt(in, n, JamAreas::listed);
        const bool hudsonArea = b.kind == BoardKind::area && b.jamBase.empty();
        // A Hudson area gets 0 as Hudson base, while JAM areas, netmail, system and unused boards
        // in the numbered range get their own number.
        appendRecord(image, proBoardRecord(in, b, static_cast<uint16_t>(n), hudsonArea ? 0 : static_cast<uint16_t>(n)));
    }
    // JAM areas without a board number follow on: with 200 as the highest board the first one
    // becomes 201. The increment comes before the call, so highest itself is not used twice.
    uint16_t number = static_cast<uint16_t>(highest);
    for (const BoardInfo& b : appendedJamAreas(in)) appendRecord(image, proBoardRecord(in, b, ++number, 0));
    (void)writeOutput(in, path(in, "messages.pb"), image, "Can't open MESSAGES.PB for output");
}

// Entry for a mail folder: base 1 and a directory, with no board number. tagBoard makes the
// entries in the Hudson base, with base 2 and a board. Both set group '@', which writeTag replaces
// only for areas.
TagBoardRecord tagFolder(std::string_view name, std::string_view directory) {
    TagBoardRecord r{};
    putCounted(r.nameLength, r.name, name);
    r.kind = 1;
    r.base = 1;
    putCounted(r.pathLength, r.path, directory);
    r.group = '@';
    return r;
}

TagBoardRecord tagBoard(std::string_view name, uint8_t kind, uint16_t board, std::string_view directory) {
    TagBoardRecord r{};
    putCounted(r.nameLength, r.name, name);
    r.kind = kind;
    r.base = 2;
    r.board = lowByte(board);
    putCounted(r.pathLength, r.path, directory);
    r.group = '@';
    return r;
}

void writeTag(const ExportInput& in, const std::vector<size_t>& order) {
    const ConfigRecord& cfg = in.cfg;
    std::string image;
    const std::string_view sent = fieldText(cfg.sentNetmailPath);
    const std::string_view rcvd = fieldText(cfg.rcvdNetmailPath);
    // As in the AREADEF list, one folder used for both sent and received mail gets a single entry;
    // the received entry below is then left out.
    const bool merged = !sent.empty() && sent == rcvd;
    if (const std::string_view p = fieldText(cfg.persMailPath); !p.empty())
        appendRecord(image, tagFolder("Personal mail", p));
    if (!sent.empty()) appendRecord(image, tagFolder(merged ? "Sent/Received netmail" : "Sent netmail", sent));
    if (!rcvd.empty() && !merged) appendRecord(image, tagFolder("Received netmail", rcvd));
    if (const std::string_view p = fieldText(cfg.sentEchoPath); !p.empty())
        appendRecord(image, tagFolder("Sent echomail", p));
    const std::pair<uint16_t, const char*> systems[] = {
        {cfg.dupBoard, "Duplicate messages"}, {cfg.badBoard, "Bad messages"}, {cfg.recoveryBoard, "Recovery board"}};
    for (const auto& [board, name] : systems)
        if (board != 0) appendRecord(image, tagBoard(name, 1, board, sent));
    const std::string_view base = fieldText(cfg.messageBasePath);
    for (int k : uniqueNetmailBoards(cfg)) {
        const std::string_view comment = fieldText(cfg.netBoardComment[k]);
        const std::string name = !comment.empty() ? std::string(comment)
                                 : k == 0         ? std::string("NETMAIL MAIN")
                                                  : stringPrintf("NETMAIL AKA %d", k);
        appendRecord(image, tagBoard(name, 3, cfg.netmailBoard[k], base));
    }
    // The areas come in the order worked out by the caller, not by board number. Those that are
    // not listed, not meant for the BBS or not in the Hudson base are passed over without a
    // record, so a record's position says nothing about its board.
    for (size_t n : order) {
        const AreaRecord& a = in.area(n);
        if (!in.listed(n) || !(a.options & kAreaBbsExport) || !isHudsonArea(a)) continue;
        // The description serves as name only when the option is set and there is one; otherwise
        // the tag does, so the name is not left blank for lack of a comment.
        const bool byComment = (cfg.genOptions & kGenFolderUseComment) && !a.comment.empty();
        TagBoardRecord r = tagBoard(byComment ? a.comment.view() : a.areaName.view(), 2, a.board, base);
        putCounted(r.originLength, r.origin, a.originLine.view());
        r.group = highestGroupLetter(a.groupMask, 'A');
        r.areaMark = 'A';
        r.readLevel = lowByte(a.readSec.level);
        r.writeLevel = lowByte(a.writeSec.level);
        r.maxMsgs = a.maxMsgs;
        r.daysOld = a.daysOld;
        r.aliases = (a.bbsAttr & kBbsForceHandles) ? 1 : (a.bbsAttr & kBbsAliasesAllowed) ? 2 : 0;
        putCounted(r.tagLength, r.tag, a.areaName.view());
        // Origin AKA 0 is the main address and is not spelled out: hasAka and the address fields
        // then keep the 0 of the new record.
        if (a.originAka != 0) {
            const FtnAddress aka = akaAddress(cfg, a.originAka);
            r.hasAka = 1;
            r.akaZone = lowByte(aka.zone);
            r.akaNet = r.akaNet2 = aka.net;
            r.akaNode = r.akaNode2 = aka.node;
            r.akaPoint = r.akaPoint2 = aka.point;
            // The low byte of the zone is widened with its sign. Zone 2 stays 2, but zone 200
            // (0xC8) is read as -56 and stored as 0xFFC8; from 128 on this field therefore differs
            // from akaZone.
            r.akaZone16 = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(lowByte(aka.zone))));
        }
        r.hudsonBoard = a.board;
        r.msgKinds = a.msgKinds;
        putCounted(r.qwkLength, r.qwkName, a.qwkName.view());
        appendRecord(image, r);
    }
    (void)writeOutput(in, path(in, "mboards.dat"), image, "Can't open MBOARDS.DAT for output");
}

}  // namespace

// folderOrder is used only for TAG, and the caller has to fill it in that case: with an empty
// order the area loop writes nothing. Problems are reported through in, as there is no return
// value.
void writeBbsAreaFiles(const ExportInput& in, const std::vector<size_t>& folderOrder) {
    switch (in.cfg.bbsProgram) {
        case remoteAccessOld: writeOldRa(in); break;
        case superBbs: writeSuperBbs(in); break;
        case quickBbs: writeQuickBbs(in); break;
        case tagBbs: writeTag(in, folderOrder); break;
        case remoteAccess200:
        case remoteAccess250:
        case eleBbs: writeNewRa(in); break;
        case proBoard: writeProBoard(in); break;
        // A program number outside the table writes no file and leaves a message, so a new program
        // needs both an enum value and a case here.
        default: in.problem(stringPrintf("BBS program %u has no area file", in.cfg.bbsProgram)); break;
    }
}
