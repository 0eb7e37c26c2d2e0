/*
 * Builds the image of a mailer's folder file in memory and returns its bytes; nothing is written
 * to disk here. folderFileBytes first collects Folder values that can serve both formats: the mail
 * directories, the system boards, the netmail boards, then the message areas in the caller's
 * order. After that, append turns them one by one into packed records, so the position in the
 * vector is the position in the file.
 */
#include "config/auto_export/folder_file.h"

#include <algorithm>

#include "common/text/field_text.h"
#include "common/text/string_printf.h"
#include "config/config_options.h"

namespace {

// Complete behaviour words for the entries that are not areas; areas get theirs put together bit
// by bit in folderFileBytes.
constexpr uint32_t kNetmailFolder = 0x48000024;
constexpr uint32_t kLocalFolder = 0x40000024;
constexpr uint32_t kSystemBoard = 0x50000024;
constexpr uint32_t kNetmailBoard = 0x18000014;

// The numbers go unchanged into ImFolderRecord::baseType, so they must not be renumbered;
// FolderFdRecord has no such field.
enum class BaseType : uint8_t { msgDirectory = 0, hudson = 1, jam = 4 };

// One record of either format, before it is laid out.
struct Folder {
    std::string path;
    std::string title;
    std::string tag;  // IMFOLDER.CFG only
    BaseType base = BaseType::msgDirectory;
    uint8_t originAka = 0;
    // Kept apart from imUseAka because areas are limited differently: index 15 becomes 0 here but
    // stays 15 there.
    uint8_t fdUseAka = 0;
    uint8_t imUseAka = 0;
    uint32_t behaviour = 0;
    uint16_t board = 0;
};

void append(std::string& image, FolderFormat format, const Folder& f) {
    if (format == FolderFormat::frontDoor) {
        // Starting from zeros clears whatever is not assigned, and a width one below the field
        // size leaves a closing NUL: a path of 70 characters is stored as its first 64.
        FolderFdRecord r{};
        putField(r.path, sizeof r.path - 1, f.path);
        putField(r.title, sizeof r.title - 1, f.title);
        r.originAka = f.originAka;
        r.behaviour = f.behaviour;
        r.allOnes = 0xFFFFFFFF;
        r.lowMask = 0x000003FF;
        r.useAka = f.fdUseAka;
        r.board = f.board;
        appendRecord(image, r);
        return;
    }
    ImFolderRecord r{};
    putField(r.path, sizeof r.path - 1, f.path);
    r.baseType = static_cast<uint8_t>(f.base);
    putField(r.tag, sizeof r.tag - 1, f.tag);
    r.originAka = f.originAka;
    putField(r.title, sizeof r.title - 1, f.title);
    r.useAka = f.imUseAka;
    r.board = f.board;
    r.behaviour = f.behaviour;
    r.allOnes = 0xFFFFFFFF;
    r.lowMask = 0x000003FF;
    appendRecord(image, r);
}

Folder directoryFolder(std::string_view path, std::string_view title, uint32_t behaviour) {
    Folder f;
    f.path = std::string(path);
    f.title = f.tag = std::string(title);
    f.behaviour = behaviour;
    return f;
}

Folder systemBoard(uint16_t board, std::string_view title) {
    Folder f;
    f.title = f.tag = std::string(title);
    f.base = BaseType::hudson;
    f.behaviour = kSystemBoard;
    f.board = board;
    return f;
}

}  // namespace

