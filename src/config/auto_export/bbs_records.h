/*
 * Describes the on-disk bytes of several BBS message area formats as packed structs without
 * methods. Field order, width and padding are the format itself, so a field can't be moved,
 * widened or dropped without shifting what follows. The number in a reserved field's name is its
 * byte offset in the record. The assertions at the end check the sizes and selected offsets during
 * compilation.
 */
#pragma once
// The records of the BBS programs' message area files, as AutoExport writes them. Bytes no field names are zero.
#include <cstddef>
#include <cstdint>

#include "config/records/area_record.h"

#pragma pack(push, 1)
// A security level with its flag sets A-D, as the older formats store it.
struct LevelFlags {
    // There is room for required flags only; the notFlags of a SecurityEntry have no place in this
    // form.
    uint16_t level;
    uint8_t flags[4];
};

// MESSAGES.RA of RemoteAccess before 2.00: 200 records of 128 bytes.
struct RaOldRecord {
    // Text here is a length byte followed by a fixed-width field: name takes bytes 1-40, so type
    // starts at 41.
    uint8_t nameLength;
    char name[40];
    uint8_t type;
    uint8_t msgKinds;
    uint8_t attributes;
    // Both day counts are one byte, while BoardInfo holds 16 bits; values above 255 don't fit.
    uint8_t daysOld;
    uint8_t daysRcvd;
    uint16_t maxMsgs;
    LevelFlags read;
    LevelFlags write;
    LevelFlags sysop;
    uint8_t originLength;
    char origin[60];
    // Last byte of the record: the origin text fills 67-126 and this is 127.
    uint8_t aka;
};

// MESSAGES.RA of RemoteAccess 2.00 and later and of EleBBS: 224 bytes.
struct RaRecord {
    // The record carries its own area number, which RaOldRecord doesn't have.
    uint16_t areaNumber;
    uint8_t reserved2[2];
    uint8_t nameLength;
    char name[40];
    uint8_t type;
    uint8_t msgKinds;
    uint8_t attributes;
    uint8_t daysOld;
    uint8_t daysRcvd;
    uint16_t maxMsgs;
    // Three entries of 10 bytes, each with a level, flags and notFlags, fill bytes 52-81.
    SecurityEntry security[3];  // read, write, SysOp
    uint8_t originLength;
    char origin[60];
    uint8_t aka;
    uint8_t minAge;
    // The JAM base path is limited to 60 bytes, at 146-205.
    uint8_t jamBaseLength;
    char jamBase[60];
    uint16_t group;
    uint16_t altGroups[3];
    uint8_t attributes2;
    // Starts at the odd offset 215. Without packing, the compiler would align it to 216 and move
    // the bytes after it.
    uint16_t netReplyBoard;
    uint8_t reserved217[7];
};

// BOARDS.BBS of SuperBBS: 200 records of 70 bytes.
struct SuperBoardRecord {
    uint8_t nameLength;
    char name[30];
    // The QWK name has its own length byte and 12 characters, apart from the 30 of the board name.
    uint8_t qwkLength;
    char qwkName[12];
    uint8_t type;
    uint8_t msgKinds;
    uint8_t aliases;
    LevelFlags read;
    LevelFlags write;
    LevelFlags sysop;
    // One character, so a mask with several groups can't be stored whole.
    char group;
    uint8_t replyStatus;
    uint8_t minAge;
    uint8_t attributes;
    uint8_t aka;
};

// MSGCFG.DAT of QuickBBS: 200 records of 148 bytes.
struct QuickBoardRecord {
    uint8_t nameLength;
    char name[40];
    uint8_t type;
    uint8_t msgKinds;
    uint8_t combined;
    uint8_t aliases;
    uint8_t aka;
    uint8_t originLength;
    // Two bytes shorter than the origin field of the RA records, so the same origin line may be
    // cut earlier here.
    char origin[58];
    uint8_t deletes;
    uint16_t maxMsgs;
    // Received days come before age in days, the reverse of the RA order, and both are 16 bits
    // wide.
    uint16_t daysRcvd;
    uint16_t daysOld;
    LevelFlags read;
    LevelFlags write;
    // Template security sits between write and SysOp, so these four can't be filled as a plain
    // read, write, SysOp array.
    LevelFlags templateSecurity;
    LevelFlags sysop;
    uint8_t reserved136[2];
    uint8_t templateGroups;
    uint8_t reserved139[9];
};

