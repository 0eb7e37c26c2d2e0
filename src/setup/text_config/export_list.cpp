/*
 * Turns the export entries at the end of an area record into one list of texts and back. Both
 * directions mark in the ByteCoverage just the bytes and bits that the text stands for, so that
 * everything else can travel in the unnamed runs. The load writes an entry only after its flag,
 * its address, the node list and the entries before it have been checked, and it goes on after a
 * bad entry so that one load can report several.
 */
#include "setup/text_config/export_list.h"

#include <algorithm>
#include <cstring>

#include "config/records/area_record.h"

namespace {

struct FlagName {
    uint16_t flags;
    std::string_view name;
};
// Dump and load both look for exactly one of these, so an entry carries at most one flag in its
// text.
constexpr FlagName kFlagNames[] = {{kExportReadOnly, "r/o"}, {kExportWriteOnly, "w/o"}, {kExportLocked, "lock"}};
constexpr uint16_t kNamedFlags = kExportReadOnly | kExportWriteOnly | kExportLocked;

// The entries follow the fixed part of the record without gaps, so entry 0 is at kAreaFixedSize
// itself.
std::size_t entryOffset(std::size_t index) { return kAreaFixedSize + kExportEntrySize * index; }

}  // namespace

// Built once and kept for the whole run, so callers may hold on to the reference.
const std::vector<StoredField>& exportEntryFields() {
    static const std::vector<StoredField> fields = {{.key = "exports",
                                                     .kind = FieldKind::address,
                                                     .offset = offsetof(ExportEntry, address),
                                                     .width = sizeof(FtnAddress)},
                                                    {.key = "exports",
                                                     .kind = FieldKind::flag,
                                                     .offset = offsetof(ExportEntry, flags),
                                                     .width = sizeof(ExportEntry::flags),
                                                     .mask = kNamedFlags}};
    return fields;
}

// The record must be long enough for maxExports entries, as a full list has no end mark.
void dumpExports(std::span<const uint8_t> record, unsigned maxExports, toml::table& area, ByteCoverage& coverage) {
    toml::array list;
    for (std::size_t i = 0; i < maxExports; ++i) {
        ExportEntry entry;
        std::memcpy(&entry, record.data() + entryOffset(i), sizeof entry);
        if (entry.address.zone == 0) break;  // the list ends here; anything behind stays unnamed
        std::string text = formatAddressFull(entry.address);
        // Only the address is accounted for so far; the flag bits follow below if they get a name.
        coverage.mark(entryOffset(i), sizeof(FtnAddress));
        // One of the editor's flags is named; other bits (and combinations it cannot make) stay unnamed.
        const uint16_t known = entry.flags & kNamedFlags;
        // The comparison is for equality: read-only together with lock matches no row, so the
        // address stands alone and the flag bits stay unmarked for the unnamed bytes. No flag at
        // all also matches no row.
        const auto named = std::find_if(std::begin(kFlagNames), std::end(kFlagNames),
                                        [&](const FlagName& f) { return f.flags == known; });
        if (named != std::end(kFlagNames)) {
            text += " " + std::string(named->name);
            coverage.markBits(entryOffset(i) + sizeof(FtnAddress), 2, kNamedFlags);
        }
        list.push_back(std::move(text));
    }
    area.insert("exports", std::move(list));
}

void loadExports(const toml::table& area, std::span<uint8_t> record, unsigned maxExports,
                 std::span<const FtnAddress> knownNodes, ByteCoverage& coverage, LoadContext& context) {
    const toml::node* node = area.get("exports");
    // Without the key the record keeps the entries it has.
    if (!node) return;
    const toml::array* list = node->as_array();
    const auto fail = [&](const toml::node& at, const std::string& message) {
        context.diagnostics.error(lineOf(at), context.where + " exports: " + message);
    };
    if (!list) return fail(*node, "expected a list of addresses");
    // Tested before the loop, as the list position is also the slot written in the record.
    if (list->size() > maxExports)
        return fail(*node, std::to_string(list->size()) + " entries; Max exports is " + std::to_string(maxExports));
    std::vector<FtnAddress> seen;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const toml::node& item = *list->get(i);
        const auto text = item.value<std::string>();
        if (!text) {
            fail(item, "expected an address in quotes");
            continue;
        }
        std::string_view addressText = *text;
        uint16_t flags = 0;
        // Splits at the first blank: "2:5020/1.0 r/o" gives the address "2:5020/1.0" and the flag
        // "r/o". A second blank would become part of the flag and is refused.
        if (const std::size_t blank = addressText.find(' '); blank != std::string_view::npos) {
            const std::string_view flagText = addressText.substr(blank + 1);
            const auto named = std::find_if(std::begin(kFlagNames), std::end(kFlagNames),
                                            [&](const FlagName& f) { return f.name == flagText; });
            if (named == std::end(kFlagNames)) {
                fail(item, "\"" + *text + "\": the flag after the address is r/o, w/o or lock");
                continue;
            }
            flags = named->flags;
            addressText = addressText.substr(0, blank);
        }
        const auto address = parseTextAddress(addressText);
        if (!address) {
            fail(item, "\"" + *text + "\" is no address of the form zone:net/node[.point] (zone 1-65535)");
            continue;
        }
        if (std::find(knownNodes.begin(), knownNodes.end(), *address) == knownNodes.end()) {
            fail(item, std::string(addressText) + " is not in the node list");
            continue;
        }
        // Compares the parsed addresses, so two spellings of one address count as the same.
        if (std::find(seen.begin(), seen.end(), *address) != seen.end()) {
            fail(item, std::string(addressText) + ": Nodenumber is already in list");
            continue;
        }
        seen.push_back(*address);
        // Slot i belongs to list position i. A list without errors therefore fills the slots from
        // 0 without a gap, which dumpExports needs, since it stops at the first zone 0.
        const ExportEntry entry{*address, flags};
        std::memcpy(record.data() + entryOffset(i), &entry, sizeof entry);
        coverage.mark(entryOffset(i), sizeof(FtnAddress));
        // With no flag in the text the bits stay unmarked, so that an unnamed run can still bring
        // a combination that dumpExports could not name.
        if (flags != 0) coverage.markBits(entryOffset(i) + sizeof(FtnAddress), 2, kNamedFlags);
    }
}