std::string folderFileBytes(const ExportInput& in, FolderFormat format, const std::vector<size_t>& order) {
    const ConfigRecord& cfg = in.cfg;
    std::vector<Folder> folders;
    const std::string_view sent = fieldText(cfg.sentNetmailPath);
    const std::string_view rcvd = fieldText(cfg.rcvdNetmailPath);
    // The texts are compared exactly; one directory set for both purposes gives a single entry
    // instead of two.
    const bool merged = !sent.empty() && sent == rcvd;
    if (!sent.empty())
        folders.push_back(directoryFolder(sent, merged ? "Sent/Received netmail" : "Sent netmail", kNetmailFolder));
    if (!rcvd.empty() && !merged) folders.push_back(directoryFolder(rcvd, "Received netmail", kNetmailFolder));
    if (const std::string_view p = fieldText(cfg.persMailPath); !p.empty())
        folders.push_back(directoryFolder(p, "Personal mail", kLocalFolder));
    if (const std::string_view p = fieldText(cfg.sentEchoPath); !p.empty())
        folders.push_back(directoryFolder(p, "Sent echomail", kLocalFolder));
    if (cfg.dupBoard != 0) folders.push_back(systemBoard(cfg.dupBoard, "Duplicate messages"));
    if (cfg.badBoard != 0) folders.push_back(systemBoard(cfg.badBoard, "Bad messages"));
    if (cfg.recoveryBoard != 0) folders.push_back(systemBoard(cfg.recoveryBoard, "Recovery board"));
    for (int k : uniqueNetmailBoards(cfg)) {
        Folder f;
        const std::string name = k == 0 ? std::string("NETMAIL MAIN") : stringPrintf("NETMAIL AKA %d", k);
        const std::string_view comment = fieldText(cfg.netBoardComment[k]);
        f.title = comment.empty() ? name : std::string(comment.substr(0, 40));
        f.tag = name;
        f.base = BaseType::hudson;
        // AKA 25 is stored as 19 here, while both use-AKA fields keep 25.
        f.originAka = static_cast<uint8_t>(std::min(k, 19));
        f.fdUseAka = f.imUseAka = static_cast<uint8_t>(k);
        // With kBbsEchoInfo set the word becomes 0x18000016.
        f.behaviour = kNetmailBoard | ((cfg.netBoardAttr[k] & kBbsEchoInfo) ? 0x02 : 0);
        f.board = cfg.netmailBoard[k];
        folders.push_back(std::move(f));
    }
    // The indices must be below areaCount(), since listed() and area() do not check them.
    for (size_t n : order) {
        if (!in.listed(n)) continue;
        const AreaRecord& a = in.area(n);
        const bool jam = hasJamBase(a);
        if (!jam && !isHudsonArea(a)) continue;
        Folder f;
        const bool byComment = (cfg.genOptions & kGenFolderUseComment) != 0 && !a.comment.empty();
        f.title = std::string((byComment ? a.comment.view() : a.areaName.view()).substr(0, 40));
        f.tag = std::string(a.areaName.view());
        f.path = jam ? std::string(a.jamBase.view()) : std::string();
        f.base = jam ? BaseType::jam : BaseType::hudson;
        // A JAM area gets board 0 even if its record holds a board number.
        f.board = jam ? 0 : a.board;
        // An index beyond a field's limit falls back to 0, the main address: origin AKA 15 gives
        // 15, 0 and 15 in the three fields.
        f.originAka = a.originAka <= 19 ? static_cast<uint8_t>(a.originAka) : 0;
        f.fdUseAka = a.originAka <= 10 ? static_cast<uint8_t>(a.originAka) : 0;
        f.imUseAka = a.originAka <= 20 ? static_cast<uint8_t>(a.originAka) : 0;
        // IMFOLDER.CFG marks JAM through baseType, so the JAM bit is for FOLDER.FD alone. A local
        // JAM area with msgKinds 1 and no echo info gets 0x41000010 there and 0x40000010 in
        // IMFOLDER.CFG.
        uint32_t bits = jam ? (format == FolderFormat::frontDoor ? 0x01000000u : 0u) : 0x10000000u;
        if (a.msgKinds == 1) bits |= 0x00000010;
        if (a.bbsAttr & kBbsEchoInfo) bits |= 0x00000002;
        bits |= isLocalArea(a) ? 0x40000000u : 0x80000004u;
        f.behaviour = bits;
        folders.push_back(std::move(f));
    }
    std::string image;
    // There is no header or count: 10 folders make 1220 bytes of FOLDER.FD or 1860 of
    // IMFOLDER.CFG, and no folders give an empty string.
    for (const Folder& f : folders) append(image, format, f);
    return image;
}
