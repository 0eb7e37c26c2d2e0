// Pack's SMTP pass against a real SMTP server (aiosmtpd on 127.0.0.1), and against ones that never answer, answer
// with the wrong code or close early.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <optional>
#include <regex>

#include "platform/clock.h"
#include "platform/process.h"
#include "tosser/pack/pack_system.h"
#include "transport/bundles/outbound_paths.h"

namespace {

const FtnAddress kMailNode{2, 5020, 1, 0};

// Debian's python3, which has aiosmtpd. A server started by the test on a free port, stopped by its PID; each message
// is saved as N.eml in dir.
class SmtpServer {
public:
    // mode: "real" (aiosmtpd), "retry" (aiosmtpd that answers the first mail's data with 451), "silent" (accepts,
    // notes it in the file "connected" and never answers), "wrong" (greets, then refuses HELO with 550), "close"
    // (greets and closes the connection), "endless" (greets, then answers HELO with "250-" lines without end),
    // "trickle" (greets one byte at a time, never ending the reply). Each stops by itself after two minutes; the
    // hostile ones also stop a connection after 30 s.
    SmtpServer(const std::string& dir, const char* mode) {
        const std::string script = dir + "server.py";
        std::ofstream(script) << R"(import sys, socket, time, asyncio, signal
signal.alarm(120)
d = sys.argv[1]
s = socket.socket(); s.bind(('127.0.0.1', 0)); port = s.getsockname()[1]
if sys.argv[2] == 'silent':
    s.listen(5); open(d + 'port', 'w').write(str(port))
    conns = []
    while True:
        conns.append(s.accept()); open(d + 'connected', 'w').write('yes')
if sys.argv[2] in ('endless', 'trickle'):
    s.listen(5); open(d + 'port', 'w').write(str(port))
    while True:
        c, _ = s.accept()
        end = time.time() + 30
        try:
            if sys.argv[2] == 'endless':
                c.sendall(b'220 ok\r\n'); c.recv(1024)
                while time.time() < end: c.sendall(b'250-more\r\n' * 100)
            else:
                while time.time() < end:
                    for b in b'220-slow\r\n':
                        c.sendall(bytes([b])); time.sleep(0.1)
        except OSError:
            pass
        c.close()
if sys.argv[2] in ('wrong', 'close'):
    s.listen(5); open(d + 'port', 'w').write(str(port))
    while True:
        c, _ = s.accept()
        c.sendall(b'220 scripted\r\n')
        if sys.argv[2] == 'close':
            c.close(); continue
        c.recv(1024); c.sendall(b'550 not you\r\n'); time.sleep(0.2); c.close()
s.close()
from aiosmtpd.controller import Controller
class H:
    n = 0
    async def handle_DATA(self, server, session, envelope):
        H.n += 1
        open(d + str(H.n) + '.eml', 'wb').write(envelope.original_content)
        return '451 try again later' if sys.argv[2] == 'retry' and H.n == 1 else '250 OK'
c = Controller(H(), hostname='127.0.0.1', port=port); c.start()
open(d + 'port', 'w').write(str(port))
time.sleep(120)
)";
        pid_ = fork();
        if (pid_ == 0) {
            execl("/usr/bin/python3", "python3", script.c_str(), dir.c_str(), mode, nullptr);
            _exit(127);
        }
        for (int i = 0; i < 200 && port.empty(); ++i) {
            usleep(50000);
            port = readFile(dir + "port");
        }
    }
    ~SmtpServer() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    std::string port;

private:
    pid_t pid_ = -1;
};

class PackSmtpTest : public ::testing::Test {
protected:
    PackSystem s;
    void SetUp() override {
        NodeRecord& n = s.addNode(kMailNode);
        n.email.set("node1@example.org");
        n.sysopName.set("Node One");
        s.config().internetOptions |= kInternetSendSmtp;
        setFieldText(s.config().emailAddress, "tosser@example.org");
        setFieldText(s.config().sysopName, "Test Sysop");
        s.writeRules({"*"});
    }
    void useServer(const std::string& port) {
        setFieldText(s.config().smtpServer, "127.0.0.1:" + port);
        s.write();
    }
    // A server of that mode in the system directory, named in the configuration.
    void serve(const char* mode) {
        server.emplace(s.path(""), mode);
        ASSERT_FALSE(server->port.empty());
        useServer(server->port);
    }
    std::optional<SmtpServer> server;
};

// The netmail's packet and the flow-file line that announces it wait for the next run.
void expectBundleWaits(const PackSystem& s) {
    EXPECT_EQ(s.outboundPackets().size(), 1u);
    EXPECT_TRUE(s.exists("outbound/139c0001.flo"));
}

