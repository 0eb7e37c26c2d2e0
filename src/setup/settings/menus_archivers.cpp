// The archiver command lines: "Compression programs" and "Decompression programs".
#include <algorithm>
#include <initializer_list>

#include "config/archiver_commands.h"
#include "config/config_defaults.h"
#include "setup/settings/setting_rows.h"

namespace {

constexpr char kCommandHelp[] = "<program name>.<extension> <switches>";
// The archiver inside the program packs ZIP and unpacks ZIP, LZH, RAR (and 7z through GUS).
constexpr char kZipHelp[] = "<program name>.<extension> <switches>, or built-in";
constexpr char kUnpackHelp[] = "<program name>.<extension> <switches>, or built-in for ZIP, LZH, RAR";

struct Slot {
    const char* label;
    int slot;
};
// Menu order; the extra program's slot comes after JAR's.
constexpr Slot kNamedSlots[] = {{"ARC", kSlotArc}, {"ZIP", kSlotZip}, {"LZH", kSlotLzh}, {"PAK", kSlotPak},
                                {"ZOO", kSlotZoo}, {"ARJ", kSlotArj}, {"SQZ", kSlotSqz}, {"UC2", kSlotUc2},
                                {"RAR", kSlotRar}, {"JAR", kSlotJar}};
static_assert(kSlotGus == kSlotCustom);
constexpr int kExtraSlot = kSlotCustom;

ItemRow commandItem(std::string_view label, size_t offset, std::string_view help) {
    return textItem(ItemType::text, label, 0, offset, kPathFieldSize, static_cast<int>(kCommandLineMaxChars), help);
}

std::vector<ItemRow> slotItems(size_t table, std::string_view extraLabel, std::string_view extraHelp,
                               std::initializer_list<int> builtInSlots, std::string_view builtInHelp) {
    std::vector<ItemRow> items;
    for (const Slot& s : kNamedSlots) {
        const bool builtIn = std::find(builtInSlots.begin(), builtInSlots.end(), s.slot) != builtInSlots.end();
        items.push_back(commandItem(s.label, table + kPathFieldSize * static_cast<size_t>(s.slot),
                                    builtIn ? builtInHelp : kCommandHelp));
    }
    items.push_back(commandItem(extraLabel, table + kPathFieldSize * static_cast<size_t>(kExtraSlot), extraHelp));
    return items;
}

MenuRows compressionMenu() {
    MenuRows menu{MenuId::compression, "Compression programs", {}};
    menu.items.push_back(choiceItem("Def", 0, SETTING_FIELD(defCompression), ChoiceId::compression,
                                    "Compression program to be used for nodes not listed in the Node Manager"));
    for (auto& item :
         slotItems(SETTING_FIELD(arcCmd), "-?-", "<program name>.<extension> <switches> of extra compression utility",
                   {kSlotZip}, kZipHelp))
        menu.items.push_back(std::move(item));
    menu.items.push_back(commandItem("Pre", SETTING_FIELD(preArcCmd),
                                     "<program name>.<extension> <switches> of program called before compression"));
    menu.items.push_back(commandItem("Post", SETTING_FIELD(postArcCmd),
                                     "<program name>.<extension> <switches> of program called after compression"));
    return menu;
}

MenuRows decompressionMenu() {
    MenuRows menu{
        MenuId::decompression, "Decompression programs",
        slotItems(SETTING_FIELD(unarcCmd), "GUS", "<program name>.<extension> <switches> of General Unpack Shell",
                  {kSlotZip, kSlotLzh, kSlotRar}, kUnpackHelp)};
    menu.items.push_back(commandItem("Pre", SETTING_FIELD(preUnarcCmd),
                                     "<program name>.<extension> <switches> of program called before decompression"));
    menu.items.push_back(commandItem("Post", SETTING_FIELD(postUnarcCmd),
                                     "<program name>.<extension> <switches> of program called after decompression"));
    return menu;
}

}  // namespace

std::vector<MenuRows> archiverMenus() { return {compressionMenu(), decompressionMenu()}; }
