/*
 * Runs jamnntpd for a single NNTP conversation and brings the outcome back to the test.
 * runJamnntpd forks a child that enters a private network namespace if it can, starts the server
 * there and talks to it through connectNntp and NntpClient. Just one string returns to the caller,
 * through a pipe; that is why encodeListing flattens what listGroup found and decodeListing builds
 * it up again.
 */
#include "support/jamnntpd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

const char kJamnntpdInstallHint[] =
    "jamnntpd is missing: install it with "
    "'dpkg --add-architecture i386 && apt-get update && apt-get install -y --no-install-recommends jamnntpd:i386' "
    "(the amd64 build of Debian 12 lists only every second message)";

std::optional<std::string> findJamnntpd() {
    for (const char* candidate : {"/usr/sbin/jamnntpd", "/usr/bin/jamnntpd", "/usr/local/sbin/jamnntpd"})
        if (access(candidate, X_OK) == 0) return candidate;
    return std::nullopt;
}

// The client owns the descriptor it was given, so the caller must not close it too.
NntpClient::~NntpClient() { close(fd_); }

bool NntpClient::send(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // A socket may take just part of the text, so the rest is sent in further rounds.
        const ssize_t n = write(fd_, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::optional<std::string> NntpClient::line() {
    for (;;) {
        // A read may bring half a line or several at once. What follows the first line end stays
        // in buffer_ for the next call, and an unfinished line waits for more.
        const size_t end = buffer_.find("\r\n");
        if (end != std::string::npos) {
            std::string out = buffer_.substr(0, end);
            buffer_.erase(0, end + 2);
            return out;
        }
        char chunk[4096];
        const ssize_t n = read(fd_, chunk, sizeof chunk);
        // At the end of the connection an unfinished line is not handed out.
        if (n <= 0) return std::nullopt;
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

std::string NntpClient::command(const std::string& text) {
    // "" stands for a failed send as well as for a missing reply.
    if (!send(text + "\r\n")) return "";
    return line().value_or("");
}

std::optional<std::vector<std::string>> NntpClient::block() {
    std::vector<std::string> lines;
    for (;;) {
        auto l = line();
        if (!l) return std::nullopt;
        // This is compared before the doubled dot is removed: a text line with a single dot
        // arrives as ".." and would otherwise pass for the end of the block.
        if (*l == ".") return lines;
        lines.push_back(l->starts_with("..") ? l->substr(1) : *l);
    }
}

std::optional<int> connectNntp(uint16_t port) {
    // The server may not be listening yet right after its start, so this tries for about five
    // seconds (200 x 25 ms), each time with a new socket.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
        close(fd);
        usleep(25 * 1000);
    }
    return std::nullopt;
}

namespace {

bool bringLoopbackUp() {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    // The present flags are read first, so that setting the two bits keeps the others.
    bool ok = ioctl(s, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP | IFF_RUNNING;
    ok = ok && ioctl(s, SIOCSIFFLAGS, &request) == 0;
    close(s);
    return ok;
}

// A port nobody uses now, for when no private network namespace can be had.
uint16_t freePort() {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    // The port stays 0 for bind to choose one; getsockname reads it back.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

JamnntpdFiles jamnntpdFilesIn(const std::string& dir, const std::string& groupsText, const std::string& echomailJam) {
    JamnntpdFiles files;
    files.groups = dir + "/groups";
    files.allow = dir + "/allow";
    files.users = dir + "/users";
    files.xlat = dir + "/xlat";
    files.log = dir + "/nntp.log";
    files.echomailJam = echomailJam;
    writeText(files.groups, groupsText);
    writeText(files.allow, "127.0.0.1 A A\n");
    writeText(files.users, "");
    std::error_code ec;
    // With the error code a missing table doesn't throw.
    std::filesystem::copy_file("/etc/jamnntpd.xlat", files.xlat, std::filesystem::copy_options::overwrite_existing, ec);
    return files;
}

// The conversation runs in a forked child. Variables it changes and test failures it records there
// don't reach the caller, so everything of interest must be in the string it returns.
std::string runJamnntpd(const std::string& server, const JamnntpdFiles& files,
                        const std::function<std::string(uint16_t port)>& conversation) {
    int channel[2];
    if (pipe(channel) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        uint16_t port = 11119;
        // In a namespace of its own the fixed port can't clash with anyone. This has to come
        // before the second fork, so that the server and the conversation are in the same
        // namespace.
        if (unshare(CLONE_NEWNET) != 0 || !bringLoopbackUp()) port = freePort();
        const pid_t daemon = fork();
        if (daemon == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            const std::string portText = std::to_string(port);
            // timeout ends the server after 60 seconds, even if the child is gone by then and
            // can't stop it.
            execlp("timeout", "timeout", "60", server.c_str(), "-p", portText.c_str(), "-g", files.groups.c_str(), "-a",
                   files.allow.c_str(), "-u", files.users.c_str(), "-x", files.xlat.c_str(), "-l", files.log.c_str(),
                   "-noecholog", "-echomailjam", files.echomailJam.c_str(), static_cast<char*>(nullptr));
            // Reached when timeout can't be run. _exit leaves out the exit handlers and buffered
            // output that the fork copied from the test program.
            _exit(127);
        }
        const std::string result = conversation(port);
        // The server holds a copy of the pipe's write end, so it has to end before the parent can
        // see the end of the data.
        kill(daemon, SIGTERM);
        waitpid(daemon, nullptr, 0);
        size_t done = 0;
        while (done < result.size()) {
            const ssize_t n = write(channel[1], result.data() + done, result.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    // With its own write end open, the parent would wait for the end of the data forever.
    close(channel[1]);
    std::string bytes;
    char chunk[4096];
    // Reading comes before waitpid: a result larger than the pipe holds would block the child in
    // write while the parent waited for it to exit.
    for (ssize_t n; (n = read(channel[0], chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<size_t>(n));
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return bytes;
}

std::string postArticle(NntpClient& client, const std::string& from, const std::string& group,
                        const std::string& subject, const std::string& body) {
    const std::string reply = client.command("POST");
    // 340 is the server's invitation to send the article.
    if (!reply.starts_with("340")) return "POST refused: " + reply;
    // The closing dot is put right behind the body, so a body that isn't empty must end with
    // "\r\n". Lines in it that begin with a dot must already have it doubled.
    client.send("From: " + from + "\r\nNewsgroups: " + group + "\r\nSubject: " + subject +
                "\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + body + ".\r\n");
    return client.line().value_or("no reply to the article");
}

std::string NntpArticle::header(const std::string& name) const {
    // The first header of that name wins, and the name must match in case; "" means that there is
    // none.
    for (const auto& [key, value] : headers)
        if (key == name) return value;
    return "";
}

namespace {

NntpGroupListing listGroup(uint16_t port, const std::string& group) {
    NntpGroupListing result;
    auto fd = connectNntp(port);
    if (!fd) {
        result.error = "cannot connect to jamnntpd";
        return result;
    }
    NntpClient client(*fd);
    const auto greeting = client.line();
    // Both 200 and 201 are greetings.
    if (!greeting || !greeting->starts_with("20")) {
        result.error = "no greeting: " + greeting.value_or("");
        return result;
    }
    result.groupLine = client.command("GROUP " + group);
    // A reply such as "211 5 1 5 name" gives a count of 5, first 1 and last 5; an error reply
    // yields fewer than three numbers.
    if (sscanf(result.groupLine.c_str(), "211 %u %u %u", &result.count, &result.first, &result.last) != 3) {
        result.error = "GROUP failed: " + result.groupLine;
        return result;
    }
    // The check for 0 ends the loop at once for an empty group given as 0 to 0, and also when n
    // wraps round after the largest number.
    for (unsigned n = result.first; n <= result.last && n != 0; ++n) {
        NntpArticle article;
        article.reply = client.command("ARTICLE " + std::to_string(n));
        // From here on an error still returns the articles read so far.
        if (article.reply.empty()) {
            result.error = "connection lost at ARTICLE " + std::to_string(n);
            return result;
        }
        if (!article.reply.starts_with("220")) {  // a deleted message, say: the reply is kept
            result.articles.push_back(std::move(article));
            continue;
        }
        const auto lines = client.block();
        if (!lines) {
            result.error = "article cut short";
            return result;
        }
        bool inBody = false;
        for (const std::string& l : *lines) {
            if (inBody) {
                article.body += l + "\n";
            } else if (l.empty()) {
                // The first empty line parts the headers from the body and isn't kept; later ones
                // belong to the body.
                inBody = true;
            } else if (const size_t colon = l.find(": "); colon != std::string::npos) {
                // The split is at the first ": ", so a value may contain another. A line without
                // one is left out.
                article.headers.emplace_back(l.substr(0, colon), l.substr(colon + 2));
            }
        }
        result.articles.push_back(std::move(article));
    }
    result.pastLastReply = client.command("ARTICLE " + std::to_string(result.last + 1));
    // If there is an article after all, its text must be read, or QUIT would get the text's first
    // line as its reply.
    if (result.pastLastReply.starts_with("220")) client.block();
    client.command("QUIT");
    return result;
}

// The listing between the networked child and the caller: length-prefixed strings.
void putText(std::string& out, const std::string& s) {
    // The length takes four bytes in the machine's own order, which will do because the same
    // program reads it.
    const uint32_t n = static_cast<uint32_t>(s.size());
    out.append(reinterpret_cast<const char*>(&n), 4).append(s);
}

class TextReader {
public:
    explicit TextReader(const std::string& in) : in_(in) {}
    std::string next() {
        uint32_t n = 0;
        // pos_ never passes the end of the input, so the subtraction can't wrap.
        if (in_.size() - pos_ < 4) {
            cut_ = true;
            return "";
        }
        std::memcpy(&n, in_.data() + pos_, 4);
        pos_ += 4;
        // A length beyond the rest marks the input as cut, and substr returns what there is.
        if (in_.size() - pos_ < n) cut_ = true;
        std::string s = in_.substr(pos_, n);
        pos_ += std::min<size_t>(n, in_.size() - pos_);
        return s;
    }
    // A number missing at the end reads as 0, so no loop starts on it.
    unsigned number() { return static_cast<unsigned>(std::strtoul(next().c_str(), nullptr, 10)); }
    bool cut() const { return cut_; }

private:
    const std::string& in_;
    size_t pos_ = 0;
    bool cut_ = false;
};

// The order of the fields is the whole format: decodeListing has to read them in just this order,
// with the counts ahead of the items.
std::string encodeListing(const NntpGroupListing& r) {
    std::string out;
    for (const std::string* s : {&r.error, &r.groupLine, &r.pastLastReply}) putText(out, *s);
    for (unsigned n : {r.count, r.first, r.last, static_cast<unsigned>(r.articles.size())})
        putText(out, std::to_string(n));
    for (const NntpArticle& a : r.articles) {
        putText(out, a.reply);
        putText(out, std::to_string(a.headers.size()));
        for (const auto& [key, value] : a.headers) {
            putText(out, key);
            putText(out, value);
        }
        putText(out, a.body);
    }
    return out;
}

NntpGroupListing decodeListing(const std::string& in) {
    TextReader reader(in);
    NntpGroupListing r;
    r.error = reader.next();
    r.groupLine = reader.next();
    r.pastLastReply = reader.next();
    r.count = reader.number();
    r.first = reader.number();
    r.last = reader.number();
    const unsigned articles = reader.number();
    // The test for cut input keeps a wrong count from adding empty articles without end.
    for (unsigned i = 0; i < articles && !reader.cut(); ++i) {
        NntpArticle a;
        a.reply = reader.next();
        const unsigned headers = reader.number();
        for (unsigned h = 0; h < headers && !reader.cut(); ++h) {
            // The key is read in a statement of its own, since the order in which arguments are
            // evaluated isn't fixed.
            std::string key = reader.next();
            a.headers.emplace_back(std::move(key), reader.next());
        }
        a.body = reader.next();
        r.articles.push_back(std::move(a));
    }
    // This also catches a child that died without a word and the plain text "pipe failed", whose
    // first four letters read as a length far beyond the rest.
    if (reader.cut()) r.error = "the NNTP child gave no whole result";
    return r;
}

}  // namespace

NntpGroupListing listGroupWithJamnntpd(const std::string& server, const JamnntpdFiles& files,
                                       const std::string& group) {
    return decodeListing(
        runJamnntpd(server, files, [&group](uint16_t port) { return encodeListing(listGroup(port, group)); }));
}
