#pragma once
// Progress of a run on the console. On a terminal a line is rewritten in place ("\r") message by message; when
// stdout is a file or a pipe (cron mail, a mailer's log) one ended line per packet tells the same: how many
// messages, and how many went each way ("Pkt messages: 3 (HUDSON.ECHO: 2, NETMAIL (in transit): 1)").
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

enum class ConsoleKind { terminal, plain };

class ConsoleProgress {
public:
    ConsoleProgress();  // looks at stdout
    explicit ConsoleProgress(ConsoleKind kind) : kind_(kind) {}

    ConsoleKind kind() const { return kind_; }

    // "\rPkt message N -> " on a terminal; elsewhere only counted.
    void message(unsigned number);
    // A note on the current message (area tag, " -> Duplicate message" ...): written on a terminal, counted with
    // the message's other notes elsewhere.
    void note(std::string_view text);
    // The end of a packet: ends the rewritten line, or writes the packet's line.
    void endPacket();

private:
    void countMessageNote();

    ConsoleKind kind_;
    unsigned messages_ = 0;
    std::string messageNote_;                              // the notes of the current message
    std::vector<std::pair<std::string, unsigned>> notes_;  // per distinct note, in order of appearance
    std::unordered_map<std::string, size_t> noteIndex_;    // note -> its place in notes_
};
