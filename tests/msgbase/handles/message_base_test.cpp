// The three kinds of base through the one handle: the same steps on each, checked where cheap by reading the files
// the handle left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/message/message_record.h"
#include "config/config_record.h"
#include "config/directory_setting.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_records.h"
#include "msgbase/hudson/hudson_tool_journal.h"
#include "msgbase/hudson/hudson_writer.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_records.h"
#include "msgbase/jam/jam_settings.h"
#include "msgbase/jam/jam_write.h"
#include "msgbase/message_base.h"
#include "msgbase/msg/msg_header.h"
#include "platform/file_handle.h"
#include "platform/locks.h"
#include "support/hudson_raw.h"
#include "support/message_builder.h"
#include "support/temp_dir.h"

namespace {

// Runs the JAM, Hudson and .MSG bases through the handle that openMessageBase returns, and
// compares what the handle reports with the bytes in the files. The fixture keeps a temporary
// directory, a configuration and the shared objects of one run; startRun replaces those objects,
// so whatever is read afterwards has to come from disk. The parameterized tests take the same
// steps for each entry of kKinds, while the HandleEdges tests choose their base themselves and
// cover full bases, locks, journals, stopped tools and reading beside a writer.
constexpr uint16_t kEchoBoard = 10;
constexpr uint16_t kNetBoard = 3;

// Reads little-endian: the bytes 34 12 give 0x1234. The casts to uint8_t keep a byte of 0x80 or
// more from turning negative, and at() throws when the file is shorter than expected, which fails
// the test instead of reading past the end.
uint16_t u16At(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(at)) | static_cast<uint8_t>(bytes.at(at + 1)) << 8);
}
// The low half comes first. Both halves are widened to uint32_t before the shift, since a uint16_t
// would be promoted to int and a high half of 0x8000 or more would not fit there after shifting by
// 16.
uint32_t u32At(const std::string& bytes, size_t at) {
    return uint32_t{u16At(bytes, at)} | uint32_t{u16At(bytes, at + 2)} << 16;
}

// What differs between the kinds, for the steps every kind takes.
struct KindCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    BaseKind kind;
    bool uncommittedDropped;  // appends become permanent only at commit
    bool undeletes;           // a deleted message can come back
};

// Hudson alone drops appends that were not committed, and the .MSG directory alone can't bring a
// deleted message back. The expectations that differ by kind are taken from these two flags or
// from a switch on the kind.
const KindCase kKinds[] = {
    {"Jam", BaseKind::jam, false, true},
    {"Hudson", BaseKind::hudson, true, true},
    {"MsgDirectory", BaseKind::msgDirectory, false, false},
};

// googletest finds this by its name and the argument's type; without it a failing parameter would
// be printed as raw bytes.
void PrintTo(const KindCase& kind, std::ostream* out) { *out << kind.name; }

class MessageBaseTest : public ::testing::TestWithParam<KindCase> {
protected:
    // Builds three empty bases side by side, whatever the kind under test, so that a HandleEdges
    // test can open more than one of them.
    void SetUp() override {
        std::filesystem::create_directories(tmp.file("hudson"));
        std::filesystem::create_directories(tmp.file("jam"));
        std::filesystem::create_directories(tmp.file("netmail"));
        ASSERT_TRUE(setDirectorySetting(cfg.messageBasePath, tmp.file("hudson")));
        ASSERT_TRUE(setDirectorySetting(cfg.netmailPath, tmp.file("netmail")));
        cfg.maxMsgSizeKb = 64;
        cfg.badBoard = 1;
        cfg.dupBoard = 2;
        cfg.akaList[0].address = {2, 280, 1, 0};
        // With every entry set to board 3, mail on that board counts as netmail, while board 10
        // stays an echomail board; the scan list tests depend on the difference.
        for (uint16_t& board : cfg.netmailBoard) board = kNetBoard;
        ::unsetenv("QUICK");
        startRun();
    }

    // A new run's shared state, as the next command would have it.
    void startRun() {
        // The handle goes first because it was opened through the context, whose pointers lead to
        // the objects replaced below. References that open() returned before this call dangle from
        // here on.
        handle.reset();
        JamSettings settings;
        settings.messageBaseDir = tmp.file("jam") + "/";
        jam = std::make_unique<JamBases>(settings);
        hudson = std::make_unique<HudsonBase>(cfg, 1700000000);
        context = std::make_unique<MessageBaseContext>(MessageBaseContext{cfg, jam.get(), hudson.get()});
    }

    // A JAM location is the path without an extension, from which fido.jhr, fido.jdx and fido.jdt
    // follow. A Hudson location carries just the board, as the directory is in the configuration.
    BaseLocation location() const {
        switch (GetParam().kind) {
            case BaseKind::jam: return {BaseKind::jam, tmp.file("jam/fido"), 0};
            case BaseKind::hudson: return {BaseKind::hudson, {}, kEchoBoard};
            case BaseKind::msgDirectory: return netmailDirectoryLocation(cfg);
        }
        return {};
    }

