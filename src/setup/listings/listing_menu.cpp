#include "setup/listings/listing_menu.h"

#include <algorithm>
#include <ctime>
#include <functional>

#include "common/run/version_text.h"
#include "config/records/pack_rules_file.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/file_ops.h"
#include "setup/imports/import_files.h"
#include "setup/listings/listing_texts.h"
#include "setup/text_config/config_set_files.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/field_checks.h"

namespace {

enum class Reads { areas, nodes, packRules, none };

struct ListingItem {
    std::string_view label;
    Reads reads;
    std::function<std::string(const ListingInput&, const FtnAddress&)> text;
};

const ListingItem kItems[] = {
    {"List area config", Reads::areas, [](const ListingInput& in, const FtnAddress&) { return listAreaConfig(in); }},
    {"List node config", Reads::nodes, [](const ListingInput& in, const FtnAddress&) { return listNodeConfig(in); }},
    {"List pack config", Reads::packRules,
     [](const ListingInput& in, const FtnAddress&) { return listPackConfig(in); }},
    {"List groups", Reads::areas, [](const ListingInput& in, const FtnAddress&) { return listGroups(in); }},
    {"List member", Reads::areas, [](const ListingInput& in, const FtnAddress& node) { return listMember(in, node); }},
    {"List Hudson boards", Reads::areas,
     [](const ListingInput& in, const FtnAddress&) { return listHudsonBoards(in); }},
    {"List JAM boards", Reads::areas, [](const ListingInput& in, const FtnAddress&) { return listJamBoards(in); }},
    {"List PT areas", Reads::areas, [](const ListingInput& in, const FtnAddress&) { return listPassThroughAreas(in); }},
    {"List general info", Reads::none, [](const ListingInput& in, const FtnAddress&) { return listGeneralInfo(in); }},
};

std::string ctimeText(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[64] = {};
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", &local);
    return text;
}

// A file that cannot be read counts as one without records.
std::vector<std::vector<uint8_t>> storedRecords(const std::string& systemDir, RecordFileKind kind, uint16_t size) {
    RecordFileImage image;
    bool exists = false;
    if (!readRecordFileImage(systemDir, kind, size, image, exists).empty()) return {};
    return std::move(image.records);
}

std::optional<std::vector<std::string>> packRules(const std::string& systemDir) {
    const SourceFile file = readSourceFile(resolveExisting(systemDir, kPackRulesFileName), kPackRulesFileSize * 4);
    if (file.state != SourceState::read) return std::nullopt;
    std::vector<std::string> rules;
    for (size_t at = 0; at + kPackRuleSize <= file.bytes.size(); at += kPackRuleSize) {
        const char* text = reinterpret_cast<const char*>(file.bytes.data() + at);
        if (text[0] == '\0') break;
        rules.emplace_back(text, strnlen(text, kPackRuleSize));
    }
    return rules;
}

// Line feeds become CR LF, as a text-mode file has them.
std::string withCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

void runListingItem(UiContext& ui, const ListingContext& context, std::string_view label) {
    const auto item =
        std::find_if(std::begin(kItems), std::end(kItems), [&](const auto& i) { return i.label == label; });
    if (item == std::end(kItems)) return;
    const std::time_t started = static_cast<std::time_t>(timeNow());
    FtnAddress node{};
    if (label == "List member") {
        const std::optional<FtnAddress> chosen = askNodeNumber(ui, "Node", 0);
        if (!chosen) return;
        node = *chosen;
    }
    ListingInput in{
        context.config,
        {},
        std::max(context.maxExportsOnDisk != 0 ? context.maxExportsOnDisk : unsigned{context.config.maxExports},
                 kMinExportsLimit),
        {},
        std::nullopt,
        versionLong(),
        ctimeText(started)};
    if (item->reads == Reads::areas)
        in.areas = storedRecords(context.systemDir, RecordFileKind::areas, areaRecordSize(in.maxExports));
    const std::string name = askFileName(ui, " Destination file ", FileNamePurpose::destination);
    if (name.empty()) return;
    showWorking(ui);
    if (item->reads == Reads::nodes)
        for (const auto& record : storedRecords(context.systemDir, RecordFileKind::nodes, kNodeRecordSize))
            in.nodes.push_back(*reinterpret_cast<const NodeRecord*>(record.data()));
    if (item->reads == Reads::packRules) in.packRules = packRules(context.systemDir);
    if (!replaceFileAtomic(resolvedPath(name, ui.settings.systemDirectory), withCrLf(item->text(in, node)))) {
        messageBox(ui, "Can't open output file");
        return;
    }
    if (item->reads == Reads::packRules && !in.packRules) messageBox(ui, "Can't open tolvo.pck");
}
