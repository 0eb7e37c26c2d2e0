#pragma once
// Shared set-up of the .MSG tests: a run whose netmail, sent, received, personal and
// inbound directories lie in a fresh temporary directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/message/message_record.h"
#include "common/run/run_state.h"
#include "config/directory_setting.h"
#include "config/run_context.h"
#include "msgbase/msg/msg_header.h"
#include "msgbase/msg/netmail_dir.h"
#include "support/message_builder.h"
#include "support/temp_dir.h"

// The little-endian word stored at offset of a file's bytes.
inline unsigned wordAt(const std::string& bytes, size_t offset) {
    // The casts stop a byte above 127 from counting as negative: bytes 0x9C 0x13 give 156 + 256 *
    // 19 = 5020. An offset past the end throws through at().
    return static_cast<uint8_t>(bytes.at(offset)) + 256u * static_cast<uint8_t>(bytes.at(offset + 1));
}

// A raw .MSG file built byte by byte, independent of MsgHeader.
inline std::string rawMsg(const std::string& from, const std::string& to, const std::string& subject,
                          const std::string& date, uint16_t attribute, const std::string& text, uint16_t origNet = 5020,
                          uint16_t origNode = 1, uint16_t destNet = 5020, uint16_t destNode = 999) {
    // Header bytes that are not set below stay zero, and the text starts at offset 190.
    std::string bytes(190, '\0');
    // Each copy stops one byte short of the next field, so an overlong string is cut but still
    // ends in a zero byte.
    from.copy(bytes.data(), 35);
    to.copy(bytes.data() + 36, 35);
    subject.copy(bytes.data() + 72, 71);
    date.copy(bytes.data() + 144, 19);
    // The low byte goes first whatever the byte order of the host.
    auto put16 = [&](size_t at, uint16_t v) {
        bytes[at] = static_cast<char>(v & 0xFF);
        bytes[at + 1] = static_cast<char>(v >> 8);
    };
    put16(166, destNode);
    put16(168, origNode);
    put16(172, origNet);
    put16(174, destNet);
    put16(186, attribute);
    // The closing zero is added for an empty text too, which makes the shortest file 191 bytes.
    return bytes + text + std::string(1, '\0');
}

class NetmailTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* sub : {"netmail", "sent", "rcvd", "pers", "inbound", "echo"})
            std::filesystem::create_directory(dir.file(sub));
        ASSERT_TRUE(setDirectorySetting(run.config.netmailPath, dir.file("netmail")));
        ASSERT_TRUE(setDirectorySetting(run.config.inboundPath, dir.file("inbound")));
        ASSERT_TRUE(setDirectorySetting(run.config.persMailPath, dir.file("pers")));
        ASSERT_TRUE(setDirectorySetting(run.config.sentEchoPath, dir.file("echo")));
        run.config.akaList[0].address = {2, 5020, 999, 0};
        run.config.maxMsgSizeKb = 45;
        run.message = std::make_unique<MessageRecord>(45);
        // Journals go to the system directory: the working directory is shared by tests running side by side.
        run.systemDir = dir.file("");
    }

    // Until this is called the two directories exist but are not configured. A failed ASSERT
    // leaves only this function, not the test that called it.
    void useSentAndReceived() {
        ASSERT_TRUE(setDirectorySetting(run.config.sentNetmailPath, dir.file("sent")));
        ASSERT_TRUE(setDirectorySetting(run.config.rcvdNetmailPath, dir.file("rcvd")));
    }

    // Sorted names of a subdirectory, so no test depends on listing order.
    std::vector<std::string> names(const std::string& sub) const {
        std::vector<std::string> result;
        for (const auto& e : std::filesystem::directory_iterator(dir.file(sub)))
            result.push_back(e.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }

    MessageRecord sample(const std::string& subject = "Hello", uint16_t attribute = 0x0101) const {
        return makeMessage({.from = "Ann Sender",
                            .to = "Bob Receiver",
                            .subject = subject,
                            .date = {2024, 3, 14, 15, 9, 26},
                            .attribute = attribute,
                            .origin = {2, 5020, 1, 0},
                            .destination = {2, 5020, 999, 0},
                            .text = "Line one\rLine two\r"});
    }

    // Only joins the parts: the file need not exist, and number is not checked against name.
    MsgEntry entry(const std::string& sub, const std::string& name, unsigned number) const {
        return {number, name, dir.file(sub) + "/" + name};
    }

    // The order of these members matters: netmail is built from run, and destruction goes the
    // other way, so the directory is removed last.
    TempDir dir;
    RunContext run;
    NetmailDirectory netmail{run};
};
