#include "transport/bundles/flow_files.h"

#include <sys/stat.h>

#include "platform/file_handle.h"

FlowAddOutcome addToFlowFile(const std::string& flowPath, char prefix, const std::string& filePath) {
    FlowAddOutcome outcome;
    struct stat st {};
    outcome.created = ::stat(flowPath.c_str(), &st) != 0;
    File file;
    if (!file.open(flowPath, kOpenReadWrite | kOpenCreate)) return outcome;

    // Flow files are short lists; reading them whole also finds paths of any length.
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = file.read(buffer, sizeof buffer);
        if (n < 0) return outcome;
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    if (text.find(filePath) != std::string::npos) {
        outcome.result = FlowAddResult::AlreadyListed;
        return outcome;
    }
    std::string line;
    // A last line without its end (written by someone else) must not swallow ours.
    if (!text.empty() && text.back() != '\n') line = "\r\n";
    line += prefix;
    line += filePath;
    line += "\r\n";
    if (file.seek(0, SEEK_END) < 0 || !file.writeFully(line.data(), line.size()) || !file.close()) return outcome;
    outcome.result = FlowAddResult::Added;
    return outcome;
}
