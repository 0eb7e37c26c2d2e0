#include "config/config_defaults.h"

#include <string_view>

#include "common/text/field_text.h"
#include "config/archiver_commands.h"
#include "config/builtin_archiver.h"
#include "config/config_options.h"

namespace {

constexpr uint32_t kCreationStampMix = 0x5A3C96E1;
constexpr uint16_t kColorSetWinter = 1;
constexpr uint16_t kDefaultLogMask = 0x007F;

struct DefaultCommand {
    int slot;
    std::string_view pack;
    std::string_view unpack;
};

// Debian's archivers, and ZIP inside the program (config/builtin_archiver.h). Each runs inside a directory of its
// own that it may extract into, so arc, which takes no target directory, unpacks there. lhasa only unpacks LZH.
// 7-Zip, as the General Unpack Shell, reads what the others do not (RAR with Debian's 7zip-rar); arj is kept from
// drawing its progress indicator.
constexpr DefaultCommand kDefaultCommands[] = {
    {kSlotArc, "arc aw %a %f", "arc x %a"},
    {kSlotZip, kBuiltInCommand, kBuiltInCommand},
    {kSlotLzh, "", "lha -xqw=%f %a"},
    {kSlotArj, "arj a -e -y -i %a %f", "arj e -y -i %a %f/"},
    {kSlotGus, "", "7zz e -y -bso0 -bsp0 -o%f %a"},
};

// Evaluated at compile time by the static_assert below, so a default command longer than the
// editor limit stops the build.
constexpr bool defaultCommandsFit() {
    for (const DefaultCommand& c : kDefaultCommands)
        if (c.pack.size() > kCommandLineMaxChars || c.unpack.size() > kCommandLineMaxChars) return false;
    return true;
}
static_assert(defaultCommandsFit());

}  // namespace

ConfigRecord newConfigRecord(uint32_t nowUnix, ArchiverCommands commands) {
    ConfigRecord cfg{};
    cfg.versionMajor = kConfigVersionMajor;
    cfg.versionMinor = kConfigVersionMinor;
    // XOR with the same constant gives the time back.
    cfg.creationStamp = nowUnix ^ kCreationStampMix;
    cfg.colorSet = kColorSetWinter;
    cfg.mailOptions |= kMailCheckPktDest | kMailDupeDetection;
    cfg.logMask = kDefaultLogMask;
    if (commands == ArchiverCommands::defaults) {
        for (const DefaultCommand& c : kDefaultCommands) {
            // An empty string in the table means that direction has no default: LZH gets only an
            // unpack command, ARC only a pack command.
            setFieldText(cfg.arcCmd[c.slot], c.pack, kCommandLineMaxChars);
            setFieldText(cfg.unarcCmd[c.slot], c.unpack, kCommandLineMaxChars);
        }
    }
    return cfg;
}
