/*
 * Saves the state of a packet's hand-over as a small text file next to the packet and reads it
 * back. The note has one value per line between a version line and an end line. Writer and reader
 * agree only through the line positions, so a change of layout must be made in both and needs a
 * new version line. A note that is cut short, has a wrong number of lines or holds numbers out of
 * range gives nullopt.
 */
#include "transport/bundles/bundle_handover.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/file_handle.h"
#include "platform/file_ops.h"

namespace {

constexpr std::string_view kFirstLine = "hand-over 2";
constexpr std::string_view kFirstLineBeforeStart = "hand-over 1";  // a note of an older version, without the start
constexpr std::string_view kLastLine = "end";

std::string addressText(const FtnAddress& a) {
    return std::to_string(a.zone) + " " + std::to_string(a.net) + " " + std::to_string(a.node) + " " +
           std::to_string(a.point);
}

bool parseAddress(const std::string& text, FtnAddress& a) {
    unsigned z = 0, n = 0, f = 0, p = 0;
    if (std::sscanf(text.c_str(), "%u %u %u %u", &z, &n, &f, &p) != 4) return false;
    // Checked before narrowing, or 65536 would wrap to 0 and name a different address.
    if (z > 0xFFFF || n > 0xFFFF || f > 0xFFFF || p > 0xFFFF) return false;
    a = {static_cast<uint16_t>(z), static_cast<uint16_t>(n), static_cast<uint16_t>(f), static_cast<uint16_t>(p)};
    return true;
}

}  // namespace

std::string handOverNotePath(const std::string& readyPath) { return readyPath + std::string(kHandOverExtension); }

bool writeHandOverNote(const HandOverNote& note) {
    std::string text(kFirstLine);
    // The paths must not contain a line break: the reader counts the lines and would reject the
    // note.
    text += "\n" + std::to_string(note.archiver) + "\n" + (note.kind == BundleKind::compressed ? "1" : "0") + "\n" +
            (note.announcement == Announcement::needed ? "1" : "0") + "\n" + addressText(note.origin) + "\n" +
            addressText(note.destination) + "\n" + note.bundlePath + "\n" + note.bundleDir + "\n" +
            (note.start == BundleStart::fresh ? "1" : "0") + "\n" + std::string(kLastLine) + "\n";
    const std::string path = handOverNotePath(note.readyPath);
    File file;
    if (!file.open(path, kOpenWrite | kOpenCreate | kOpenTruncate)) return false;
    // Success needs all three steps, as close can still report a failed write.
    if (file.writeFully(text.data(), text.size()) && file.dataSync() && file.close()) return true;
    static_cast<void>(deleteFile(path));  // one cut short is removed as unfinished by the next run
    return false;
}

std::optional<HandOverNote> readHandOverNote(const std::string& notePath) {
    File file;
    if (!file.open(notePath, kOpenRead)) return std::nullopt;
    const int64_t size = file.size();
    // Limits the memory taken for a damaged file; an empty one is refused as well.
    if (size <= 0 || size > 65536) return std::nullopt;
    std::string text(static_cast<size_t>(size), '\0');
    if (!file.readFully(text.data(), text.size())) return std::nullopt;
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) return std::nullopt;  // cut short
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    const bool withStart = lines.size() == 10 && lines[0] == kFirstLine;
    if (!withStart && !(lines.size() == 9 && lines[0] == kFirstLineBeforeStart)) return std::nullopt;
    if (lines.back() != kLastLine) return std::nullopt;
    HandOverNote note;
    // notePath must end in kHandOverExtension: x.pkt.hov gives x.pkt.
    note.readyPath = notePath.substr(0, notePath.size() - kHandOverExtension.size());
    const unsigned long archiver = std::strtoul(lines[1].c_str(), nullptr, 10);
    // Without this, 256 would become 0 in the uint8_t, which is the code of another archiver.
    if (archiver > 0xFF) return std::nullopt;
    note.archiver = static_cast<uint8_t>(archiver);
    note.kind = lines[2] == "1" ? BundleKind::compressed : BundleKind::loose;
    note.announcement = lines[3] == "1" ? Announcement::needed : Announcement::alreadyMade;
    if (!parseAddress(lines[4], note.origin) || !parseAddress(lines[5], note.destination)) return std::nullopt;
    note.bundlePath = lines[6];
    note.bundleDir = lines[7];
    // In the older form lines[8] is already the end line, so it is not looked at and the start
    // counts as existing.
    note.start = withStart && lines[8] == "1" ? BundleStart::fresh : BundleStart::existing;
    // Of the two paths only the bundle's is required; an empty bundleDir is accepted.
    if (note.bundlePath.empty()) return std::nullopt;
    return note;
}

void removeHandOverNote(const std::string& readyPath) {
    static_cast<void>(deleteFile(handOverNotePath(readyPath)));  // one that stays is read again and finds its work done
}