TEST_F(PackSmtpTest, BundleArrivesAsAttachmentAndIsDeleted) {
    ASSERT_NO_FATAL_FAILURE(serve("real"));
    s.dir.write("email.txt", ".\r\nline\r\n");
    s.writeNetmail(1, {kUs, kMailNode});
    const ProgramResult r = s.pack();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Sending mail for node 2:5020/1 to node1@example.org")) << r.output;
    EXPECT_TRUE(has(r.output, "SMTP connection closed"));
    const std::string mail = readFile(s.path("1.eml"));
    ASSERT_FALSE(mail.empty());
    EXPECT_TRUE(has(mail, "Content-Disposition: attachment; filename="));
    EXPECT_TRUE(has(mail, "\r\n.\r\nline\r\n")) << mail;
    EXPECT_TRUE(s.outboundPackets().empty()) << "the '^' packet is deleted once mailed";
    EXPECT_FALSE(s.exists("outbound/139c0001.flo"));
}

TEST_F(PackSmtpTest, SilentServerChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(serve("silent"));
    s.writeNetmail(1, {kUs, kMailNode});
    const ProgramResult r = runProgramUnder({"env", "TOLVO_SMTP_TIMEOUT=1"}, s.system, "TolvoW64", {"Pack"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "Socket receive error")) << r.output;
    EXPECT_TRUE(has(r.output, "Can't connect to host"));
    expectBundleWaits(s);
}

// A server that refuses, goes away, answers without end or one byte at a time: the failure is logged, the packet
// and its flow file stay, and the run ends in time (a reply gets 5 s in all, however it trickles).
TEST_F(PackSmtpTest, FailingServersChangeNothingAndEndInTime) {
    struct Case {
        const char* mode;
        const char* message;
    };
    for (const Case& c : {Case{"wrong", "Expected 250, received 550"}, Case{"close", "Socket receive error"},
                          Case{"endless", "SMTP reply has too many lines"}, Case{"trickle", "Socket receive error"}}) {
        SCOPED_TRACE(c.mode);
        PackSystem fresh;
        NodeRecord& n = fresh.addNode(kMailNode);
        n.email.set("node1@example.org");
        fresh.config().internetOptions |= kInternetSendSmtp;
        setFieldText(fresh.config().emailAddress, "tosser@example.org");
        fresh.writeRules({"*"});
        SmtpServer server(fresh.path(""), c.mode);
        ASSERT_FALSE(server.port.empty());
        setFieldText(fresh.config().smtpServer, "127.0.0.1:" + server.port);
        fresh.write();
        fresh.writeNetmail(1, {kUs, kMailNode});
        const int64_t start = monotonicMs();
        const ProgramResult r = runProgramUnder({"env", "TOLVO_SMTP_TIMEOUT=5"}, fresh.system, "TolvoW64", {"Pack"});
        EXPECT_LT(monotonicMs() - start, 30000);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(has(r.output, c.message)) << r.output;
        expectBundleWaits(fresh);
    }
}

// A "#" line of a flow file: the file is mailed, then truncated to nothing (it stays); the flow file goes.
TEST_F(PackSmtpTest, TruncateLinesAreEmptiedAfterSending) {
    ASSERT_NO_FATAL_FAILURE(serve("real"));
    s.dir.write("outbound/0000abcd.mo0", "bundle bytes");
    s.dir.write("outbound/139c0001.flo", "#" + s.path("outbound/0000abcd.mo0") + "\r\n");
    const ProgramResult r = s.pack();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(readFile(s.path("1.eml")), "filename=0000abcd.mo0")) << r.output;
    EXPECT_TRUE(s.exists("outbound/0000abcd.mo0"));
    EXPECT_EQ(readFile(s.path("outbound/0000abcd.mo0")), "");
    EXPECT_FALSE(s.exists("outbound/139c0001.flo"));
}

// SIGTERM while Pack waits for a server that never answers (60 s time-out): the run stops at once the orderly way,
// with exit code 1, and the packet and its flow file wait for the next run.
TEST_F(PackSmtpTest, StopSignalEndsTheWaitForAServer) {
    ASSERT_NO_FATAL_FAILURE(serve("silent"));
    s.writeNetmail(1, {kUs, kMailNode});
    const std::string output = s.path("pack-output");
    const StartedProgram pack = startProgram(
        {"sh", "-c", "TOLVO=\"$1\" exec \"$0\" Pack >\"$2\" 2>&1", programPath("TolvoW64"), s.path(""), output});
    ASSERT_TRUE(pack.running());
    for (int i = 0; i < 600 && !s.exists("connected"); ++i) usleep(50000);
    ASSERT_TRUE(s.exists("connected"));
    usleep(200000);  // into the wait for the greeting
    const int64_t signalled = monotonicMs();
    ASSERT_EQ(::kill(pack.pid, SIGTERM), 0);
    const ProcessStatus status = waitProgram(pack);
    EXPECT_LT(monotonicMs() - signalled, 20000);
    const std::string text = readFile(output);
    EXPECT_EQ(status.status, 1) << text;
    EXPECT_TRUE(has(text, "Stopped by signal 15")) << text;
    expectBundleWaits(s);
}

