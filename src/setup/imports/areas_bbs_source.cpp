// Areas.BBS: a system line, then "<board or !jambase> <tag> <exports...> [;comment]" per area.
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "setup/imports/area_sources.h"
#include "setup/imports/relative_address.h"
#include "setup/imports/source_bytes.h"

namespace {

constexpr std::string_view kTooMany = "Too many areas listed in Areas.BBS";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isBlank(line[at])) ++at;
        const size_t start = at;
        while (at < line.size() && !isBlank(line[at])) ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

}  // namespace

ReadResult readAreasBbs(std::span<const uint8_t> source, AreaSource& to) {
    ReadResult result;
    const std::string_view text(reinterpret_cast<const char*>(source.data()), source.size());
    const uint16_t mainZone = to.place.akas.empty() ? 0 : to.place.akas[0].address.zone;
    FtnAddress previous{};
    size_t at = 0;
    bool systemLine = true;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (std::exchange(systemLine, false) || line.starts_with(";")) continue;
        const std::vector<std::string_view> words = wordsOf(line);
        if (words.size() < 2) continue;

        std::vector<uint8_t> record = areaFromDefaults(to);
        AreaRecord& area = areaRecordIn(record);
        if (words[0].starts_with("!")) {
            area.jamBase.set(words[0].substr(1, 60));
        } else if (const auto board = leadingNumber(words[0])) {
            area.board = static_cast<uint16_t>(board->value);
        }
        area.areaName.set(upperCased(words[1].substr(0, 50)));
        area.options |= kAreaActive;
        area.comment.set(area.areaName.view());
        previous.zone = mainZone;
        for (size_t w = 2; w < words.size(); ++w) {
            if (words[w].starts_with(";")) {
                area.comment.set(words[w].substr(1, 50));
                break;
            }
            if (auto address = relativeAddress(words[w], previous))
                to.list.addExport(record, importedAddress(to.place, *address), to.list.maxExports());
        }
        if (!insertArea(to, std::move(record), AreaImportList::BoardCheck::before, kTooMany, result)) return result;
    }
    return result;
}

std::vector<uint8_t> areaFromDefaults(const AreaSource& to) {
    std::vector<uint8_t> record(to.defaults.begin(), to.defaults.end());
    record.resize(areaRecordSize(to.list.maxExports()), 0);
    AreaRecord& area = areaRecordIn(record);
    area.jamBase.clear();
    area.board = 0;
    for (ExportEntry& e : to.list.exports(record)) e = ExportEntry{};
    return record;
}

bool insertArea(AreaSource& to, std::vector<uint8_t> record, AreaImportList::BoardCheck check, std::string_view tooMany,
                ReadResult& result) {
    switch (to.list.add(std::move(record), check)) {
        case AddOutcome::added:
        case AddOutcome::dropped: return true;
        case AddOutcome::aborted: result = {ReadEnd::aborted, {}}; return false;
        case AddOutcome::full:
            to.list.records().clear();
            result = {ReadEnd::failed, std::string(tooMany)};
            return false;
    }
    return false;
}