    // The reference stays valid until the next open() or startRun(), since the fixture owns the
    // handle. A missing handle throws, because a reference can't stand for null and a failed
    // EXPECT would let the test run on; googletest reports the exception as a failure.
    MessageBase& open() {
        BaseStatus status;
        handle = openMessageBase(location(), *context, status);
        EXPECT_TRUE(status.ok()) << static_cast<int>(status.code());
        if (!handle) throw std::runtime_error("no handle");
        return *handle;
    }

    // The number shows up in the sender, the subject, the text and the seconds, so a mixed-up
    // message is noticed: sample(2) has "Subject 2" and second 4. As seconds are n * 2, n has to
    // stay below 30.
    static MessageRecord sample(int n) {
        return makeMessage({.from = "Sender " + std::to_string(n),
                            .to = "All",
                            .subject = "Subject " + std::to_string(n),
                            .date = {2024, 3, 14, 15, 9, static_cast<uint16_t>(n * 2)},
                            .origin = {2, 280, 5, 0},
                            .destination = {2, 280, 1, 0},
                            .text = "Text of message " + std::to_string(n) + "\r"},
                           64);
    }

    // Appends count messages (the first one written here, the rest received) and commits; their numbers.
    std::vector<uint32_t> appendSamples(MessageBase& base, int count) {
        std::vector<uint32_t> numbers;
        for (int n = 1; n <= count; ++n) {
            MessageRecord m = sample(n);
            uint32_t number = 0;
            // Callers rely on the first number belonging to local mail and the others to received
            // mail. EXPECT is used because ASSERT can't return from a function that has a result.
            EXPECT_TRUE(base.append(m, n == 1 ? MessageSource::local : MessageSource::received, number).ok());
            numbers.push_back(number);
        }
        EXPECT_TRUE(base.commit().ok());
        return numbers;
    }

    // The numbers next gives that read finds, in order.
    static std::vector<uint32_t> readable(MessageBase& base) {
        std::vector<uint32_t> numbers;
        MessageRecord m(64);
        uint32_t number = 0;
        for (;;) {
            // The same variable is the starting point and the result: the walk begins at 0, moves
            // to the next number each time and ends when next gives 0 back.
            EXPECT_TRUE(base.next(number, number).ok());
            if (number == 0) break;
            // A number whose message can't be read is left out, so after deleting the second of
            // messages 1, 2 and 3 the result is 1 and 3.
            if (base.read(number, ReadPart::whole, m).ok()) numbers.push_back(number);
        }
        return numbers;
    }

    size_t filesNamed(const std::string& dir, const std::string& suffix) const {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(tmp.file(dir)))
            if (entry.path().string().ends_with(suffix)) ++count;
        return count;
    }

    // Members are destroyed in reverse order, so the handle goes before the context, the context
    // before the objects it points to, and the directory with the files last. Keep this order when
    // adding a member.
    TempDir tmp;
    ConfigRecord cfg{};
    std::unique_ptr<JamBases> jam;
    std::unique_ptr<HudsonBase> hudson;
    std::unique_ptr<MessageBaseContext> context;
    std::unique_ptr<MessageBase> handle;
};

