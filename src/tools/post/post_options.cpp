/*
 * Turns the words behind the area tag into PostOptions, one keyword at a time, with fullAddress
 * checking that -dest holds an address and nothing more. The -kludge values collect, while a
 * repeated -from, -to, -subj or -dest replaces the earlier one.
 */
#include "tools/post/post_options.h"

#include <cstdlib>
#include <string_view>

#include "common/run/logging.h"
#include "common/text/printable_text.h"
#include "common/text/text_compare.h"

namespace {

constexpr size_t kNameLength = 35;

// "zone:net/node" with an optional ".point", nothing after it.
std::optional<FtnAddress> fullAddress(std::string_view text) {
    const std::optional<ParsedAddress> parsed = parseAddressPrefix(text, PointRule::optional);
    if (!parsed || parsed->length != text.size()) return std::nullopt;
    return parsed->address;
}

}  // namespace

PostOptionsStatus parsePostOptions(const std::vector<std::string>& words, PostKind kind, PostOptions& options) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A value cannot begin with a dash: in -subj -to Bob the subject gets no value and -to is
        // read as a keyword.
        const bool hasValue = i + 1 < words.size() && !words[i + 1].starts_with('-');
        const std::string value = hasValue ? words[i + 1] : std::string();
        const auto is = [&](std::string_view keyword) { return compareNoCase(word, keyword) == 0; };
        if (is("-from")) {
            options.from = value.substr(0, kNameLength);
        } else if (is("-to")) {
            options.to = value.substr(0, kNameLength);
        } else if (is("-subj")) {
            options.subject = value;  // cut where it is stored: a file to attach is checked whole
        } else if (is("-aka")) {
            // A missing value becomes -1, which fails the range check and leaves aka unchanged.
            const int aka = hasValue ? std::atoi(value.c_str()) : -1;
            if (aka >= 0 && aka < kAkaCount) options.aka = aka;
        } else if (is("-kludge")) {
            if (hasValue) options.kludges.push_back(value);
        } else if (is("-dest") && kind == PostKind::netmail) {
            options.destination = fullAddress(value);
            if (!options.destination) return PostOptionsStatus::badDestination;
        } else {
            logPrintf(LOG_ALWAYS, "Illegal command line option: %s", printableText(word).c_str());
            // Skips just this word, so a value behind it is looked at next and logged as well.
            continue;
        }
        if (hasValue) ++i;
    }
    return PostOptionsStatus::ok;
}
