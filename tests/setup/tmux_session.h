#pragma once
// A program run on a real terminal: a detached tmux server of its own (unique socket), keys
// sent with send-keys, the screen read back with capture-pane. The server is killed at the end.
#include <string>
#include <string_view>
#include <vector>

class TmuxSession {
public:
    // command runs under sh with TERM and the locale set; after it ends the pane prints
    // "EXIT=<code>" and the terminal modes (stty -a) and stays open.
    TmuxSession(int width, int height, const std::string& command);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    void keys(const std::vector<std::string>& names);  // tmux key names: Enter, Escape, F10, C-Left, M-a
    void literal(std::string_view text);               // typed as it is
    void bytes(std::string_view hex);                  // raw bytes, as hex pairs ("1b 5b 31 7e")
    void resize(int width, int height);
    // A tmux format of the pane, such as "#{cursor_flag}".
    std::string paneFormat(std::string_view format) const;
    std::string screen(bool withAttributes = false) const;
    std::vector<std::string> lines() const;
    // Polls the screen until the text shows, for a few seconds; false on time-out.
    bool waitFor(std::string_view text) const;

private:
    std::string tmux() const;
    std::string socket_;
};

// Output of a shell command.
std::string commandOutput(const std::string& command);
// Single-quoted for sh.
std::string shellQuote(std::string_view text);
// Waits for a line in a file (written by the demo), for a few seconds.
bool waitForFileLine(const std::string& path, std::string_view text);
std::string fileText(const std::string& path);