// The Message-ID header of a mail the server saved, with the system's address on its right side; empty when none.
std::string messageIdOf(const std::string& mail) {
    static const std::regex header("\r\nMessage-ID: (<[0-9a-f]{16}@f999\\.n5020\\.z2\\.ftn>)\r\n");
    std::smatch found;
    return std::regex_search(mail, found, header) ? found[1].str() : std::string();
}

// Every mail has a Message-ID with the system's address, and a retry of the same bundle carries the same one: the
// server refuses the first mail's data (451), the bundle stays, and the next Pack mails it again.
TEST_F(PackSmtpTest, RetryOfABundleKeepsItsMessageId) {
    ASSERT_NO_FATAL_FAILURE(serve("retry"));
    s.writeNetmail(1, {kUs, kMailNode});
    const ProgramResult first = s.pack();
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(has(first.output, "No EODATA success reply")) << first.output;
    expectBundleWaits(s);
    const ProgramResult second = s.pack();
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_FALSE(s.exists("outbound/139c0001.flo")) << second.output;

    const std::string refused = readFile(s.path("1.eml")), sent = readFile(s.path("2.eml"));
    ASSERT_FALSE(messageIdOf(refused).empty()) << refused;
    EXPECT_EQ(messageIdOf(sent), messageIdOf(refused));
    EXPECT_FALSE(has(sent, "Test Sysop@") || has(sent, s.path(""))) << "no local names or paths in the id";
}

// A file-attach mailer: the attach netmail that could not be mailed stays unsent, and its retry carries the same
// Message-ID, taken from the netmail's MSGID; once mailed, the netmail is marked sent (and moved).
TEST_F(PackSmtpTest, RetryOfAFileAttachKeepsItsMessageIdAndTheNetmailWaitsUnsent) {
    s.config().mailer = kMailerFrontDoor;
    ASSERT_NO_FATAL_FAILURE(serve("retry"));
    s.dir.write("outbound/0000abcd.mo0", "bundle bytes");
    NetmailFile attach{kUs, kMailNode, kAttrLocal | kAttrFileAttached, "\x01MSGID: 2:5020/999 1234abcd\r"};
    attach.subject = s.path("outbound/0000abcd.mo0");
    s.writeNetmail(1, attach);
    const std::string unsent = readFile(s.path("netmail/1.msg"));
    const ProgramResult first = s.pack();
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(has(first.output, "No EODATA success reply")) << first.output;
    EXPECT_EQ(readFile(s.path("netmail/1.msg")), unsent);
    const ProgramResult second = s.pack();
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_FALSE(s.exists("netmail/1.msg")) << second.output;
    EXPECT_TRUE(s.exists("sent/1.msg"));
    EXPECT_EQ(readFile(s.path("outbound/0000abcd.mo0")), "bundle bytes");

    const std::string refused = readFile(s.path("1.eml")), sent = readFile(s.path("2.eml"));
    ASSERT_FALSE(messageIdOf(refused).empty()) << refused;
    EXPECT_EQ(messageIdOf(sent), messageIdOf(refused));
}

// Only the outbound directory itself and its zone directories (".%03hx") count as outbound: a directory whose name
// merely begins with the outbound path and a dot is refused, and its file stays with its flow-file line.
TEST_F(PackSmtpTest, LookalikeOfAZoneDirectoryIsNotMailed) {
    ASSERT_NO_FATAL_FAILURE(serve("real"));
    for (const char* dir : {"outbound.x", "outbound.003"}) ASSERT_EQ(::mkdir(s.path(dir).c_str(), 0755), 0);
    s.dir.write("outbound.x/file", "not mail");
    s.dir.write("outbound.003/0000abcd.mo0", "zone 3 bundle");
    s.dir.write("outbound/139c0001.flo",
                "^" + s.path("outbound.x/file") + "\r\n^" + s.path("outbound.003/0000abcd.mo0") + "\r\n");
    const ProgramResult r = s.pack();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "File outside the mail directories refused: " + s.path("outbound.x/file"))) << r.output;
    EXPECT_EQ(readFile(s.path("outbound.x/file")), "not mail");
    EXPECT_FALSE(s.exists("outbound.003/0000abcd.mo0")) << r.output;
    EXPECT_TRUE(has(readFile(s.path("1.eml")), "filename=0000abcd.mo0"));
    EXPECT_FALSE(s.exists("2.eml"));
    EXPECT_EQ(readFile(s.path("outbound/139c0001.flo")), "^" + s.path("outbound.x/file") + "\r\n");
}

}  // namespace
