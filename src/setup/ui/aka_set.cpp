#include "setup/ui/aka_set.h"

#include <vector>

#include "common/text/string_printf.h"
#include "setup/screen/key_codes.h"
#include "setup/ui/key_loop.h"

std::string akaChoiceText(std::span<const AkaEntry> akas, int aka) {
    if (aka < 0 || static_cast<size_t>(aka) >= akas.size() || akas[aka].address.zone == 0)
        return stringPrintf("AKA %2u (not defined)", unsigned(aka));
    return formatAddress(akas[aka].address);
}

std::optional<uint32_t> selectAkaSet(UiContext& ui, uint32_t set) {
    std::vector<int> defined;
    for (size_t a = 0; a < ui.settings.akas.size() && a < 32; ++a)
        if (ui.settings.akas[a].address.zone != 0) defined.push_back(static_cast<int>(a));
    if (defined.empty()) return set;
    constexpr int kShown = 16;
    const int rows = std::min<int>(kShown, static_cast<int>(defined.size()));
    const int x1 = 30, y1 = 4;
    if (!ui.windows.openWindow(" Other AKAs ", x1, y1, x1 + 40, y1 + rows + 1)) return std::nullopt;
    size_t current = 0, top = 0;
    runKeyLoop(
        ui.screen,
        [&] {
            for (int r = 0; r < rows; ++r) {
                const size_t i = top + static_cast<size_t>(r);
                const int aka = defined[i];
                const bool in = (set & (1u << aka)) != 0;
                std::string line = stringPrintf("%c AKA %2u : ", in ? '\xFB' : ' ', unsigned(aka)) +
                                   formatAddress(ui.settings.akas[aka].address);
                Paint paint = i == current
                                  ? ui.paint(ColourEntry::selectionForeground, ColourEntry::selectionBackground, 112)
                                  : ui.paint(in ? ColourEntry::value : ColourEntry::label,
                                             ColourEntry::windowBackground, in ? 15 : 7);
                ui.screen.putTextFill(line, ' ', 38, x1 + 1, y1 + 1 + r, paint);
            }
        },
        [&](uint16_t code) {
            if (code == key::esc) return KeyAction::leave;
            if (code == key::up && current > 0) --current;
            if (code == key::down && current + 1 < defined.size()) ++current;
            if (code == key::home) current = 0;
            if (code == key::end) current = defined.size() - 1;
            if (code == ' ' || code == key::enter) set ^= 1u << defined[current];
            if (current < top) top = current;
            if (current >= top + static_cast<size_t>(rows)) top = current - static_cast<size_t>(rows) + 1;
            return KeyAction::stay;
        });
    ui.windows.closeWindow();
    return set;
}
