#pragma once
// jamnntpd, an NNTP server over JAM bases, as a peer in tests: started on 127.0.0.1 (in a private network
// namespace when one can be had), driven by a conversation, stopped again.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern const char kJamnntpdInstallHint[];

std::optional<std::string> findJamnntpd();

// A line-based NNTP client over one connected socket.
class NntpClient {
public:
    explicit NntpClient(int fd) : fd_(fd) {}
    ~NntpClient();
    NntpClient(const NntpClient&) = delete;
    NntpClient& operator=(const NntpClient&) = delete;

    bool send(const std::string& text);
    std::optional<std::string> line();
    // Sends a command line and returns the first reply line ("" when the connection failed).
    std::string command(const std::string& text);
    // Lines of a multi-line reply up to the "." line, dot-stuffing undone.
    std::optional<std::vector<std::string>> block();

private:
    int fd_;
    std::string buffer_;
};

// A connection to the server on the port, retried while it starts; none when it never answers.
std::optional<int> connectNntp(uint16_t port);

// The files the server is started with; all paths absolute.
struct JamnntpdFiles {
    std::string groups;  // "<TAG> A <AKA> <basepath>" per line
    std::string allow;   // "127.0.0.1 A A"
    std::string users;
    std::string xlat;  // a copy of /etc/jamnntpd.xlat
    std::string log;
    std::string echomailJam;  // where posts are listed
};

// Writes allow, users and xlat into dir and fills the names (groups and echomail.jam are the caller's).
JamnntpdFiles jamnntpdFilesIn(const std::string& dir, const std::string& groupsText, const std::string& echomailJam);

// Runs the server and the conversation (in a child process, which returns its result as a string), stops the
// server and returns the conversation's result. The server's life is bounded by timeout(1).
std::string runJamnntpd(const std::string& server, const JamnntpdFiles& files,
                        const std::function<std::string(uint16_t port)>& conversation);

// POSTs one article; the reply line of the server (240 on success), or an error text.
std::string postArticle(NntpClient& client, const std::string& from, const std::string& group,
                        const std::string& subject, const std::string& body);

// One article as the server sends it: its reply line ("220 n <id>"), headers and body (LF line ends).
struct NntpArticle {
    std::string reply;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string header(const std::string& name) const;
};

struct NntpGroupListing {
    std::string error;      // empty when the conversation went through
    std::string groupLine;  // "211 count first last group"
    unsigned count = 0, first = 0, last = 0;
    std::vector<NntpArticle> articles;  // ARTICLE first .. last, in order (refused ones with their reply only)
    std::string pastLastReply;          // the reply to ARTICLE last + 1
};

// Starts the server over the files' groups, selects the group and asks for every article number it reports.
NntpGroupListing listGroupWithJamnntpd(const std::string& server, const JamnntpdFiles& files, const std::string& group);
