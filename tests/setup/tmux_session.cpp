/*
 * Turns each operation into a shell command line for tmux and runs it, with the session's own
 * socket name in front. Sending keys doesn't wait for the program to react, so callers alternate
 * keys with waitFor, which captures the screen again and again until the text shows. The free
 * functions supply the quoting, the captured output and the same kind of polling for a file.
 */
#include "tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr int kPolls = 1000;  // 1000 x 20 ms: 20 seconds at the most, for a machine busy with other tests
constexpr auto kPollPause = std::chrono::milliseconds(20);
std::atomic<int> sessionCounter{0};

}  // namespace

// Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'. Empty text gives '', which still counts as an
// argument.
std::string shellQuote(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Finds the text anywhere in the file, not just as a whole line. A file that doesn't exist yet
// reads as empty, so the wait may begin before it is created.
bool waitForFileLine(const std::string& path, std::string_view text) {
    for (int i = 0; i < kPolls; ++i) {
        if (fileText(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(kPollPause);
    }
    return false;
}

TmuxSession::TmuxSession(int width, int height, const std::string& command) {
    // The process id separates test programs running at the same time, the counter separates
    // sessions within one.
    socket_ = "tolvo-setup-" + std::to_string(getpid()) + "-" + std::to_string(sessionCounter++);
    std::string wrapped =
        "env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 " + command + "; echo EXIT=$?; stty -a; exec sleep 60";
    // Quoting keeps $? from the outer shell, so the pane's shell expands it after the command has
    // ended.
    std::string start = tmux() + " new-session -d -s demo -x " + std::to_string(width) + " -y " +
                        std::to_string(height) + " " + shellQuote(wrapped);
    std::system(start.c_str());
}

// Output is dropped because the server may be gone already, once the final sleep has run out.
TmuxSession::~TmuxSession() { std::system((tmux() + " kill-server >/dev/null 2>&1").c_str()); }

std::string TmuxSession::tmux() const { return "tmux -L " + socket_ + " -f /dev/null"; }

void TmuxSession::keys(const std::vector<std::string>& names) {
    std::string command = tmux() + " send-keys -t demo";
    for (const auto& name : names) command += " " + shellQuote(name);
    std::system(command.c_str());
}

void TmuxSession::literal(std::string_view text) {
    std::system((tmux() + " send-keys -t demo -l " + shellQuote(text)).c_str());
}

// The hex text stays unquoted so that the shell splits it into one argument per byte, as -H needs.
void TmuxSession::bytes(std::string_view hex) {
    std::system((tmux() + " send-keys -t demo -H " + std::string(hex)).c_str());
}

void TmuxSession::resize(int width, int height) {
    std::system(
        (tmux() + " resize-window -t demo -x " + std::to_string(width) + " -y " + std::to_string(height)).c_str());
}

std::string TmuxSession::paneFormat(std::string_view format) const {
    std::string out = commandOutput(tmux() + " display-message -p -t demo " + shellQuote(format));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string TmuxSession::screen(bool withAttributes) const {
    return commandOutput(tmux() + " capture-pane -p " + (withAttributes ? "-e " : "") + "-t demo");
}

std::vector<std::string> TmuxSession::lines() const {
    std::vector<std::string> out;
    std::stringstream in(screen());
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// Text already on the screen returns true at once, so wait for something only the new screen
// shows. Text broken over two rows is not found.
bool TmuxSession::waitFor(std::string_view text) const {
    for (int i = 0; i < kPolls; ++i) {
        if (screen().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(kPollPause);
    }
    return false;
}