// MESSAGES.PB of ProBoard: 500 bytes.
struct ProBoardRecord {
    uint16_t areaNumber;
    uint16_t hudsonBase;
    // Text fields in this record have no length byte before them.
    char name[81];
    // Message kinds precede the type here; the RA, SuperBBS and QuickBBS records have them the
    // other way round.
    uint8_t msgKinds;
    uint8_t type;
    uint8_t base;  // 0 Hudson, 3 JAM
    char jamBase[81];
    uint8_t aliases;
    uint16_t readLevel;
    // Flags are one 32-bit number instead of four bytes. Level, flags and notFlags take 2 + 4 + 4
    // = 10 bytes, which puts the write group at 180 and the SysOp group at 190.
    uint32_t readFlags;
    uint32_t readNotFlags;
    uint16_t writeLevel;
    uint32_t writeFlags;
    uint32_t writeNotFlags;
    uint16_t sysopLevel;
    uint32_t sysopFlags;
    uint32_t sysopNotFlags;
    char origin[62];
    uint16_t aka;
    uint16_t daysRcvd;
    uint16_t daysOld;
    uint16_t maxMsgs;
    uint8_t reserved270[36];
    uint16_t netReplyBoard;
    char tag[61];
    char qwkName[13];
    uint8_t groups[4];
    uint8_t allGroups;
    uint8_t minAge;
    uint8_t reserved388[112];
};

// MBOARDS.DAT of TAG: 505 bytes.
struct TagBoardRecord {
    uint8_t nameLength;
    char name[64];
    uint8_t kind;  // 1 folders and system boards, 2 areas, 3 netmail boards
    uint8_t base;  // 1 *.MSG directory, 2 Hudson board
    // One byte is enough for Hudson boards 1-200; a 16-bit board field follows at offset 461.
    uint8_t board;
    uint8_t pathLength;
    char path[64];
    uint8_t originLength;
    char origin[65];
    char group;
    char areaMark;
    // Levels are one byte here, so a 16-bit level such as the 32000 of system boards doesn't fit.
    uint8_t readLevel;
    uint8_t writeLevel;
    uint8_t reserved203[2];
    uint16_t maxMsgs;
    uint16_t daysOld;
    uint8_t reserved209[19];
    uint8_t aliases;
    uint8_t reserved229[22];
    uint8_t tagLength;
    char tag[31];
    uint8_t reserved283;
    uint8_t hasAka;
    // A zone above 255 fits only in akaZone16 further down.
    uint8_t akaZone;
    uint16_t akaNet, akaNode, akaPoint;
    uint8_t reserved292[169];
    uint16_t hudsonBoard;
    uint8_t reserved463;
    uint16_t akaZone16, akaNet2, akaNode2, akaPoint2;
    uint8_t reserved472[16];
    uint8_t msgKinds;
    uint8_t reserved489[4];
    uint8_t qwkLength;
    char qwkName[10];
    uint8_t reserved504;
};
#pragma pack(pop)

