/*
 * Gives the Hudson tests a common fixture and checks the base by raw byte offsets, without the
 * library's own reader. SetUp points the configuration at a temporary directory before a test
 * opens the base; sample and writeMessages then fill it, and expectInfoMatchesHeaders recounts the
 * header file and holds the info and index files against the result. The sample messages share one
 * record, so the next call to sample overwrites the previous message.
 */
#pragma once
// A Hudson base in a fresh directory with a small configuration, and helpers that read its files back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/message/message_record.h"
#include "common/run/run_state.h"
#include "config/config_record.h"
#include "config/directory_setting.h"
#include "msgbase/hudson/hudson_base.h"
#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_records.h"
#include "msgbase/hudson/hudson_writer.h"
#include "support/message_builder.h"
#include "support/temp_dir.h"

inline constexpr uint16_t kBadBoard = 1;
inline constexpr uint16_t kDupBoard = 2;
inline constexpr uint16_t kNetBoard = 3;
inline constexpr uint16_t kEchoBoard = 10;

// Low byte first. The casts to uint8_t keep a negative char from filling the high byte with its
// sign: the bytes ff 00 give 255, not 65535. The caller makes sure that at + 1 lies inside the
// string.
inline uint16_t u16At(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}
inline uint32_t u32At(const std::string& bytes, size_t at) {
    return uint32_t{u16At(bytes, at)} | uint32_t{u16At(bytes, at + 2)} << 16;
}

class HudsonBaseTest : public ::testing::Test {
protected:
    TempDir tmp;
    ConfigRecord cfg{};
    // Must stand after cfg, since members are built in declaration order and this one takes cfg.
    // The fixed time comes back in the header's stamp, where a writer test expects it.
    HudsonBase base{cfg, 1700000000};
    std::unique_ptr<MessageRecord> message = std::make_unique<MessageRecord>(64);

    void SetUp() override {
        EXPECT_TRUE(setDirectorySetting(cfg.messageBasePath, tmp.path()));
        cfg.badBoard = kBadBoard;
        cfg.dupBoard = kDupBoard;
        cfg.recoveryBoard = 4;
        cfg.maxMsgSizeKb = 64;
        cfg.akaList[0].address = {2, 280, 1, 0};
        cfg.netmailBoard[0] = kNetBoard;
        cfg.akaList[1].address = {2, 280, 2, 0};
        cfg.netmailBoard[1] = 5;
        for (int a = 2; a < kAkaCount; ++a) cfg.netmailBoard[a] = kNetBoard;  // no board 0 among the netmail boards
        cfg.mbOptions = 0;
        // A derived fixture that wants sharing off has to call this SetUp first and then switch
        // it.
        base.setSharing(BaseSharing::on);
    }

    void TearDown() override {
        // Closes a base that a test left open, for instance after a failed ASSERT returned early.
        if (hudsonWriterOpen(base)) {
            EXPECT_TRUE(hudsonCloseWrite(base, HudsonFiles::real));
        }
    }

    std::string read(const std::string& name) const { return tmp.read(name); }

    // A message with a text of textSize characters that says which it is.
    MessageRecord& sample(int n, size_t textSize = 300) {
        // The text is cut to textSize at the end: 10 gives just "Message 1\r" for n = 1, and 0
        // gives an empty text for tests that set their own.
        std::string text = "Message " + std::to_string(n) + "\r";
        while (text.size() < textSize) text += static_cast<char>('a' + (text.size() + n) % 26);
        return fillMessage(*message, {.from = "Sender " + std::to_string(n),
                                      .to = "All",
                                      .subject = "Subject " + std::to_string(n),
                                      .date = {2023, 2, 16, 8, 9, static_cast<uint16_t>(n % 60)},
                                      .text = text.substr(0, textSize)});
    }

    // Writes count messages, numbered from first, alternating between two echo boards.
    void writeMessages(int first, int count, HudsonFiles files) { writeMessages(base, first, count, files); }
    void writeMessages(HudsonBase& into, int first, int count, HudsonFiles files) {
        hudsonOpenWrite(into, files);
        // Sizes run from 100 to 999 characters, so texts take one to four records; n = 30 gives
        // 100 + 1110 % 900 = 310. A failed ASSERT leaves this helper but not the test that called
        // it.
        for (int n = first; n < first + count; ++n)
            ASSERT_EQ(hudsonWriteMessage(into, sample(n, 100 + static_cast<size_t>(n) * 37 % 900), boardOf(n),
                                         SeenByPath::drop),
                      0);
        ASSERT_EQ(hudsonCommit(into, files), 0);
        EXPECT_TRUE(hudsonCloseWrite(into, files));
    }
    static uint16_t boardOf(int n) { return static_cast<uint16_t>(kEchoBoard + n % 2); }

    // The counts msginfo should hold, worked out from the headers.
    void expectInfoMatchesHeaders(const std::string& ext = ".bbs") const {
        const std::string headers = read("msghdr" + ext);
        const std::string info = read("msginfo" + ext);
        ASSERT_EQ(headers.size() % 187, 0u);
        // 406 is three 16-bit values followed by 200 board counts: 6 + 2 * 200.
        ASSERT_GE(info.size(), 406u);
        unsigned total = 0, low = 0, high = 0;
        unsigned boards[201] = {};
        bool deletions = false;
        for (size_t at = 0; at < headers.size(); at += 187) {
            if (static_cast<uint8_t>(headers[at + 24]) & kHudsonDeleted) {
                deletions = true;
                continue;
            }
            const unsigned number = u16At(headers, at);
            ++total;
            ++boards[static_cast<uint8_t>(headers[at + 26])];
            // 0 stands for "no message yet", which works because message numbers start at 1.
            if (low == 0 || number < low) low = number;
            if (number > high) high = number;
        }
        EXPECT_EQ(u16At(info, 4), total);
        if (deletions) {  // deleting a message does not always move LowMsg and HighMsg
            EXPECT_LE(u16At(info, 0), low);
            EXPECT_GE(u16At(info, 2), high);
        } else {
            EXPECT_EQ(u16At(info, 0), low);
            EXPECT_EQ(u16At(info, 2), high);
        }
        // Board 1 has the first slot, so board 10 is read at 6 + 2 * 9 = 24.
        for (int b = 1; b <= 200; ++b) EXPECT_EQ(u16At(info, 6 + 2 * (b - 1)), boards[b]) << "board " << b;
        // A deleted message keeps its place in both index files, so their sizes follow from the
        // number of headers, deleted ones included.
        EXPECT_EQ(read("msgidx" + ext).size(), headers.size() / 187 * 3);
        EXPECT_EQ(read("msgtoidx" + ext).size(), headers.size() / 187 * 36);
    }

    std::string baseFiles() const {
        std::string all;
        for (const char* name : {"msghdr.bbs", "msgidx.bbs", "msgtoidx.bbs", "msgtxt.bbs", "msginfo.bbs"})
            all += std::string(name) + "=" + read(name) + "|";
        return all;
    }
};
