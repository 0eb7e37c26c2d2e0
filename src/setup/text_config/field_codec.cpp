/*
 * Converts the fields of a binary record to TOML values and back, guided by StoredField rows.
 * dumpFields writes a value only where the text form can carry it, and marks the bytes or bits it
 * stands for in a ByteCoverage; dumpUnnamed then writes what is left. On the way back loadFields
 * gives each key it finds to a FieldLoader, which checks the value, stores it and marks the
 * coverage again. loadUnnamed has to come last, because it refuses runs that overlap marked
 * settings. Errors are collected in the LoadContext and don't stop the load.
 */
#include "setup/text_config/field_codec.h"

#include <cstring>
#include <ctime>
#include <set>
#include <type_traits>

#include "common/text/ascii_case.h"
#include "common/text/field_text.h"
#include "config/config_record.h"
#include "config/directory_setting.h"
#include "config/records/area_record.h"
#include "platform/file_ops.h"
#include "setup/screen/cp437.h"
#include "setup/text_config/field_tables.h"

namespace {

// The lowest 26 bits, one for each letter: A is bit 0 and Z is bit 25.
constexpr uint32_t kGroupBits = 0x03FFFFFF;

std::span<const uint8_t> fieldBytes(std::span<const uint8_t> record, const StoredField& f) {
    return record.subspan(f.offset, f.width);
}

bool allZero(std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes)
        if (b != 0) return false;
    return true;
}

// Width 1 gives 0xFF and width 2 gives 0xFFFF. Width 4 is a case of its own, because shifting a
// 32-bit value by 32 is undefined.
uint32_t wholeMask(std::size_t width) { return width >= 4 ? UINT32_MAX : (1u << (8 * width)) - 1; }

