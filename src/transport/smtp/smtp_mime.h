#pragma once
// The pieces of a bundle mail: base64 lines of an attachment and the plain-text body lines.
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kMimeBoundary = "~---~toLVO_bOUNDARY~---~";
inline constexpr size_t kBase64PieceBytes = 54;  // one line of 72 characters
inline constexpr size_t kBodyLineWidth = 65;

// Standard alphabet with "=" padding.
std::string base64Encode(std::string_view bytes);

// The body text (lines end at LF) as lines to send: a line longer than 65 characters is broken at the last blank
// before its 66th character (the blank dropped), and a line that begins with "." gets a second one, which the server
// takes off again (a lone "." sent as ". " would arrive as a blank line).
std::vector<std::string> smtpBodyLines(std::string_view text);

// Every byte is printable (no CR, LF or other control byte): safe inside an SMTP command or a header.
[[nodiscard]] bool isHeaderSafe(std::string_view text);
// local@domain with no blanks, angle brackets or control bytes.
[[nodiscard]] bool isMailAddress(std::string_view text);
// A display name inside double quotes: '"' and '\' escaped.
std::string quotedName(std::string_view name);