TEST_P(MessageBaseTest, AppendedMessagesReadBackInNumberOrderAndCount) {
    MessageBase& base = open();
    EXPECT_EQ(base.kind(), GetParam().kind);
    const std::vector<uint32_t> numbers = appendSamples(base, 3);
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_LT(numbers[0], numbers[1]);
    EXPECT_LT(numbers[1], numbers[2]);
    // Closing through the handle gives a status to check; the startRun that follows would merely
    // drop the handle.
    ASSERT_TRUE(base.close().ok());

    startRun();
    MessageBase& again = open();
    // Equality covers the order as well as the set, so next has to walk the numbers upwards.
    EXPECT_EQ(readable(again), numbers);
    uint32_t messages = 0, highest = 0;
    ASSERT_TRUE(again.count(messages, highest).ok());
    EXPECT_EQ(messages, 3u);
    EXPECT_EQ(highest, numbers[2]);

    MessageRecord m(64);
    ASSERT_TRUE(again.read(numbers[1], ReadPart::whole, m).ok());
    EXPECT_EQ(m.fromName.view(), "Sender 2");
    EXPECT_EQ(m.toName.view(), "All");
    EXPECT_EQ(m.subject.view(), "Subject 2");
    EXPECT_EQ(m.day, 14);
    EXPECT_EQ(m.minute, 9);
    EXPECT_NE(m.text.find("Text of message 2"), std::string::npos) << m.text;
    EXPECT_FALSE(m.attribute & kAttrLocal);
    // The record still holds message 2 with its text, so the empty text checked below shows that a
    // header read clears what an earlier read left.
    ASSERT_TRUE(again.read(numbers[0], ReadPart::header, m).ok());
    EXPECT_EQ(m.subject.view(), "Subject 1");
    EXPECT_TRUE(m.text.empty());
    EXPECT_TRUE(m.attribute & kAttrLocal);
    EXPECT_FALSE(m.attribute & kAttrSent);
    EXPECT_EQ(again.read(numbers[2] + 1, ReadPart::whole, m).code(), BaseStatusCode::notFound);
    // Starts at 1 so that the 0 expected below must have been written by next.
    uint32_t after = 1;
    ASSERT_TRUE(again.next(numbers[2], after).ok());
    EXPECT_EQ(after, 0u);

    // What the files say, read without the handle.
    switch (GetParam().kind) {
        case BaseKind::jam: {
            const std::string index = tmp.read("jam/fido.jdx");
            // The JAM index has no header of its own, so its size is exactly one record for each
            // message.
            EXPECT_EQ(index.size(), 3 * sizeof(JamIndexRecord));
            EXPECT_EQ(u32At(tmp.read("jam/fido.jhr"), offsetof(JamBaseHeader, activeMsgs)), 3u);
            break;
        }
        case BaseKind::hudson: {
            EXPECT_EQ(tmp.read("hudson/msghdr.bbs").size(), 3 * sizeof(HudsonHeader));
            // The counts are 16 bits wide and boards are numbered from 1, so board 10 is found 2 *
            // 9 = 18 bytes after the start of the array.
            EXPECT_EQ(u16At(tmp.read("hudson/msginfo.bbs"), offsetof(HudsonInfo, activeMsgs) + 2 * (kEchoBoard - 1)),
                      3u);
            break;
        }
        case BaseKind::msgDirectory:
            EXPECT_EQ(filesNamed("netmail", ".msg"), 3u);
            EXPECT_EQ(filesNamed("netmail", ".new"), 0u);
            break;
    }
}

TEST_P(MessageBaseTest, LocalMailIsListedForScanWhereTheKindListsIt) {
    MessageBase& base = open();
    const std::vector<uint32_t> numbers = appendSamples(base, 2);
    ASSERT_TRUE(base.close().ok());
    switch (GetParam().kind) {
        case BaseKind::jam:
            // One line of base path, space and message number for the local message; the received
            // one must not appear.
            EXPECT_EQ(tmp.read("jam/echomail.jam"), tmp.file("jam/fido") + " " + std::to_string(numbers[0]) + "\r\n");
            // The base header takes the first 1024 bytes of the .jhr file, so the first message's
            // header starts there.
            EXPECT_TRUE(u32At(tmp.read("jam/fido.jhr"), 1024 + offsetof(JamMessageHeader, attribute)) & kJamAttrLocal);
            break;
        case BaseKind::hudson: {
            // The length is given because the constructor would otherwise stop at the first zero
            // byte and compare with an empty string. Hudson lists a 16-bit record number counted
            // from 0, not the message number.
            EXPECT_EQ(tmp.read("hudson/echomail.bbs"), std::string("\0\0", 2));  // record 0
            EXPECT_FALSE(std::filesystem::exists(tmp.file("hudson/netmail.bbs")));
            const uint8_t attr =
                static_cast<uint8_t>(tmp.read("hudson/msghdr.bbs").at(offsetof(HudsonHeader, msgAttr)));
            // Compared with the full mask, as a test for non-zero would pass with just one of the
            // two bits set.
            EXPECT_EQ(attr & (kHudsonLocal | kHudsonUnmovedEchomail), kHudsonLocal | kHudsonUnmovedEchomail);
            break;
        }
        case BaseKind::msgDirectory:
            EXPECT_TRUE(u16At(tmp.read("netmail/" + std::to_string(numbers[0]) + ".msg"), kMsgAttributeOffset) &
                        kAttrLocal);
            break;
    }
}

