#include "setup/author_message/author_menu.h"

#include <vector>

#include "common/text/field_text.h"
#include "platform/clock.h"
#include "setup/author_message/author_message.h"
#include "setup/ui/dialogs.h"

namespace {

// The request as it will go, line by line, in a window above the question.
bool requestShown(UiContext& ui, const std::string& request) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < request.size();) {
        const size_t end = std::min(request.find('\n', at), request.size());
        lines.push_back(request.substr(at, std::min<size_t>(end - at, 70)));
        at = end + 1;
    }
    const int height = static_cast<int>(std::min<size_t>(lines.size(), 14));
    if (!ui.windows.openWindow(" Request to be sent ", 3, 1, 76, 2 + height)) return false;
    const Paint paint = ui.paint(ColourEntry::label, ColourEntry::windowBackground, 15);
    for (int i = 0; i < height; ++i) ui.screen.putText(lines[static_cast<size_t>(i)], 5, 2 + i, paint);
    return true;
}

}  // namespace

void sayHiToAuthor(UiContext& ui, const ConfigRecord& config) {
    const std::string server(fieldText(config.authorServer));
    if (server.empty()) {
        messageBox(ui, " * Service not available * : set the Author server in System info, Internet");
        return;
    }
    const std::string message = askText(ui, " Message to author ", "Hi!").substr(0, kAuthorMessageMax);
    if (message.empty()) return;
    const std::string request = authorRequest(config, message, timeNow());
    const bool shown = requestShown(ui, request);
    const int answer = askYesNo(ui, "Send to " + server + " ?", 'N');
    if (shown) ui.windows.closeWindow();
    if (answer != 'Y') return;
    ui.screen.putTextFill("Sending message...", ' ', kScreenWidth, 0, kHelpRow, Paint{4, 8, 135});
    messageBox(ui, sendAuthorMessage(server, request, AuthorTimeouts{}));
}
