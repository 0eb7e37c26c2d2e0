#include "config/builtin_archiver.h"

#include <charconv>

#include "common/text/text_compare.h"

std::optional<BuiltInSetting> builtInSetting(std::string_view command) {
    while (!command.empty() && command.back() == ' ') command.remove_suffix(1);
    while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
    if (command.size() < kBuiltInCommand.size() ||
        compareNoCase(command.substr(0, kBuiltInCommand.size()), kBuiltInCommand) != 0)
        return std::nullopt;
    std::string_view rest = command.substr(kBuiltInCommand.size());
    BuiltInSetting setting;
    if (rest.empty()) return setting;
    if (rest.front() != ' ') return std::nullopt;  // "built-inx" is a program's name
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    constexpr uint64_t kMaxMb = 1u << 20;
    uint64_t mb = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), mb);
    // A bound that cannot be read falls back to the default rather than to no bound.
    if (error == std::errc{} && end == rest.data() + rest.size() && mb > 0 && mb <= kMaxMb)
        setting.maxUnpackedBytes = mb << 20;
    return setting;
}