TEST_P(MessageBaseTest, MarksSentDeletedAndUndeleted) {
    MessageBase& base = open();
    const std::vector<uint32_t> numbers = appendSamples(base, 3);
    MessageRecord m(64);

    // Local mail is outgoing until it is marked sent; received mail never is.
    EXPECT_TRUE(base.read(numbers[0], ReadPart::outgoing, m).ok());
    EXPECT_EQ(base.read(numbers[1], ReadPart::outgoing, m).code(), BaseStatusCode::notFound);
    // Sent takes the message out of outgoing reads only; the whole read that follows must still
    // find it, with its text.
    ASSERT_TRUE(base.mark(numbers[0], MessageMark::sent, nullptr).ok());
    EXPECT_EQ(base.read(numbers[0], ReadPart::outgoing, m).code(), BaseStatusCode::notFound);
    ASSERT_TRUE(base.read(numbers[0], ReadPart::whole, m).ok());
    EXPECT_TRUE(m.attribute & kAttrSent);
    EXPECT_NE(m.text.find("Text of message 1"), std::string::npos);

    ASSERT_TRUE(base.mark(numbers[1], MessageMark::deleted, nullptr).ok());
    EXPECT_EQ(base.read(numbers[1], ReadPart::whole, m).code(), BaseStatusCode::notFound);
    uint32_t messages = 0, highest = 0;
    ASSERT_TRUE(base.count(messages, highest).ok());
    EXPECT_EQ(messages, 2u);
    EXPECT_EQ(readable(base), (std::vector<uint32_t>{numbers[0], numbers[2]}));

    // The call is made for each kind and its status judged afterwards, so a kind that can't
    // undelete must say unsupported and not fail in some other way.
    const BaseStatus undeleted = base.mark(numbers[1], MessageMark::undeleted, nullptr);
    if (GetParam().undeletes) {
        ASSERT_TRUE(undeleted.ok());
        EXPECT_EQ(readable(base), numbers);
        ASSERT_TRUE(base.count(messages, highest).ok());
        EXPECT_EQ(messages, 3u);
    } else {
        EXPECT_EQ(undeleted.code(), BaseStatusCode::unsupported);
    }
    EXPECT_EQ(base.mark(numbers[2] + 5, MessageMark::deleted, nullptr).code(), BaseStatusCode::notFound);
    ASSERT_TRUE(base.close().ok());

    // The marks are on disk for the next run.
    startRun();
    MessageBase& again = open();
    ASSERT_TRUE(again.read(numbers[0], ReadPart::header, m).ok());
    EXPECT_TRUE(m.attribute & kAttrSent);
    // Where undelete works all three messages are back; for the .MSG directory the deleted one
    // stays gone and two remain.
    EXPECT_EQ(readable(again).size(), GetParam().undeletes ? 3u : 2u);
    if (GetParam().kind == BaseKind::hudson) {
        const std::string info = tmp.read("hudson/msginfo.bbs");
        EXPECT_EQ(u16At(info, offsetof(HudsonInfo, totalMsgs)), 3u);
        const std::string header = tmp.read("hudson/msghdr.bbs");
        // The append set this bit on the local message, as the scan list test shows; marking it
        // sent has to clear it in the file. The first message's header is record 0, so no record
        // offset is needed.
        EXPECT_EQ(static_cast<uint8_t>(header.at(offsetof(HudsonHeader, msgAttr))) & kHudsonUnmovedEchomail, 0);
    }
}

TEST_P(MessageBaseTest, CloseWithoutCommitKeepsOnlyWhatTheKindWroteAtOnce) {
    MessageBase& base = open();
    MessageRecord m = sample(1);
    uint32_t number = 0;
    ASSERT_TRUE(base.append(m, MessageSource::received, number).ok());
    ASSERT_TRUE(base.close().ok());
    startRun();
    // Neither expected result is 9, so a count that leaves its outputs alone can't pass.
    uint32_t messages = 9, highest = 9;
    ASSERT_TRUE(open().count(messages, highest).ok());
    // Ends at 0 messages for Hudson and at 1 for JAM and .MSG, where the append reached the files
    // without a commit.
    EXPECT_EQ(messages, GetParam().uncommittedDropped ? 0u : 1u);
}

