/*
 * Turns raw bytes and text into pieces that fit a mail: base64 for attachments, body lines broken
 * and dot-stuffed for the DATA phase, and checks and escaping for names and addresses. The
 * functions share no state and can be called in any order.
 */
#include "transport/smtp/smtp_mime.h"

std::string base64Encode(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Full groups rounded up: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = 0;
        // Missing bytes count as zero bits. "A" gives v = 0x410000 and so "QQ==".
        for (size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[v & 63] : '=';
    }
    return out;
}

namespace {

std::string stuffed(std::string line) {
    if (!line.empty() && line.front() == '.') line.insert(0, 1, '.');
    return line;
}

}  // namespace

std::vector<std::string> smtpBodyLines(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        while (line.size() > kBodyLineWidth) {
            // One character beyond the width is searched, so a blank right after 65 characters
            // still allows a full line.
            const size_t blank = line.substr(0, kBodyLineWidth + 1).rfind(' ');
            // A word longer than the width is not cut; the rest of the line goes out whole.
            if (blank == std::string_view::npos) break;
            out.push_back(stuffed(std::string(line.substr(0, blank))));
            line.remove_prefix(blank + 1);
        }
        out.push_back(stuffed(std::string(line)));
    }
    return out;
}

bool isHeaderSafe(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

bool isMailAddress(std::string_view text) {
    const size_t at = text.find('@');
    // Exactly one "@", with text on both sides: "@b", "a@" and "a@b@c" all fail.
    if (at == 0 || at == std::string_view::npos || at + 1 >= text.size() || text.find('@', at + 1) != text.npos)
        return false;
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7F || c == '<' || c == '>' || c == '"' || c == ',') return false;
    return true;
}

std::string quotedName(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}
