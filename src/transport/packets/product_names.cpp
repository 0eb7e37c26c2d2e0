/*
 * Maps product codes to names for the log. The list is loaded at the first lookup, from the user's
 * ftscprod file when one is set and readable and otherwise from the built-in text; both go through
 * the same line parser. Lookups are binary searches, which is why the built-in list is sorted here
 * and the own entry is placed at its sorted position.
 */
#include "transport/packets/product_names.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>

#include "common/run/exit_codes.h"
#include "common/run/fatal_exit.h"
#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "common/text/text_compare.h"
#include "platform/directory.h"
#include "platform/file_handle.h"
#include "platform/paths.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<ProductEntry> parseLine(std::string_view line) {
    size_t pos = 0;
    uint32_t code = 0;
    while (pos < line.size() && hexDigit(line[pos]) >= 0) {
        code = code * 16 + static_cast<uint32_t>(hexDigit(line[pos++]));
        // Tested after each digit, so the value cannot overflow however long the digits run.
        // "10000" is refused at its fifth digit, while "000FE" passes as 254.
        if (code > 0xFFFF) return std::nullopt;
    }
    if (pos == 0 || pos >= line.size() || line[pos] != ',') return std::nullopt;
    std::string_view rest = line.substr(pos + 1);
    // Without a second comma the name runs to the end of the line: both "FE,Foo" and "FE,Foo,x"
    // give "Foo".
    std::string_view name = rest.substr(0, rest.find(','));
    if (name.empty()) return std::nullopt;
    return ProductEntry{static_cast<uint16_t>(code), std::string(name)};
}

std::string settingPath(const std::string& systemDir, const std::string& setting) {
    if (!isBareName(setting)) return setting;
    return resolveExisting(systemDir, setting);
}

// The user's file, or none (after the message) when it cannot be used.
std::optional<std::vector<ProductEntry>> loadUserFile(const std::string& path) {
    File file;
    if (!file.open(path, kOpenRead)) {
        logPrintf(LOG_ALWAYS, "Problem opening ftscprod file: %s [%s]", printableText(path).c_str(),
                  file.errorText().c_str());
        return std::nullopt;
    }
    std::string text;
    char chunk[4096];
    for (;;) {
        ssize_t n = file.read(chunk, sizeof chunk);
        // A read error drops what was read so far, so the built-in list is used rather than half
        // of the user's.
        if (n < 0) {
            logPrintf(LOG_ALWAYS, "Problem reading ftscprod file: %s [%s]", printableText(path).c_str(),
                      file.errorText().c_str());
            return std::nullopt;
        }
        text.append(chunk, static_cast<size_t>(n));
        // A short read marks the end of the file. A file of exactly 8192 bytes takes a third read,
        // which returns 0.
        if (static_cast<size_t>(n) < sizeof chunk) break;
    }
    logPrintf(LOG_ALWAYS, "Using ftscprod file: %s", printableText(path).c_str());
    return parseFtscprod(text);
}

std::vector<ProductEntry> loadList(const std::string& systemDir, const std::string& setting) {
    if (!setting.empty()) {
        // Only a file that cannot be opened or read falls back to the built-in list. A readable
        // file without a single valid line gives an empty list, and each code is then shown as a
        // program id.
        if (auto user = loadUserFile(settingPath(systemDir, setting))) return std::move(*user);
    }
    return builtInProducts();
}

}  // namespace

std::vector<ProductEntry> parseFtscprod(std::string_view text, size_t maxEntries) {
    std::vector<ProductEntry> entries;
    size_t pos = 0;
    while (pos < text.size() && entries.size() < maxEntries) {
        size_t end = findLineEnd(text, pos);
        // The last line may lack a line end; it then runs to the end of the text.
        if (end == std::string_view::npos) end = text.size();
        if (auto entry = parseLine(text.substr(pos, end - pos))) entries.push_back(std::move(*entry));
        pos = end + 1;
    }
    return entries;
}

std::vector<ProductEntry> builtInProducts() {
    std::vector<ProductEntry> entries = parseFtscprod(builtInFtscprodText(), SIZE_MAX);
    // The stable sort keeps entries with the same code in text order, so a lookup finds the one
    // listed first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ProductEntry& a, const ProductEntry& b) { return a.code < b.code; });
    auto own = std::lower_bound(entries.begin(), entries.end(), kOwnProductCode,
                                [](const ProductEntry& e, uint16_t code) { return e.code < code; });
    if (own != entries.end() && own->code == kOwnProductCode)
        own->name = kOwnProductName;
    else
        entries.insert(own, ProductEntry{kOwnProductCode, std::string(kOwnProductName)});
    return entries;
}

ProductList::ProductList(std::string systemDir, std::string_view ftscprodSetting)
    : systemDir_(std::move(systemDir)), setting_(ftscprodSetting) {}

std::string ProductList::name(uint16_t code) {
    try {
        if (!loaded_) {
            // Set before loading, so the file is tried and its outcome logged once per object, not
            // at each lookup.
            loaded_ = true;
            entries_ = loadList(systemDir_, setting_);
        }
    } catch (const std::bad_alloc&) {
        fatalExit(kExitResources, "Not enough memory available in GetFtscProdStr");
    }
    auto hit = std::lower_bound(entries_.begin(), entries_.end(), code,
                                [](const ProductEntry& e, uint16_t c) { return e.code < c; });
    if (hit != entries_.end() && hit->code == code) return hit->name;
    char text[24];
    std::snprintf(text, sizeof text, "Program id %04hX", code);
    return text;
}