TEST_P(MessageBaseTest, AMissingBaseCannotBeOpened) {
    std::filesystem::remove_all(tmp.file("hudson"));
    std::filesystem::remove_all(tmp.file("jam"));
    std::filesystem::remove_all(tmp.file("netmail"));
    BaseStatus status;
    EXPECT_EQ(openMessageBase(location(), *context, status), nullptr);
    EXPECT_EQ(status.code(), BaseStatusCode::cannotOpen);
    // Nor without the part of the run that keeps its kind.
    MessageBaseContext bare{cfg, nullptr, nullptr};
    // JAM needs the JamBases and Hudson the HudsonBase of the context; the .MSG directory needs
    // neither and must open. The directories are made again first, so that a refusal can't come
    // from a missing path.
    const bool needsPart = GetParam().kind != BaseKind::msgDirectory;
    std::filesystem::create_directories(tmp.file("hudson"));
    std::filesystem::create_directories(tmp.file("jam"));
    std::filesystem::create_directories(tmp.file("netmail"));
    EXPECT_EQ(openMessageBase(location(), bare, status) == nullptr, needsPart);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MessageBaseTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// Kind-specific edges.
using HandleEdges = MessageBaseTest;

// These tests use TEST_F on a parameterized fixture, so GetParam has no value in them. That rules
// out open() and location(), which ask for it; each test passes a location of its own to
// openMessageBase.
TEST_F(HandleEdges, AJamBaseNotYetWrittenIsEmptyAndLookingDoesNotCreateIt) {
    BaseStatus status;
    auto base = openMessageBase({BaseKind::jam, tmp.file("jam/new"), 0}, *context, status);
    ASSERT_NE(base, nullptr);
    uint32_t messages = 9, highest = 9, found = 9;
    ASSERT_TRUE(base->count(messages, highest).ok());
    // Both values are unsigned counts, so a sum of 0 means that each was set to 0 from its 9.
    EXPECT_EQ(messages + highest, 0u);
    ASSERT_TRUE(base->next(0, found).ok());
    EXPECT_EQ(found, 0u);
    MessageRecord m(64);
    EXPECT_EQ(base->read(1, ReadPart::whole, m).code(), BaseStatusCode::notFound);
    EXPECT_FALSE(std::filesystem::exists(tmp.file("jam/new.jhr")));
}

TEST_F(HandleEdges, AFullBaseRefusesTheAppendAndKeepsWhatItHad) {
    // Hudson: the highest message number is in use.
    HudsonInfo info{};
    // All other fields stay 0: the base holds no message at all, yet it is full because numbering
    // can't go on.
    info.highMsg = kHudsonMaxMsgNum;
    tmp.write("hudson/msginfo.bbs", std::string(reinterpret_cast<const char*>(&info), sizeof info));
    // .MSG: number 65535 is taken, no number above it exists.
    tmp.write("netmail/65535.msg", std::string(kMsgHeaderSize + 1, '\0'));
    for (const BaseLocation& location :
         {BaseLocation{BaseKind::hudson, {}, kEchoBoard}, netmailDirectoryLocation(cfg)}) {
        BaseStatus status;
        auto base = openMessageBase(location, *context, status);
        ASSERT_NE(base, nullptr);
        MessageRecord m = sample(1);
        uint32_t number = 7;
        EXPECT_EQ(base->append(m, MessageSource::local, number).code(), BaseStatusCode::full);
        // A refused append leaves the handle usable, so commit and close still succeed and must
        // add nothing. The checks after the loop look for headers, scan list entries and stray
        // files.
        EXPECT_TRUE(base->commit().ok());
        ASSERT_TRUE(base->close().ok());
    }
    EXPECT_EQ(tmp.read("hudson/msghdr.bbs").size(), 0u);
    EXPECT_FALSE(std::filesystem::exists(tmp.file("hudson/echomail.bbs")));
    EXPECT_EQ(filesNamed("netmail", ".msg"), 1u);
    EXPECT_EQ(filesNamed("netmail", ".new"), 0u);
}

// A write-protected .MSG file is kept, as Windows keeps a read-only file: the delete says why, with the file.
TEST_F(HandleEdges, AWriteProtectedMessageIsNotDeletedAndTheStatusSaysWhy) {
    BaseStatus status;
    auto base = openMessageBase(netmailDirectoryLocation(cfg), *context, status);
    ASSERT_NE(base, nullptr);
    MessageRecord m = sample(1);
    uint32_t number = 0;
    ASSERT_TRUE(base->append(m, MessageSource::local, number).ok());
    const std::string path = tmp.file("netmail/" + std::to_string(number) + ".msg");
    // On POSIX, removing a file depends on the directory's permissions and not on the file's mode,
    // so a bare unlink would succeed here. The refusal has to come from a check of the file
    // itself.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // Cleared so that the EACCES checked below can't be left over from an earlier call.
    errno = 0;
    const BaseStatus deleted = base->mark(number, MessageMark::deleted, nullptr);
    EXPECT_EQ(deleted.code(), BaseStatusCode::ioError);
    EXPECT_EQ(deleted.error(), EACCES);
    EXPECT_TRUE(std::filesystem::exists(path));
    ASSERT_TRUE(base->close().ok());
}

TEST_F(HandleEdges, AToolsHudsonHandleHoldsTheInfoLockUntilClosed) {
    BaseStatus status;
    auto base = openMessageBase({BaseKind::hudson, {}, kEchoBoard}, *context, status);
    ASSERT_NE(base, nullptr);
    // A second descriptor in the same process plays the other program. This works because
    // lockRange's locks conflict between two opens of a file; locks owned by the process would not
    // show as Busy here.
    File other;
    ASSERT_TRUE(other.open(tmp.file("hudson/msginfo.bbs"), kOpenReadWrite));
    EXPECT_EQ(lockRange(other.fd(), kHudsonLockByte, 1), LockResult::Busy);
    MessageRecord m = sample(1);
    uint32_t number = 0;
    ASSERT_TRUE(base->append(m, MessageSource::received, number).ok());
    ASSERT_TRUE(base->mark(number, MessageMark::sent, nullptr).ok());  // lets go of the lock and takes it again
    EXPECT_EQ(lockRange(other.fd(), kHudsonLockByte, 1), LockResult::Busy);
    ASSERT_TRUE(base->close().ok());
    EXPECT_EQ(lockRange(other.fd(), kHudsonLockByte, 1), LockResult::Locked);
    EXPECT_TRUE(unlockRange(other.fd(), kHudsonLockByte, 1));
    // Closing also puts the shared HudsonBase back to locking just when sharing, so that the
    // tool's stricter mode doesn't last beyond its handle.
    EXPECT_EQ(hudson->infoLock(), HudsonInfoLock::whenSharing);
}

TEST_F(HandleEdges, HudsonLocalNetmailGoesIntoNetmailBbs) {
    BaseStatus status;
    auto base = openMessageBase({BaseKind::hudson, {}, kNetBoard}, *context, status);
    ASSERT_NE(base, nullptr);
    MessageRecord m = sample(1);
    uint32_t number = 0;
    ASSERT_TRUE(base->append(m, MessageSource::local, number).ok());
    ASSERT_TRUE(base->commit().ok());
    ASSERT_TRUE(base->close().ok());
    // The mirror image of the echomail case: the same record number 0, but in the netmail list,
    // with no echomail list made.
    EXPECT_EQ(tmp.read("hudson/netmail.bbs"), std::string("\0\0", 2));
    EXPECT_FALSE(std::filesystem::exists(tmp.file("hudson/echomail.bbs")));
}

// A tool's Hudson appends are journaled: one its tool still holds is left alone, closing without a commit takes the
// scan list entry back too, and a journal a killed tool left is undone by the next writer. A whole one takes the base
// and the list back to it; a torn one (the tool died writing it, before any append) and one the files have since
// shrunk below go without a change.
TEST_F(HandleEdges, AToolsHudsonJournalIsUndoneOnlyWhenItsToolIsGone) {
    // States of the journal that the next tool finds: complete, cut to its first half, or complete
    // but describing more than the files now hold.
    enum class Left { whole, torn, olderThanTheFiles };
    struct Case {
        Left left;
        uint32_t headers;  // in msghdr.bbs after the next open
        size_t listBytes;  // of echomail.bbs
    };
    // The journal is saved during the second append, when one message and one 2-byte list entry
    // were committed. Undoing the whole one goes back to 1 header and 2 bytes; the torn one leaves
    // both messages, 2 headers and 4 bytes. In the last case the base was emptied meanwhile, so it
    // stays at 0 headers and the list keeps its 4 bytes.
    const Case cases[] = {{Left::whole, 1, 2}, {Left::torn, 2, 4}, {Left::olderThanTheFiles, 0, 4}};
    const std::string journal = "hudson/" + std::string(kHudsonToolJournalName);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.left));
        std::filesystem::remove_all(tmp.file("hudson"));
        std::filesystem::create_directories(tmp.file("hudson"));
        startRun();
        const BaseLocation board{BaseKind::hudson, {}, kEchoBoard};
        BaseStatus status;
        uint32_t number = 0;
        for (int n = 1; n <= 2; ++n) {
            auto base = openMessageBase(board, *context, status);
            ASSERT_NE(base, nullptr);
            MessageRecord m = sample(n);
            ASSERT_TRUE(base->append(m, MessageSource::local, number).ok());
            ASSERT_TRUE(std::filesystem::exists(tmp.file(journal)));
            if (n == 1) {  // not committed: nothing stays, not even the list entry
                ASSERT_TRUE(base->close().ok());
                EXPECT_EQ(tmp.read("hudson/echomail.bbs"), "");
                EXPECT_FALSE(std::filesystem::exists(tmp.file(journal)));
                base = openMessageBase(board, *context, status);
                ASSERT_NE(base, nullptr);
                // Built again because append may change the record it is given, as the JAM test at
                // the end shows for the SEEN-BY and PATH lines.
                m = sample(n);
                ASSERT_TRUE(base->append(m, MessageSource::local, number).ok());
            }
            // Copied while the append is still open, because the commit and close that follow take
            // the journal away.
            const std::string saved = tmp.read(journal);
            if (n == 2) {
                // Held by its tool (this process, as another process would see it): left as it is.
                ASSERT_TRUE(hudsonUndoToolAppends(*hudson));
                EXPECT_EQ(tmp.read(journal), saved);
                ASSERT_TRUE(base->commit().ok());
                ASSERT_TRUE(base->close().ok());
                if (c.left == Left::olderThanTheFiles) writeRawHudsonBase(tmp.file("hudson"), {});
                // Putting the copy back after a clean close gives the state of a killed tool: both
                // appends are in the files and the journal that would undo them is still there.
                tmp.write(journal, c.left == Left::torn ? saved.substr(0, saved.size() / 2) : saved);
            } else {
                ASSERT_TRUE(base->commit().ok());
                ASSERT_TRUE(base->close().ok());
            }
        }
        tmp.write(journal + ".new", "left by a tool killed before its first append");
        startRun();
        // Opening for writing is enough to settle the journal; nothing is appended, so the sizes
        // below show the undo alone.
        auto next = openMessageBase(board, *context, status);
        ASSERT_NE(next, nullptr);
        ASSERT_TRUE(next->close().ok());
        EXPECT_FALSE(std::filesystem::exists(tmp.file(journal)));
        EXPECT_FALSE(std::filesystem::exists(tmp.file(journal + ".new")));
        EXPECT_EQ(tmp.read("hudson/msghdr.bbs").size(), c.headers * sizeof(HudsonHeader));
        EXPECT_EQ(tmp.read("hudson/echomail.bbs").size(), c.listBytes);
        // The sizes could be right while the files disagree with each other, so the base is also
        // checked as a whole; an empty string means no fault was found.
        EXPECT_EQ(hudsonBaseFault(tmp.file("hudson")), "");
    }
}

}  // namespace