// Accepts complete characters in their shortest form only. Text that fails stays out of the TOML
// file, which has to be UTF-8, and is kept as unnamed bytes.
bool validUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        uint32_t point = 0;
        // The lead byte tells how many bytes follow and gives the top bits of the code point. A
        // continuation byte in this place matches none of the patterns and is refused.
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            point = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            point = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            point = c & 0x07;
        } else {
            return false;
        }
        // Tested before the loop reads ahead: a lead byte that needs two more, with only one
        // behind it, has 2 bytes left and fails.
        if (text.size() - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Each following byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
            point = (point << 6) | (next & 0x3F);
        }
        constexpr uint32_t kLowest[] = {0, 0x80, 0x800, 0x10000};
        // Refuses a character written longer than needed (C0 80 gives 0, below the 0x80 that two
        // bytes start at), values past the end of Unicode and the surrogates.
        if (point < kLowest[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// The cast matters where char is signed: without it bytes from 0x80 up would be negative and count
// as control characters.
bool hasControl(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// Counts the bytes that start a character, so C3 A9 is one. The text must be valid UTF-8 for the
// number to mean characters.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// The two lengths can differ: a code page 437 letter takes one byte in the record and two or three
// in UTF-8. Coverage has to be marked with the stored length.
struct NamedText {
    std::string text;   // as the text form shows it
    size_t stored = 0;  // bytes it takes in the record
};

// What a text or directory field holds, when the text form can carry it exactly.
std::optional<NamedText> namedText(std::span<const uint8_t> record, const StoredField& f) {
    const std::string_view value = fixedText({reinterpret_cast<const char*>(record.data() + f.offset), f.width});
    const bool codePage = (f.textRules & kTextCodePage) != 0;
    // A value that fills the whole width has no closing zero, and loadText could not store it
    // again. Code page text is not tested as UTF-8, since it is converted below.
    if (value.size() >= f.width || (!codePage && !validUtf8(value)) || hasControl(value)) return std::nullopt;
    if (value.size() > f.maxValue) return std::nullopt;  // longer than the editor allows: kept unnamed
    // loadText passes a directory through directorySetting, so one that this would change could
    // not come back as the same bytes.
    if (f.kind == FieldKind::directory && !value.empty() && directorySetting(value) != value) return std::nullopt;
    return NamedText{codePage ? cp437ToUtf8(value) : std::string(value), value.size()};
}

// The first match counts, both for dump and load, so an address that occurs twice always leads to
// the lower index.
int firstAkaWith(std::span<const AkaEntry> akas, const FtnAddress& address) {
    for (std::size_t i = 0; i < akas.size(); ++i)
        if (akas[i].address == address) return static_cast<int>(i);
    return -1;
}

// An AKA index is shown as its address where that names it, else as the number.
template <class Container>
void addAka(Container& out, std::span<const AkaEntry> akas, uint32_t index, std::string_view key = {}) {
    // The address is used only if reading it back gives the same index. With one address at 0 and
    // 3, index 0 is shown as the address and index 3 as the number 3. An empty slot is shown as
    // its number too.
    const bool byAddress = index < akas.size() && akas[index].address.zone != 0 &&
                           firstAkaWith(akas, akas[index].address) == static_cast<int>(index);
    // Decided at compile time, as a table has no push_back and an array takes no key.
    if constexpr (std::is_same_v<Container, toml::table>) {
        if (byAddress)
            out.insert(key, formatAddressFull(akas[index].address));
        else
            out.insert(key, static_cast<int64_t>(index));
    } else {
        if (byAddress)
            out.push_back(formatAddressFull(akas[index].address));
        else
            out.push_back(static_cast<int64_t>(index));
    }
}

}  // namespace

// The stored seconds are taken as UTC and written with offset zero. struct tm counts years from
// 1900 and months from 0, hence the two corrections.
toml::date_time tomlTime(uint32_t seconds) {
    const std::time_t t = seconds;
    std::tm tm{};
    gmtime_r(&t, &tm);
    return toml::date_time{toml::date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday},
                           toml::time{tm.tm_hour, tm.tm_min, tm.tm_sec}, toml::time_offset{}};
}

namespace {

// Byte 2, bit 4 gives "C5"; loadSecurityFlags undoes this.
std::string flagsText(int byte, int bit) {
    return std::string(1, static_cast<char>('A' + byte)) + std::to_string(bit + 1);
}

// Makes the group's table when its first field arrives, so a group whose fields were all skipped
// leaves no empty table. An empty group name means the record's own table.
toml::table& groupTable(toml::table& table, std::string_view group) {
    if (group.empty()) return table;
    if (!table.contains(group)) table.insert(group, toml::table{});
    return *table[group].as_table();
}

}  // namespace

unsigned lineOf(const toml::node& node) { return node.source().begin.line; }

// A missing key has no line, so an error about it points to the start of the table.
unsigned lineOf(const toml::table& table, std::string_view key) {
    if (const toml::node* node = table.get(key)) return lineOf(*node);
    return table.source().begin.line;
}

std::optional<FtnAddress> parseTextAddress(std::string_view text) {
    const auto parsed = parseAddressPrefix(text, PointRule::optional);
    // The parser reads a prefix, so the length test refuses anything behind the address. Zone 0
    // marks an empty slot in the records and can't be given as an address.
    if (!parsed || parsed->length != text.size() || parsed->address.zone == 0) return std::nullopt;
    return parsed->address;
}

// Looks at the stored bits and not at their meaning: an inverted flag counts when its bit is set,
// although its text value is then false.
bool fieldsHoldAnything(std::span<const StoredField> fields, std::span<const uint8_t> record) {
    for (const StoredField& f : fields) {
        if (f.width > 4) {
            if (!allZero(fieldBytes(record, f))) return true;
            continue;
        }
        // These kinds can share a byte with other fields, so only their own bits may count.
        const bool bitsOnly = f.kind == FieldKind::flag || f.kind == FieldKind::invertedFlag ||
                              (f.kind == FieldKind::choice && f.mask != 0);
        if ((readStored(record, f.offset, f.width) & (bitsOnly ? f.mask : wholeMask(f.width))) != 0) return true;
    }
    return false;
}

void dumpFields(std::span<const StoredField> fields, std::span<const uint8_t> record, toml::table& table,
                ByteCoverage& coverage, const DumpContext& context) {
    for (const StoredField& f : fields) {
        // readStored handles up to four bytes; wider fields are read from the record directly and
        // leave raw at 0.
        const uint32_t raw = f.width <= 4 ? readStored(record, f.offset, f.width) : 0;
        // Only for these three kinds is the mask a set of bits. For akaRef it is an offset and for
        // marker the value that stands for true, so those take the whole width.
        const uint32_t bits = f.mask != 0 && (f.kind == FieldKind::flag || f.kind == FieldKind::invertedFlag ||
                                              f.kind == FieldKind::choice)
                                  ? f.mask
                                  : wholeMask(f.width);
        // The bits are marked although no key is written, because the missing key is what stands
        // for the zero.
        if (f.omitWhenZero && (f.width > 4 ? allZero(fieldBytes(record, f)) : (raw & bits) == 0)) {
            if (f.width <= 4) coverage.markBits(f.offset, f.width, bits);
            continue;
        }
        if (f.secret && context.secrets == SecretsInDump::leaveOut) {
            // Marked as if it had been written; otherwise dumpUnnamed would put the secret into
            // the text as hex.
            coverage.mark(f.offset, f.width);
            continue;
        }
        toml::table& out = groupTable(table, f.group);
        switch (f.kind) {
            case FieldKind::flag:
            case FieldKind::invertedFlag:
                // The comparison works as exclusive or: a set bit gives true for a flag and false
                // for an inverted one.
                out.insert(f.key, ((raw & f.mask) != 0) != (f.kind == FieldKind::invertedFlag));
                coverage.markBits(f.offset, f.width, f.mask);
                break;
            case FieldKind::number:
                out.insert(f.key, static_cast<int64_t>(raw));
                coverage.mark(f.offset, f.width);
                break;
            case FieldKind::signedNumber:
                // Goes through int16_t to get the sign back: 0xFFFF becomes -1, not 65535.
                out.insert(f.key, static_cast<int64_t>(static_cast<int16_t>(raw)));
                coverage.mark(f.offset, f.width);
                break;
            case FieldKind::text:
            case FieldKind::directory:
                if (const auto value = namedText(record, f)) {
                    out.insert(f.key, value->text);
                    // One more for the closing zero. What lies behind it in the field stays
                    // unmarked, so old remains there survive in the unnamed bytes.
                    coverage.mark(f.offset, value->stored + 1);
                }
                break;
            case FieldKind::choice: {
                const uint32_t value = raw & bits;
                // A value without a name is still written as a number if the field has its bytes
                // to itself, which loadChoice accepts. In a masked field it gets no key.
                const Choice* named = nullptr;
                for (const Choice& c : f.choices)
                    if (c.value == value) named = &c;
                if (named)
                    out.insert(f.key, std::string(named->name));
                else if (f.mask == 0)
                    out.insert(f.key, static_cast<int64_t>(value));
                else
                    break;  // a bit pattern no choice has: left to the unnamed bytes
                coverage.markBits(f.offset, f.width, bits);
                break;
            }
            case FieldKind::time:
                // Zero means no time and gets no key, but its bytes are accounted for.
                if (raw != 0) out.insert(f.key, tomlTime(raw));
                coverage.mark(f.offset, f.width);
                break;
            case FieldKind::address:
            case FieldKind::akaAddress: {
                FtnAddress address;
                // Copied out, since an address inside the record need not be aligned for its type.
                std::memcpy(&address, record.data() + f.offset, sizeof address);
                // No address set: no key, and the bytes are left unmarked in case net, node or
                // point hold something.
                if (address.zone == 0) break;
                std::string textForm = formatAddressFull(address);
                if (f.kind == FieldKind::akaAddress) {
                    // The fakenet is the two bytes behind the address: address 2:5020/1.0 with
                    // fakenet 100 is shown as "2:5020/1.0-100".
                    const uint32_t fakenet = readStored(record, f.offset + sizeof address, 2);
                    if (fakenet != 0) textForm += "-" + std::to_string(fakenet);
                }
                out.insert(f.key, textForm);
                coverage.mark(f.offset, f.width);
                break;
            }
            case FieldKind::akaRef:
                // With a mask the field stores the index plus the mask, and 0 means automatic:
                // mask 1 and raw 3 is AKA 2. A raw value below the mask wraps to a huge number in
                // the unsigned subtraction and so fails the range test.
                if (f.mask != 0 && raw == 0) {
                    out.insert(f.key, "auto");
                } else if (raw - f.mask < static_cast<uint32_t>(kAkaCount)) {
                    addAka(out, context.akas, raw - f.mask, f.key);
                } else {
                    break;
                }
                coverage.mark(f.offset, f.width);
                break;
            case FieldKind::akaSet: {
                toml::array set;
                // Bit a stands for AKA a. The field can't be wider than four bytes, as raw holds
                // no more.
                for (uint32_t a = 0; a < 8 * f.width; ++a)
                    if (raw & (1u << a)) addAka(set, context.akas, a);
                out.insert(f.key, std::move(set));
                coverage.mark(f.offset, f.width);
                break;
            }
            case FieldKind::groupLetter:
                if (raw == 0) break;
                // An area is in one group, so just one bit may be set: 4 & 3 is 0 and passes, 6 &
                // 5 is 4 and doesn't. Other patterns stay unnamed.
                if ((raw & (raw - 1)) != 0 || (raw & ~kGroupBits) != 0) break;
                for (int g = 0; g < kGroupCount; ++g)
                    if (raw == (1u << g)) out.insert(f.key, std::string(groupKey(g)));
                coverage.mark(f.offset, f.width);
                break;
            case FieldKind::groupSet: {
                std::string letters;
                for (int g = 0; g < kGroupCount; ++g)
                    if (raw & (1u << g)) letters += groupKey(g);
                out.insert(f.key, letters);
                // The six bits above Z are not shown and must not be marked, so that they reach
                // the unnamed bytes if set.
                coverage.markBits(f.offset, f.width, kGroupBits);
                break;
            }
            case FieldKind::securityFlags: {
                toml::array set;
                // Read byte by byte and not from raw, so the letter follows the position in the
                // record.
                for (int byte = 0; byte < 4; ++byte)
                    for (int bit = 0; bit < 8; ++bit)
                        if (record[f.offset + byte] & (1u << bit)) set.push_back(flagsText(byte, bit));
                out.insert(f.key, std::move(set));
                coverage.mark(f.offset, f.width);
                break;
            }
            case FieldKind::numberSet: {
                toml::array set;
                for (int bit = 0; bit < 8; ++bit)
                    if (raw & (1u << bit)) set.push_back(bit + 1);
                out.insert(f.key, std::move(set));
                coverage.mark(f.offset, f.width);
                break;
            }
            case FieldKind::marker:
                // Only 0 and the mask have a meaning as false and true; another value would be
                // lost in a boolean and stays unnamed.
                if (raw != 0 && raw != f.mask) break;
                out.insert(f.key, raw == f.mask);
                coverage.mark(f.offset, f.width);
                break;
        }
    }
}

namespace {

// Loads one key into one field. It holds references only and is meant to live for a single load()
// call. Except in akaIndex, a bad value ends in fail() and leaves the field and the coverage as
// they were.
class FieldLoader {
public:
    FieldLoader(const StoredField& f, const toml::node& node, std::span<uint8_t> record, ByteCoverage& coverage,
                LoadContext& context)
        : f_(f), node_(node), record_(record), coverage_(coverage), context_(context) {}

    void load() {
        switch (f_.kind) {
            case FieldKind::flag:
            case FieldKind::invertedFlag:
            case FieldKind::marker: loadBool(); break;
            case FieldKind::number:
            case FieldKind::signedNumber: loadNumber(); break;
            case FieldKind::text:
            case FieldKind::directory: loadText(); break;
            case FieldKind::choice: loadChoice(); break;
            case FieldKind::time: loadTime(); break;
            case FieldKind::address:
            case FieldKind::akaAddress: loadAddress(); break;
            case FieldKind::akaRef: loadAkaRef(); break;
            case FieldKind::akaSet: loadAkaSet(); break;
            case FieldKind::groupLetter:
            case FieldKind::groupSet: loadGroups(); break;
            case FieldKind::securityFlags: loadSecurityFlags(); break;
            case FieldKind::numberSet: loadNumberSet(); break;
        }
    }

private:
    // Returns nothing, so that the loaders can write "return fail(...)" and leave in one step.
    void fail(const std::string& message) {
        context_.diagnostics.error(lineOf(node_), context_.where + " " + std::string(f_.key) + ": " + message);
    }
    // Replaces only the given bits, as flags share bytes: old 0x05 with value and bits 0x02 gives
    // 0x07. Marking the same bits is what lets loadUnnamed notice an overlap.
    void store(uint32_t value, uint32_t bits) {
        const uint32_t old = readStored(record_, f_.offset, f_.width);
        writeStored(record_, f_.offset, f_.width, (old & ~bits) | (value & bits));
        coverage_.markBits(f_.offset, f_.width, bits);
    }

    void loadBool() {
        const auto value = node_.value<bool>();
        // is_boolean is needed as well, because toml++ can convert a whole number to bool.
        if (!node_.is_boolean() || !value) return fail("expected true or false");
        // A marker owns its whole byte, unlike a flag, so false clears all of it.
        if (f_.kind == FieldKind::marker) return store(*value ? f_.mask : 0, 0xFF);
        const bool set = *value != (f_.kind == FieldKind::invertedFlag);
        store(set ? f_.mask : 0, f_.mask);
    }

    void loadNumber() {
        if (!node_.is_integer()) return fail("expected a whole number");
        const int64_t value = *node_.value<int64_t>();
        // zeroAllowed admits 0 outside the range, for fields where "0 or 5-10" is valid.
        const bool inRange = (value >= f_.minValue && value <= f_.maxValue) || (f_.zeroAllowed && value == 0);
        if (!inRange) {
            std::string range = std::to_string(f_.minValue) + "-" + std::to_string(f_.maxValue);
            if (f_.zeroAllowed) range = "0 or " + range;
            return fail(std::to_string(value) + " is out of range (" + range + ")");
        }
        // A negative number is cut to the width in two's complement: -1 in two bytes is stored as
        // 0xFFFF, which dumpFields reads back as -1.
        store(static_cast<uint32_t>(value), wholeMask(f_.width));
    }

    // The order matters: the value is checked as typed, then brought into its stored form, and
    // only that form is measured and written.
    void loadText() {
        if (!node_.is_string()) return fail("expected a text in quotes");
        std::string value = *node_.value<std::string>();
        if (hasControl(value)) return fail("control characters are not allowed");
        if ((f_.textRules & kTextNoBlanks) && value.find(' ') != std::string::npos)
            return fail("blanks are not allowed");
        if ((f_.textRules & kTextBareName) && value.find_first_of("/\\") != std::string::npos)
            return fail("a file name in the system directory, without a path");
        // Before the length tests, since this can change the length.
        if (f_.kind == FieldKind::directory && !value.empty()) value = directorySetting(value);
        if (f_.textRules & kTextUpperCase)
            for (char& c : value) c = toUpperAscii(c);
        if (f_.textRules & kTextCodePage) {
            std::string refused;
            // From here on the length that counts is that of the converted text, with one byte for
            // each character. The message still shows the text as it was typed.
            std::optional<std::string> stored = utf8ToCp437(value, refused);
            if (!stored) return fail("\"" + refused + "\" has no code in code page 437, the bases' character set");
            if (stored->size() > f_.maxValue || stored->size() >= f_.width)
                return fail("\"" + value + "\" is " + std::to_string(stored->size()) +
                            " characters long; the field holds " + std::to_string(f_.maxValue));
            value = std::move(*stored);
        }
        // Two limits: characters against what the editor allows, and bytes against the width,
        // where one must remain for the closing zero. Code page text has passed both already, and
        // the character count can't exceed its byte count.
        if (characterCount(value) > f_.maxValue || value.size() >= f_.width)
            return fail("\"" + value + "\" is " + std::to_string(characterCount(value)) +
                        " characters long; the field holds " + std::to_string(f_.maxValue));
        if ((f_.textRules & kTextExistingFile) && !value.empty() && !isRegularFile(value))
            return fail("the file \"" + value + "\" does not exist");
        // The whole field is cleared first, so nothing of a longer earlier text remains behind the
        // new one. The zero that ends the text comes from this as well.
        std::memset(record_.data() + f_.offset, 0, f_.width);
        std::memcpy(record_.data() + f_.offset, value.data(), value.size());
        // Marks up to the closing zero and no further, as dumpFields does, so an unnamed run may
        // still fill the bytes behind it.
        coverage_.mark(f_.offset, value.size() + 1);
    }

    void loadChoice() {
        const uint32_t bits = f_.mask != 0 ? f_.mask : wholeMask(f_.width);
        // A number is taken only where dumpFields may write one, in a field without a mask.
        if (node_.is_integer() && f_.mask == 0) {
            const int64_t value = *node_.value<int64_t>();
            if (value < 0 || value > static_cast<int64_t>(bits))
                return fail(std::to_string(value) + " is out of range");
            return store(static_cast<uint32_t>(value), bits);
        }
        // Empty when the node is no text; the message then says "the value" instead of quoting it.
        const auto text = node_.value<std::string>();
        if (text)
            for (const Choice& c : f_.choices)
                if (c.name == *text) return store(c.value, bits);
        std::string names;
        for (const Choice& c : f_.choices) names += (names.empty() ? "\"" : ", \"") + std::string(c.name) + "\"";
        fail((text ? "\"" + *text + "\"" : std::string("the value")) + " is not one of " + names);
    }

    void loadTime() {
        const auto* value = node_.as_date_time();
        if (!value) return fail("expected a date and time (1996-05-01T12:00:00Z)");
        const toml::date_time& dt = value->get();
        std::tm tm{};
        tm.tm_year = dt.date.year - 1900;
        tm.tm_mon = dt.date.month - 1;
        tm.tm_mday = dt.date.day;
        tm.tm_hour = dt.time.hour;
        tm.tm_min = dt.time.minute;
        tm.tm_sec = dt.time.second;
        // timegm reads the parts as UTC, independent of the time zone of the machine.
        int64_t seconds = static_cast<int64_t>(timegm(&tm));
        // 14:00 at +02:00 has an offset of 120 minutes, so 7200 seconds go off and 12:00 UTC is
        // stored. A time without an offset counts as UTC.
        if (dt.offset) seconds -= static_cast<int64_t>(dt.offset->minutes) * 60;
        // 0 is refused because it stands for no time in the record; the upper bound is what four
        // bytes hold.
        if (seconds <= 0 || seconds > static_cast<int64_t>(UINT32_MAX)) return fail("the time is out of range");
        store(static_cast<uint32_t>(seconds), UINT32_MAX);
    }

    // Nothing is written until both the address and the fakenet have been accepted.
    void loadAddress() {
        const auto text = node_.value<std::string>();
        if (!text) return fail("expected an address in quotes (\"2:5020/1.0\")");
        std::string_view addressText = *text;
        uint32_t fakenet = 0;
        if (f_.kind == FieldKind::akaAddress) {
            if (const std::size_t dash = addressText.find('-'); dash != std::string_view::npos) {
                const std::string digits(addressText.substr(dash + 1));
                char* end = nullptr;
                const unsigned long n = std::strtoul(digits.c_str(), &end, 10);
                // strtoul stops at the first character it can't use, so the end must be the end of
                // the text. It also accepts a minus sign, which is refused separately.
                if (digits.empty() || *end != '\0' || n == 0 || n > 65535 || digits[0] == '-')
                    return fail("bad fakenet in \"" + *text + "\" (1-65535)");
                fakenet = static_cast<uint32_t>(n);
                addressText = addressText.substr(0, dash);
            }
        }
        const auto address = parseTextAddress(addressText);
        if (!address) return fail("\"" + *text + "\" is no address of the form zone:net/node[.point] (zone 1-65535)");
        std::memcpy(record_.data() + f_.offset, &*address, sizeof *address);
        // Written even when the text has no fakenet, so that an old one in the record is cleared.
        if (f_.kind == FieldKind::akaAddress) writeStored(record_, f_.offset + sizeof *address, 2, fakenet);
        coverage_.mark(f_.offset, f_.width);
    }

    // Reports the error itself; a caller that gets nothing back must just stop, or the same entry
    // would be reported twice.
    std::optional<uint32_t> akaIndex(const toml::node& item) {
        if (item.is_integer()) {
            const int64_t value = *item.value<int64_t>();
            if (value >= 0 && value < kAkaCount) return static_cast<uint32_t>(value);
            fail(std::to_string(value) + " is no AKA number (0-31)");
            return std::nullopt;
        }
        const auto text = item.value<std::string>();
        if (text) {
            if (const auto address = parseTextAddress(*text)) {
                const int index = firstAkaWith(context_.akas, *address);
                if (index >= 0) return static_cast<uint32_t>(index);
                fail("\"" + *text + "\" is not one of the system's addresses");
                return std::nullopt;
            }
        }
        fail("expected one of the system's addresses or an AKA number (0-31)");
        return std::nullopt;
    }

    void loadAkaRef() {
        // Without a mask there is no value that means automatic, so "auto" goes on to akaIndex and
        // is refused there as no address.
        if (f_.mask != 0 && node_.value<std::string>() == "auto") return store(0, wholeMask(f_.width));
        // The reverse of dumpFields: AKA 2 with mask 1 is stored as 3, which keeps 0 free for
        // "auto".
        if (const auto index = akaIndex(node_)) store(*index + f_.mask, wholeMask(f_.width));
    }

    void loadAkaSet() {
        const toml::array* items = node_.as_array();
        if (!items) return fail("expected a list of addresses or AKA numbers");
        uint32_t set = 0;
        for (const toml::node& item : *items) {
            const auto index = akaIndex(item);
            if (!index) return;
            // Field width 2 has bits 0 to 15, so AKA 16 is refused instead of being cut off in
            // silence by the store.
            if (*index >= 8 * f_.width) return fail("AKA " + std::to_string(*index) + " does not fit this field");
            set |= 1u << *index;
        }
        store(set, wholeMask(f_.width));
    }

    void loadGroups() {
        const auto text = node_.value<std::string>();
        if (!text) return fail("expected group letters in quotes");
        uint32_t set = 0;
        // Order and repetition don't matter: "ACA" sets bits 0 and 2, which is 5. Small letters
        // are refused.
        for (char c : *text) {
            if (c < 'A' || c > 'Z') return fail("\"" + *text + "\": groups are the letters A-Z");
            set |= 1u << (c - 'A');
        }
        if (f_.kind == FieldKind::groupLetter) {
            // Tests the text and not the bits, so "AA" is refused too, and so is an empty text.
            if (text->size() != 1) return fail("\"" + *text + "\": an area belongs to exactly one group (A-Z)");
            return store(set, wholeMask(f_.width));
        }
        // Bits above Z are neither changed nor marked, which leaves them to the unnamed bytes. An
        // empty text is valid here and clears all groups.
        store(set, kGroupBits);
    }

    void loadSecurityFlags() {
        const toml::array* items = node_.as_array();
        if (!items) return fail("expected a list of flags (\"A1\" ... \"D8\")");
        uint8_t flags[4] = {};
        for (const toml::node& item : *items) {
            const auto text = item.value<std::string>();
            if (!text || text->size() != 2 || (*text)[0] < 'A' || (*text)[0] > 'D' || (*text)[1] < '1' ||
                (*text)[1] > '8')
                return fail("flags are \"A1\" ... \"D8\"");
            // "C5" sets bit 4 of byte 2, which is 0x10.
            flags[(*text)[0] - 'A'] |= static_cast<uint8_t>(1u << ((*text)[1] - '1'));
        }
        // Copied in byte order and only after the whole list has passed, so one bad flag leaves
        // the field alone.
        std::memcpy(record_.data() + f_.offset, flags, sizeof flags);
        coverage_.mark(f_.offset, f_.width);
    }

    void loadNumberSet() {
        const toml::array* items = node_.as_array();
        if (!items) return fail("expected a list of numbers 1-8");
        uint32_t set = 0;
        for (const toml::node& item : *items) {
            const auto value = item.value<int64_t>();
            // The type is tested first, so value is read only when the item is a whole number.
            if (!item.is_integer() || *value < 1 || *value > 8) return fail("expected a list of numbers 1-8");
            // Number 3 is bit 2, value 0x04.
            set |= 1u << (*value - 1);
        }
        store(set, 0xFF);
    }

    const StoredField& f_;
    const toml::node& node_;
    std::span<uint8_t> record_;
    ByteCoverage& coverage_;
    LoadContext& context_;
};

// Gives null both for a missing group and for a key of that name that is no table. loadFields
// treats the two alike; reportUnknownKeys reports the second.
const toml::table* subTable(const toml::table& table, std::string_view group) {
    if (group.empty()) return &table;
    const toml::node* node = table.get(group);
    return node ? node->as_table() : nullptr;
}

}  // namespace

// A missing key is no error and leaves the field as the record has it. fallback is either empty or
// laid out like the record.
void loadFields(std::span<const StoredField> fields, const toml::table& table, std::span<uint8_t> record,
                std::span<const uint8_t> fallback, ByteCoverage& coverage, LoadContext& context) {
    for (const StoredField& f : fields) {
        const toml::table* source = subTable(table, f.group);
        const toml::node* node = source ? source->get(f.key) : nullptr;
        if (node) {
            FieldLoader(f, *node, record, coverage, context).load();
        } else if (f.secret && !fallback.empty()) {
            // A dump can leave secrets out, so a secret without a key is taken from the fallback
            // instead of being lost.
            std::memcpy(record.data() + f.offset, fallback.data() + f.offset, f.width);
        }
    }
}

// Finds keys that loadFields would pass over without a word, since it only looks up the names it
// knows.
void reportUnknownKeys(std::span<const StoredField> fields, const toml::table& table,
                       std::span<const std::string_view> extraKeys, LoadContext& context) {
    std::set<std::string_view> groups;
    for (const StoredField& f : fields)
        if (!f.group.empty()) groups.insert(f.group);
    const auto known = [&](std::string_view group, std::string_view key) {
        for (const StoredField& f : fields)
            if (f.group == group && f.key == key) return true;
        // The extra keys count at the top level only; inside a group the same name is unknown.
        if (group.empty()) {
            for (std::string_view extra : extraKeys)
                if (extra == key) return true;
        }
        return false;
    };
    for (const auto& [key, node] : table) {
        if (groups.count(key.str())) {
            if (!node.is_table()) {
                context.diagnostics.error(lineOf(node),
                                          context.where + " " + std::string(key.str()) + ": expected a table");
                continue;
            }
            for (const auto& [subKey, subNode] : *node.as_table())
                if (!known(key.str(), subKey.str()))
                    context.diagnostics.error(lineOf(subNode), context.where + ": unknown key \"" +
                                                                   std::string(key.str()) + "." +
                                                                   std::string(subKey.str()) + "\"");
            // The name of a group is not a field, so it must not reach the test below.
            continue;
        }
        if (!known({}, key.str()))
            context.diagnostics.error(lineOf(node), context.where + ": unknown key \"" + std::string(key.str()) + "\"");
    }
}

// To be called when everything with a name has been dumped with the same coverage; a field dumped
// later would appear twice. With nothing left there is no key.
void dumpUnnamed(const ByteCoverage& coverage, std::span<const uint8_t> record, toml::table& table) {
    const std::vector<std::string> runs = coverage.unnamedRuns(record);
    if (runs.empty()) return;
    toml::array array;
    for (const std::string& run : runs) array.push_back(run);
    table.insert("unnamed", std::move(array));
}

// The coverage must be complete, with all named fields of the record loaded, or an overlap goes
// unnoticed.
void loadUnnamed(const toml::table& table, std::span<uint8_t> record, const ByteCoverage& coverage,
                 LoadContext& context) {
    const toml::node* node = table.get("unnamed");
    if (!node) return;
    const toml::array* runs = node->as_array();
    if (!runs) {
        context.diagnostics.error(lineOf(*node), context.where + " unnamed: expected a list of \"OFFSET:HEX\" texts");
        return;
    }
    for (const toml::node& item : *runs) {
        const auto text = item.value<std::string>();
        const auto run = text ? parseUnnamedRun(*text) : std::nullopt;
        if (!run) {
            context.diagnostics.error(lineOf(item), context.where + " unnamed: expected \"OFFSET:HEX\"");
            continue;
        }
        // Written as a subtraction so that a huge offset can't overflow a sum; the first test
        // keeps it from going below zero. In a record of 100 bytes, a run of 20 at offset 90 is
        // refused, as only 10 are left.
        if (run->offset > record.size() || run->bytes.size() > record.size() - run->offset) {
            context.diagnostics.error(lineOf(item), context.where + " unnamed: \"" + *text +
                                                        "\" reaches past the end of the record (" +
                                                        std::to_string(record.size()) + " bytes)");
            continue;
        }
        // The bytes are part of the question, because named fields can claim single bits of a byte
        // whose other bits come from here.
        if (coverage.overlaps(run->offset, run->bytes)) {
            context.diagnostics.error(lineOf(item),
                                      context.where + " unnamed: \"" + *text + "\" overlaps a named setting");
            continue;
        }
        // Added to what is there, so named bits in the same byte stay: 0x01 with a run byte of
        // 0x40 gives 0x41. A run can set bits but not clear them.
        for (std::size_t i = 0; i < run->bytes.size(); ++i) record[run->offset + i] |= run->bytes[i];
    }
}
