#include "setup/migration/config_lines.h"

#include "setup/imports/import_files.h"
#include "setup/imports/relative_address.h"

bool forEachLine(const std::string& path, Migration& migration,
                 const std::function<void(const std::string& where, std::string_view line)>& each) {
    const SourceFile source = readSourceFile(path, kMigrationFileLimit);
    switch (source.state) {
        case SourceState::read: break;
        case SourceState::notFound: migration.failure = "Can't find " + path; return false;
        case SourceState::tooLarge: migration.failure = path + " is larger than any configuration"; return false;
        case SourceState::readError: migration.failure = "Can't read " + path; return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(source.bytes.data()), source.bytes.size());
    size_t number = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (line.ends_with('\r')) line.remove_suffix(1);
        at = end + 1;
        each(path + ":" + std::to_string(++number), line);
    }
    return true;
}

std::optional<FtnAddress> addressWord(std::string_view word) {
    const size_t at = word.find('@');  // a domain behind the address
    return parseAddress(word.substr(0, at), PointRule::optional);
}

std::optional<uint16_t> numberWord(std::string_view word) {
    const auto number = leadingNumber(word);
    if (!number || number->length != word.size()) return std::nullopt;
    return static_cast<uint16_t>(number->value);
}

int akaIndex(const Migration& migration, const FtnAddress& address) {
    for (size_t i = 0; i < migration.akas.size(); ++i)
        if (migration.akas[i] == address) return static_cast<int>(i);
    return -1;
}