namespace {

TEST_F(HandleEdges, AReaderSeesTheRealHudsonFilesWhileTheWriterWorksOnItsTemporarySet) {
    {
        BaseStatus status;
        auto tool = openMessageBase({BaseKind::hudson, {}, kEchoBoard}, *context, status);
        ASSERT_NE(tool, nullptr);
        appendSamples(*tool, 2);
    }
    startRun();
    hudson->setSharing(BaseSharing::on);
    // With sharing on, the writer collects its messages in a separate set of files, such as
    // msghdr.tlv, and leaves the .bbs files as they were.
    hudsonOpenWrite(*hudson, HudsonFiles::temporaryWhenSharing);
    MessageRecord pending = sample(3);
    ASSERT_EQ(hudsonWriteMessage(*hudson, pending, kEchoBoard, SeenByPath::keep), 0);
    {
        BaseStatus status;
        // The reader goes through the same HudsonBase that the writer is using. The braces end its
        // life before the writer's state is looked at again, which is why they must stay.
        auto reader = openMessageBaseForReading({BaseKind::hudson, {}, kEchoBoard}, *context, status);
        ASSERT_NE(reader, nullptr);
        uint32_t messages = 0, highest = 0;
        ASSERT_TRUE(reader->count(messages, highest).ok());
        // Two and not three: the pending message is in the writer's set, which a reader must not
        // see.
        EXPECT_EQ(messages, 2u);
        EXPECT_EQ(readable(*reader).size(), 2u);
        MessageRecord m = sample(4);
        uint32_t number = 0;
        EXPECT_EQ(reader->append(m, MessageSource::received, number).code(), BaseStatusCode::unsupported);
        EXPECT_EQ(reader->mark(1, MessageMark::deleted, nullptr).code(), BaseStatusCode::unsupported);
    }
    // The writer's own state is back, its pending message with it.
    HudsonInfo working = hudsonWorkingInfo(*hudson);
    // The working set began empty, so it counts just the pending message and not the two in the
    // real files.
    EXPECT_EQ(hudsonBoardCount(working, kEchoBoard), 1u);
    ASSERT_EQ(hudsonCommit(*hudson, HudsonFiles::temporaryWhenSharing), 0);
    EXPECT_TRUE(hudsonCloseWrite(*hudson, HudsonFiles::temporaryWhenSharing));
    // Commit and close finish the temporary set without merging it: one header there, still two in
    // the real file.
    EXPECT_EQ(tmp.read("hudson/msghdr.tlv").size(), sizeof(HudsonHeader));
    EXPECT_EQ(tmp.read("hudson/msghdr.bbs").size(), 2 * sizeof(HudsonHeader));
}

TEST_F(HandleEdges, AnEchomailReadPassesOverAJamMessageNotTypedEchomail) {
    const BaseLocation location{BaseKind::jam, tmp.file("jam/fido"), 0};
    uint32_t first = 0;
    {
        BaseStatus status;
        auto base = openMessageBase(location, *context, status);
        ASSERT_NE(base, nullptr);
        first = appendSamples(*base, 2).front();
    }
    // Another program's message of the first one: no echomail type.
    std::string headers = tmp.read("jam/fido.jhr");
    const size_t at = 1024 + offsetof(JamMessageHeader, attribute);
    // Clears one bit and leaves the others, so the message differs from a normal one in its type
    // alone. The file keeps its length, and the index still fits.
    uint32_t attribute = u32At(headers, at) & ~kJamAttrTypeEcho;
    std::memcpy(headers.data() + at, &attribute, sizeof attribute);
    tmp.write("jam/fido.jhr", headers);

    startRun();
    BaseStatus status;
    auto reader = openMessageBaseForReading(location, *context, status);
    ASSERT_NE(reader, nullptr);
    MessageRecord m(64);
    // The same message is missing for an echomail read and present for a whole read, so the type
    // decides and not a damaged header. The untouched second message shows that echomail reads do
    // work.
    EXPECT_EQ(reader->read(first, ReadPart::echomail, m).code(), BaseStatusCode::notFound);
    EXPECT_TRUE(reader->read(first, ReadPart::whole, m).ok());
    EXPECT_TRUE(reader->read(first + 1, ReadPart::echomail, m).ok());
    MessageRecord more = sample(3);
    uint32_t number = 0;
    EXPECT_EQ(reader->append(more, MessageSource::received, number).code(), BaseStatusCode::unsupported);
}

}  // namespace