// Sizes matter as much as offsets: in a file of consecutive records, one extra byte would displace
// every record after the first.
static_assert(sizeof(RaOldRecord) == 128);
static_assert(offsetof(RaOldRecord, type) == 41 && offsetof(RaOldRecord, maxMsgs) == 46);
static_assert(sizeof(LevelFlags) == 6);
static_assert(offsetof(RaOldRecord, read) == 48 && offsetof(RaOldRecord, write) == 54);
static_assert(offsetof(RaOldRecord, sysop) == 60 && offsetof(RaOldRecord, originLength) == 66);
static_assert(offsetof(RaOldRecord, aka) == 127);
static_assert(sizeof(RaRecord) == 224);
static_assert(offsetof(RaRecord, nameLength) == 4 && offsetof(RaRecord, type) == 45);
// Together with originLength at 82, this also pins SecurityEntry, declared elsewhere, to (82 - 52)
// / 3 = 10 bytes.
static_assert(offsetof(RaRecord, maxMsgs) == 50 && offsetof(RaRecord, security) == 52);
static_assert(offsetof(RaRecord, originLength) == 82 && offsetof(RaRecord, aka) == 143);
static_assert(offsetof(RaRecord, jamBaseLength) == 145 && offsetof(RaRecord, group) == 206);
static_assert(offsetof(RaRecord, altGroups) == 208 && offsetof(RaRecord, attributes2) == 214);
static_assert(offsetof(RaRecord, netReplyBoard) == 215);
static_assert(sizeof(SuperBoardRecord) == 70);
static_assert(offsetof(SuperBoardRecord, qwkLength) == 31 && offsetof(SuperBoardRecord, type) == 44);
static_assert(offsetof(SuperBoardRecord, read) == 47 && offsetof(SuperBoardRecord, write) == 53);
static_assert(offsetof(SuperBoardRecord, sysop) == 59 && offsetof(SuperBoardRecord, group) == 65);
static_assert(offsetof(SuperBoardRecord, aka) == 69);
static_assert(sizeof(QuickBoardRecord) == 148);
static_assert(offsetof(QuickBoardRecord, type) == 41 && offsetof(QuickBoardRecord, aka) == 45);
static_assert(offsetof(QuickBoardRecord, origin) == 47 && offsetof(QuickBoardRecord, deletes) == 105);
static_assert(offsetof(QuickBoardRecord, maxMsgs) == 106 && offsetof(QuickBoardRecord, read) == 112);
static_assert(offsetof(QuickBoardRecord, templateSecurity) == 124 && offsetof(QuickBoardRecord, sysop) == 130);
static_assert(offsetof(QuickBoardRecord, templateGroups) == 138);
static_assert(sizeof(ProBoardRecord) == 500);
static_assert(offsetof(ProBoardRecord, name) == 4 && offsetof(ProBoardRecord, msgKinds) == 85);
static_assert(offsetof(ProBoardRecord, jamBase) == 88 && offsetof(ProBoardRecord, aliases) == 169);
static_assert(offsetof(ProBoardRecord, readLevel) == 170 && offsetof(ProBoardRecord, writeLevel) == 180);
static_assert(offsetof(ProBoardRecord, sysopLevel) == 190 && offsetof(ProBoardRecord, origin) == 200);
static_assert(offsetof(ProBoardRecord, aka) == 262 && offsetof(ProBoardRecord, maxMsgs) == 268);
// Checks the 36 reserved bytes before it: 270 + 36 = 306.
static_assert(offsetof(ProBoardRecord, netReplyBoard) == 306 && offsetof(ProBoardRecord, tag) == 308);
static_assert(offsetof(ProBoardRecord, qwkName) == 369 && offsetof(ProBoardRecord, groups) == 382);
static_assert(offsetof(ProBoardRecord, allGroups) == 386 && offsetof(ProBoardRecord, minAge) == 387);
static_assert(sizeof(TagBoardRecord) == 505);
static_assert(offsetof(TagBoardRecord, kind) == 65 && offsetof(TagBoardRecord, pathLength) == 68);
static_assert(offsetof(TagBoardRecord, originLength) == 133 && offsetof(TagBoardRecord, group) == 199);
static_assert(offsetof(TagBoardRecord, readLevel) == 201 && offsetof(TagBoardRecord, maxMsgs) == 205);
static_assert(offsetof(TagBoardRecord, aliases) == 228 && offsetof(TagBoardRecord, tagLength) == 251);
static_assert(offsetof(TagBoardRecord, hasAka) == 284 && offsetof(TagBoardRecord, akaNet) == 286);
// Guards the longest reserved run: 292 + 169 = 461.
static_assert(offsetof(TagBoardRecord, hudsonBoard) == 461 && offsetof(TagBoardRecord, akaZone16) == 464);
static_assert(offsetof(TagBoardRecord, msgKinds) == 488 && offsetof(TagBoardRecord, qwkLength) == 493);
