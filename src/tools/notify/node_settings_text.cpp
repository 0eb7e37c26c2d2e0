/*
 * Turns the coded settings of a node into the words of the status report. The small functions each
 * translate one value, and nodeSettingsLines puts them into one block of lines ended by carriage
 * returns.
 */
#include "tools/notify/node_settings_text.h"

#include "common/text/string_printf.h"
#include "config/archiver_commands.h"
#include "config/records/node_record.h"

namespace {

constexpr uint8_t kNoArchiver = 0xFF;

const char* yesNo(uint16_t options, uint16_t bit) { return options & bit ? "Yes" : "No"; }

}  // namespace

std::string_view capabilityText(const NodeRecord& node) {
    return node.capability == kNodeStoneAge ? "Stone Age" : "Type 2+";
}

std::string_view outStatusText(const NodeRecord& node) {
    constexpr std::string_view kTexts[] = {"None", "Hold", "Crash", "Hold/Direct", "Crash/Direct", "Direct"};
    return node.outStatus < std::size(kTexts) ? kTexts[node.outStatus] : "Unknown";
}

std::string compressionText(const ConfigRecord& cfg, const NodeRecord& node) {
    // Tested before the slot lookup, so that a node without a method reads "None" and not
    // "UNKNOWN".
    if (node.archiver == kNoArchiver) return "None";
    if (compressionSlot(node.archiver) < 0) return "UNKNOWN";
    const std::string_view command = compressionCommand(cfg, node.archiver);
    const size_t programEnd = std::min(command.find(' '), command.size());
    // Only the part before the first blank is searched, so a slash in an argument is not taken for
    // a path separator. "C:\UTIL\PACK.EXE /a" gives "PACK.EXE /a"; an empty command gives an empty
    // text.
    const size_t separator = command.substr(0, programEnd).find_last_of("\\/:");
    return std::string(command.substr(separator == std::string_view::npos ? 0 : separator + 1));
}

std::string nodeSettingsLines(const ConfigRecord& cfg, const NodeRecord& node) {
    const uint16_t options = node.options;
    // The arguments must follow the order of the labels. A string_view need not end in a null
    // character, hence the std::string copies; these live until the call is done.
    return stringPrintf(
        "Capability           %s\rNode status          %s\rAllow rescan         %s\rRemote maintenance   %s\r"
        "Compression program  %s\rMail archive status  %s\rTiny SEEN-BYs        %s\rReformat date        %s\r",
        std::string(capabilityText(node)).c_str(), options & kNodeActive ? "Active" : "Passive",
        yesNo(options, kNodeAllowRescan), yesNo(options, kNodeRemoteMaint), compressionText(cfg, node).c_str(),
        std::string(outStatusText(node)).c_str(), yesNo(options, kNodeTinySeenBy), yesNo(options, kNodeReformatDate));
}