namespace {

// A tool stopped after its appends reached the files but before their commit: the next tool cuts them back, so that
// no message number is given out twice.
TEST_F(HandleEdges, AStoppedToolsUncommittedHudsonAppendsAreCutBackByTheNext) {
    const BaseLocation board{BaseKind::hudson, {}, kEchoBoard};
    // A child process is used because its end has to take the lock and the memory with it, as for
    // a real stopped tool. The results 1 and 2 tell which step failed.
    const int child = inChild([&] {
        BaseStatus status;
        auto base = openMessageBase(board, *context, status);
        if (!base) return 1;
        appendSamples(*base, 2);
        MessageRecord m = sample(3);
        uint32_t number = 0;
        // The flush brings the third message to the files while the first two alone are committed,
        // which is the state the next tool has to repair.
        if (!base->append(m, MessageSource::received, number).ok() || hudsonFlush(*hudson) != 0) return 2;
        // _exit runs no destructors, so no handle gets the chance to close or to take its append
        // back.
        _exit(0);  // stopped: no commit, no close
    });
    ASSERT_EQ(child, 0);
    // Makes sure that the third header did reach the file; otherwise the two found after reopening
    // would prove nothing.
    ASSERT_EQ(tmp.read("hudson/msghdr.bbs").size(), 3 * sizeof(HudsonHeader));

    startRun();
    BaseStatus status;
    auto base = openMessageBase(board, *context, status);
    ASSERT_NE(base, nullptr);
    // The cut happens during the open, from 3 headers to 2, before this tool appends anything.
    EXPECT_EQ(tmp.read("hudson/msghdr.bbs").size(), 2 * sizeof(HudsonHeader));
    EXPECT_FALSE(std::filesystem::exists(hudsonToolJournalPath(*hudson)));
    MessageRecord m = sample(4);
    uint32_t number = 0;
    ASSERT_TRUE(base->append(m, MessageSource::received, number).ok());
    ASSERT_TRUE(base->commit().ok());
    ASSERT_TRUE(base->close().ok());
    const std::string headers = tmp.read("hudson/msghdr.bbs");
    ASSERT_EQ(headers.size(), 3 * sizeof(HudsonHeader));
    std::vector<uint16_t> numbers;
    // A header starts with its 16-bit message number, so stepping by the record size collects the
    // numbers in file order. The new message gets 3, the number of the one cut back, and no number
    // appears twice.
    for (size_t at = 0; at < headers.size(); at += sizeof(HudsonHeader)) numbers.push_back(u16At(headers, at));
    EXPECT_EQ(numbers, (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(u16At(tmp.read("hudson/msginfo.bbs"), offsetof(HudsonInfo, totalMsgs)), 3u);
}

}  // namespace

namespace {

// A JAM base keeps what the toss has always stored of a packet's message: no AREA line, the SEEN-BY and PATH lines
// as subfields, the subject without its "Re:" when asked.
TEST_F(HandleEdges, AJamAppendStoresAMessageAsTheTossAlwaysDid) {
    // A JamBases of its own is needed because the fixture's is built without removeRe. The base is
    // declared after it and so is destroyed first.
    JamSettings settings;
    settings.messageBaseDir = tmp.file("jam") + "/";
    settings.removeRe = true;
    JamBases bases(settings);
    MessageBaseContext jamOnly{cfg, &bases, nullptr};
    BaseStatus status;
    auto base = openMessageBase({BaseKind::jam, tmp.file("jam/fido"), 0}, jamOnly, status);
    ASSERT_NE(base, nullptr);
    MessageRecord m = makeMessage({.from = "Ann",
                                   .to = "All",
                                   .subject = "Re: Hello",
                                   .date = {2024, 3, 14, 15, 9, 26},
                                   .text = "AREA:FIDO\rHello there\r",
                                   .seenBy = "SEEN-BY: 5020/1 2\r",
                                   .path = "\x01PATH: 5020/1\r"},
                                  64);
    uint32_t number = 0;
    ASSERT_TRUE(base->append(m, MessageSource::received, number).ok());
    EXPECT_TRUE(m.seenBy.empty() && m.path.empty()) << "they went into the text";
    MessageRecord back(64);
    ASSERT_TRUE(base->read(number, ReadPart::whole, back).ok());
    EXPECT_EQ(back.subject.view(), "Hello");
    EXPECT_FALSE(back.text.starts_with("AREA:")) << back.text;
    EXPECT_NE(back.text.find("SEEN-BY: 5020/1 2"), std::string::npos) << back.text;
    EXPECT_NE(back.text.find("PATH: 5020/1"), std::string::npos) << back.text;
    // The header file holds the addresses as a subfield without the "SEEN-BY: " prefix, and the
    // text file holds no such line. The line found in the text read back was therefore put
    // together by the read.
    EXPECT_NE(tmp.read("jam/fido.jhr").find("5020/1 2"), std::string::npos) << "a subfield, not text";
    EXPECT_EQ(tmp.read("jam/fido.jdt").find("SEEN-BY"), std::string::npos);
}

}  // namespace
