/*
 * Describes the record files as data: which bytes of a record the settings cover, and which bytes
 * or bits have no setting. A layout holds a file name, a record size, parts made from the field
 * tables, and a list of unnamed ranges. A part may repeat, with an offset, a count and a stride.
 * Ranges inside a repeating part count from the start of its entry, those of the layout from the
 * start of the record. recordLayouts builds the set once, and namedBitsOf tells which bits a
 * single field takes.
 */
#include "setup/text_config/record_layouts.h"

#include "config/config_record.h"
#include "config/records/area_record.h"
#include "config/records/node_record.h"
#include "config/records/pack_rules_file.h"
#include "setup/text_config/export_list.h"
#include "setup/text_config/field_tables.h"

namespace {

// The low 26 bits, one for each group letter "A" to "Z"; the upper six bits of a 32-bit set have
// no letter.
constexpr uint32_t kGroupLetterBits = 0x03FFFFFF;

// Bytes reserved in the record, never set by the programs.
#define RESERVED(record, member) \
    UnnamedBytes { offsetof(record, member), sizeof(record::member) }
// The bits of an option word, a group set or a flag byte that no setting names.
#define OTHER_BITS(record, member) \
    UnnamedBytes { offsetof(record, member), sizeof(record::member), Unnamed::otherBits }
// The high byte of a 16-bit choice: the menus store the choice in the low byte.
#define HIGH_BYTE(record, member) \
    UnnamedBytes { offsetof(record, member) + 1, 1 }

constexpr UnnamedBytes kSignature{0, 2};  // the record's kind, written on every save

// Combines the one-to-one menu tables with the repeating tables inside ConfigRecord. A member that
// gains a setting needs its entry here looked at again, or it stays listed as reserved.
RecordLayout configLayout() {
    using C = ConfigRecord;
    RecordLayout layout{"tolvo.cfg", sizeof(ConfigRecord), {}, {}};
    // No offset or count is given, because these fields already hold offsets within ConfigRecord.
    for (const SettingsTable& t : configTables()) layout.parts.push_back({t.name, t.fields});
    // Has no fields of its own; it is here for the reserved bytes, which recur in each of the
    // kScanUserCount entries.
    layout.parts.push_back({"personal_mail",
                            {},
                            offsetof(C, users),
                            kScanUserCount,
                            sizeof(ScanUserEntry),
                            {RESERVED(ScanUserEntry, reservedAt36)}});
    // Field offsets are relative to an UplinkEntry, so entry i, counted from 0, starts at
    // offsetof(C, uplinks) + i * sizeof(UplinkEntry).
    layout.parts.push_back({"uplink",
                            uplinkFields(),
                            offsetof(C, uplinks),
                            kUplinkCount,
                            sizeof(UplinkEntry),
                            {OTHER_BITS(UplinkEntry, authGroups), OTHER_BITS(UplinkEntry, uplinkOptions),
                             RESERVED(UplinkEntry, reservedAt56)}});
    // A board's settings are spread over parallel arrays, one element per AKA, so no single stride
    // fits them. Each AKA gets its own part, with fields whose offsets are already worked out for
    // it.
    for (int a = 0; a < kAkaCount; ++a)
        layout.parts.push_back({"netmail_board", areaFields(AreaLayout::netmailBoard, a)});
    // The unnamed range of one such array: size bytes at the start of each element, with elements
    // stride bytes apart.
    const auto perAka = [](std::size_t offset, std::size_t size, std::size_t stride, Unnamed what) {
        return LayoutPart{"netmail_board", {}, offset, kAkaCount, stride, {{0, size, what}}};
    };
    // With size and stride 2, the options of AKA 3 are the two bytes at offset + 6.
    layout.parts.push_back(perAka(offsetof(C, netBoardOptions), 2, 2, Unnamed::otherBits));
    layout.parts.push_back(perAka(offsetof(C, netBoardAttr), 1, 1, Unnamed::otherBits));
    layout.parts.push_back(perAka(offsetof(C, netBoardAttr2), 1, 1, Unnamed::otherBits));
    layout.parts.push_back(perAka(offsetof(C, netBoardAttrEx), 2, 2, Unnamed::otherBits));
    // The three offsets add up to the unused bytes of the first AKA's entry, and the stride leads
    // to the same bytes of the next. They are whole bytes without a setting, hence Unnamed::bytes
    // and not otherBits.
    layout.parts.push_back(perAka(offsetof(C, netBoardTemplateSec) + offsetof(NetBoardTemplateSecurity, entry) +
                                      offsetof(NetBoardTemplateFlags, unused),
                                  sizeof(NetBoardTemplateFlags::unused), sizeof(NetBoardTemplateFlags),
                                  Unnamed::bytes));
    // The version is written as this version's on every save.
    layout.unnamed = {{offsetof(C, versionMajor), 2}, RESERVED(C, reservedAt6),     OTHER_BITS(C, internetOptions),
                      OTHER_BITS(C, mgrOptions),      RESERVED(C, reservedAt46),    OTHER_BITS(C, genOptions),
                      OTHER_BITS(C, mbOptions),       HIGH_BYTE(C, mailer),         HIGH_BYTE(C, bbsProgram),
                      RESERVED(C, reservedAt254),     RESERVED(C, reservedAt258),   OTHER_BITS(C, logMask),
                      HIGH_BYTE(C, logStyle),         OTHER_BITS(C, pingOptions),   RESERVED(C, reservedAt278),
                      HIGH_BYTE(C, colorSet),         HIGH_BYTE(C, defCompression), RESERVED(C, reservedAt376),
                      RESERVED(C, reservedAt896),     RESERVED(C, reservedAt1376),  RESERVED(C, reservedAt2096),
                      RESERVED(C, reservedAt3262),    RESERVED(C, reservedAt4608),  RESERVED(C, reservedAt5986),
                      RESERVED(C, reservedAt6089),    RESERVED(C, reservedAt6208),  RESERVED(C, reservedAt9216),
                      RESERVED(C, reservedAt11792),   RESERVED(C, reservedAt12656), RESERVED(C, reservedAt17152),
                      RESERVED(C, reservedAt17728),   RESERVED(C, reservedAt18112)};
    return layout;
}

// Areas and area defaults share one record form; kind picks the file name, the part name and the
// fields. For the defaults, one range covers both time stamps, which relies on lastScanned
// following lastTossed directly.
RecordLayout areaLayout(AreaLayout kind) {
    const bool defaults = kind == AreaLayout::areaDefaults;
    // The size is that of a record with the longest export list, kMaxExportsLimit entries.
    RecordLayout layout{defaults ? "tolvo.ard" : "tolvo.ar", areaRecordSize(kMaxExportsLimit), {}, {}};
    layout.parts.push_back({defaults ? "area_defaults" : "area", areaFields(kind)});
    // The export list follows the fixed part of the record: entry i starts at kAreaFixedSize + i *
    // kExportEntrySize.
    layout.parts.push_back({"exports",
                            exportEntryFields(),
                            kAreaFixedSize,
                            kMaxExportsLimit,
                            kExportEntrySize,
                            {OTHER_BITS(ExportEntry, flags)}});
    using A = AreaRecord;
    layout.unnamed = {kSignature,
                      OTHER_BITS(A, options),
                      RESERVED(A, reserved110),
                      OTHER_BITS(A, bbsAttr),
                      OTHER_BITS(A, bbsAttr2),
                      OTHER_BITS(A, bbsAttrEx),
                      OTHER_BITS(A, areaFlags),
                      RESERVED(A, reserved331)};
    // The area defaults keep no time stamps: new areas start with none.
    if (defaults) layout.unnamed.push_back({offsetof(A, lastTossed), sizeof(A::lastTossed) + sizeof(A::lastScanned)});
    return layout;
}

RecordLayout nodeLayout() {
    using N = NodeRecord;
    return {
        "tolvo.nod",
        sizeof(NodeRecord),
        {{"node", nodeFields()}},
        {kSignature, RESERVED(N, reserved21), OTHER_BITS(N, options), RESERVED(N, reserved25), OTHER_BITS(N, groupMask),
         RESERVED(N, reserved31), RESERVED(N, reserved85), RESERVED(N, reserved175), RESERVED(N, reserved245)}};
}

// The whole file counts as one record: kPackRuleCount slots of kPackRuleSize bytes from offset 0,
// with no unnamed ranges.
RecordLayout packLayout() {
    return {
        "tolvo.pck", sizeof(PackRulesFile), {{"pack_manager", packRuleFields(), 0, kPackRuleCount, kPackRuleSize}}, {}};
}

}  // namespace

// Built on the first call, so it does not depend on the order in which static objects are set up;
// the reference stays valid for the rest of the run.
const std::vector<RecordLayout>& recordLayouts() {
    static const std::vector<RecordLayout> layouts = {configLayout(), areaLayout(AreaLayout::area), nodeLayout(),
                                                      areaLayout(AreaLayout::areaDefaults), packLayout()};
    return layouts;
}

// Gives the bits a field takes within its own bytes: a flag with mask 0x04 takes just that bit and
// leaves the others of its byte to other fields or to none.
uint32_t namedBitsOf(const StoredField& f) {
    const bool masked = f.kind == FieldKind::flag || f.kind == FieldKind::invertedFlag || f.kind == FieldKind::choice;
    // A mask of 0 means the field has its bytes to itself, so it falls through to the full width.
    if (masked && f.mask != 0) return f.mask;
    if (f.kind == FieldKind::groupSet) return kGroupLetterBits;
    // Width 1 gives 0xFF and width 2 gives 0xFFFF. From 4 bytes on the shift would reach the 32
    // bits of the type, which is undefined, so all bits are returned directly; longer fields get
    // the same value.
    return f.width >= 4 ? UINT32_MAX : (1u << (8 * f.width)) - 1;
}
