/*
 * Tests one node address, in its text form, against a list of masks. A template string is carried
 * from word to word: a word replaces all of it or its tail, and the result is compared with a
 * fresh copy of the address. The first match or the first error ends the walk.
 */
#include "tools/notify/node_masks.h"

#include <algorithm>
#include <string>

#include "common/text/ascii_case.h"

namespace {

// The template after the next word; false when the word needs a part the template does not have.
bool applyWord(std::string& templ, std::string_view word) {
    if (word == "*" || word.find(':') != std::string_view::npos) {
        templ = word;
        return true;
    }
    // Keeps the template up to and including the mark. After "2:280/5", the word "281/3" gives
    // "2:281/3", and "6" after that gives "2:281/6".
    const auto replaceAfter = [&](char mark) {
        const size_t at = templ.find(mark);
        if (at == std::string::npos) return false;
        templ = templ.substr(0, at + 1) + std::string(word);
        return true;
    };
    if (word.find('/') != std::string_view::npos) return replaceAfter(':');
    if (word.front() == '.') {
        // With no point in the template, find returns npos and all of it is kept: "2:280/5" and
        // ".1" give "2:280/5.1".
        templ = templ.substr(0, templ.find('.')) + std::string(word);
        return true;
    }
    return replaceAfter('/');
}

// Both strings are copies because both are changed until plain equality decides. Under "2:28?/5"
// the text "2:280/5" becomes "2:28?/5" and is equal; a "?" stands for exactly one digit. At "*"
// both are cut to the same length.
MaskError compare(std::string templ, std::string text, MaskWildcard& wildcard, bool& equal) {
    for (size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] == '?') {
            wildcard = MaskWildcard::met;
            if (i < text.size() && isDigitAscii(text[i])) text[i] = '?';
        } else if (templ[i] == '*') {
            wildcard = MaskWildcard::met;
            if (i + 1 != templ.size()) return MaskError::asteriskNotLast;
            // "2:280/5.*" names 2:280/5 too.
            const size_t cut = i > 0 && templ[i - 1] == '.' && text.size() == i - 1 ? i - 1 : i;
            templ.resize(cut);
            if (text.size() > cut) text.resize(cut);
            break;
        }
    }
    equal = templ == text;
    return MaskError::none;
}

}  // namespace

MaskMatch matchNodeMasks(const FtnAddress& address, std::string_view masks) {
    MaskMatch result;
    const std::string text = formatAddress(address);
    std::string templ;
    size_t pos = 0;
    while (pos < masks.size()) {
        const size_t start = masks.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) break;
        const size_t end = std::min(masks.find(' ', start), masks.size());
        pos = end;
        if (!applyWord(templ, masks.substr(start, end - start))) {
            result.error = MaskError::badNode;
            return result;
        }
        bool equal = false;
        result.error = compare(templ, text, result.wildcard, equal);
        if (result.error != MaskError::none) return result;
        if (equal) {
            result.matches = true;
            return result;
        }
    }
    return result;
}
