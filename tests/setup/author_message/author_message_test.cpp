// "Say Hi to the author" against a small server of the test on 127.0.0.1: the request it receives, long and
// hostile replies, a server that closes or never answers, and the item's questions.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "common/text/field_text.h"
#include "scripted_keys.h"
#include "setup/author_message/author_menu.h"
#include "setup/author_message/author_message.h"
#include "setup/ui/dialogs.h"

namespace {

enum class Answer { text, closeSilently, never };

// One connection: reads until the client ends its sending side, then answers.
class OneShotServer {
public:
    OneShotServer(Answer answer, std::string reply) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        EXPECT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &size), 0);
        port_ = ntohs(addr.sin_port);
        received_ = std::async(std::launch::async, [this, answer, reply] { return serve(answer, reply); });
    }
    ~OneShotServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // What the client sent; empty when none came within two seconds.
    std::string received() {
        if (received_.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return "(still serving)";
        return received_.get();
    }

private:
    std::string serve(Answer answer, const std::string& reply) {
        timeval wait{2, 0};
        ::setsockopt(listener_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) return {};
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) text.append(buffer, static_cast<size_t>(n));
        if (answer == Answer::text) (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        if (answer == Answer::never) std::this_thread::sleep_for(std::chrono::seconds(3));  // past the client's wait
        ::close(fd);
        return text;
    }

    int listener_ = -1;
    uint16_t port_ = 0;
    std::future<std::string> received_;
};

ConfigRecord systemConfig() {
    ConfigRecord c{};
    std::strcpy(c.sysopName, "Test Sysop");
    c.mailer = 3;
    c.akaList[0].address = {2, 5020, 999, 0};
    c.akaList[2].address = {2, 5020, 999, 1};  // entry 1 is empty and left out
    return c;
}

TEST(AuthorMessage, TheRequestCarriesItsLinesAndOnlyTheAddressesThatAreSet) {
    ConfigRecord c = systemConfig();
    const std::string request = authorRequest(c, "Hi!\nthere", 0);
    EXPECT_TRUE(request.starts_with("HELO TOLVOHI\nVERS: ")) << request;
    EXPECT_NE(request.find("\nTIME: "), std::string::npos);
    EXPECT_TRUE(
        request.ends_with("\nSYSO: Test Sysop\nMAIL: Binkley/Portal of Power\nADDR: 2:5020/999\n"
                          "ADDR: 2:5020/999.1\nMESG: Hi! there\n"))
        << request;
    EXPECT_EQ(request.find('\r'), std::string::npos);
    c.akaList[2] = AkaEntry{};
    const std::string single = authorRequest(c, "Hi!", 0);
    EXPECT_EQ(single.find("ADDR: "), single.rfind("ADDR: "));
}

TEST(AuthorMessage, TheAnswerIsShownAsOneSafeLine) {
    const std::string request = authorRequest(systemConfig(), "Hi!", 0);
    struct Case {
        Answer answer;
        std::string reply;
        std::string shown;
    };
    const Case cases[] = {
        {Answer::text, "Thanks, got it\r\nsecond line", "Thanks, got it"},
        {Answer::text, "\x1b[2J" + std::string(20000, 'x'), " [2J" + std::string(72, 'x')},
        {Answer::closeSilently, "", " Message send "},
    };
    for (const Case& c : cases) {
        OneShotServer server(c.answer, c.reply);
        EXPECT_EQ(sendAuthorMessage(server.address(), request, {}), c.shown);
        EXPECT_EQ(server.received(), request);
    }
}

// Whatever reaches a message box is one line of printable cells: a control byte would move the terminal's cursor.
TEST(AuthorMessage, TheMessageBoxShowsControlBytesAsDots) {
    Screen screen;
    UiContext ui(screen);
    ScriptedKeys scripted(screen, {key::enter});
    messageBox(ui,
               "a\x1b[2J\x07"
               "b\x7f\r\nsecond");
    const std::string row = rowText(scripted.seen(0), 11);
    EXPECT_NE(row.find("a.[2J.b."), std::string::npos) << row;
    EXPECT_EQ(row.find("second"), std::string::npos);
}

TEST(AuthorMessage, NoServerARefusedOneAndASilentOneEachSaySo) {
    EXPECT_EQ(sendAuthorMessage("", "x", {}), " * Service not available * ");
    EXPECT_EQ(sendAuthorMessage("127.0.0.1:notaport", "x", {}), " * Service not available * ");
    std::string refused;
    {
        OneShotServer closed(Answer::closeSilently, "");
        refused = closed.address();
    }
    EXPECT_EQ(sendAuthorMessage(refused, "x", {}), " * Connect to server failed * ");
    OneShotServer silent(Answer::never, "");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sendAuthorMessage(silent.address(), "x", AuthorTimeouts{2, 1}), " * No answer from server * ");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(silent.received(), "x");
}

// The item: nothing goes out without a server, on Esc, or without "Y" to the question that shows the request.
TEST(AuthorMessage, TheItemSendsOnlyAfterShowingTheRequestAndAYes) {
    ConfigRecord c = systemConfig();
    const auto run = [&](std::vector<uint16_t> keys) {
        Screen screen;
        UiContext ui(screen);
        ScriptedKeys scripted(screen, keys);
        sayHiToAuthor(ui, c);
        EXPECT_EQ(scripted.left(), 0u);
        EXPECT_EQ(scripted.overrun(), 0);
        std::string shown;
        for (size_t n = 0; n < scripted.waits(); ++n)
            for (int y = 0; y < kScreenHeight; ++y) shown += rowText(scripted.seen(n), y) + "\n";
        return shown;
    };
    EXPECT_NE(run({key::enter}).find("Service not available"), std::string::npos);

    OneShotServer server(Answer::text, "Hello back");
    setFieldText(c.authorServer, server.address());
    run({key::esc});         // the message window left: nothing asked, nothing sent
    run({key::enter, 'n'});  // the request shown, "N"
    const std::string shown = run({key::enter, 'y', key::enter});
    EXPECT_NE(shown.find("MESG: Hi!"), std::string::npos);
    EXPECT_NE(shown.find("Send to " + server.address() + " ?"), std::string::npos);
    EXPECT_NE(shown.find("Hello back"), std::string::npos);
    EXPECT_TRUE(server.received().ends_with("MESG: Hi!\n"));
}

}  // namespace
