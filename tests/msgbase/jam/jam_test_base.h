#pragma once
// Shared set-up of the JAM tests: a fresh directory holding the base and echomail.jam.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "common/message/message_record.h"
#include "msgbase/jam/jam_bases.h"
#include "support/message_builder.h"
#include "support/temp_dir.h"

inline uint32_t u32At(const std::string& bytes, size_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes.at(offset + i));
    return value;
}

inline uint16_t u16At(const std::string& bytes, size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(offset)) |
                                 (static_cast<uint8_t>(bytes.at(offset + 1)) << 8));
}

class JamTest : public ::testing::Test {
protected:
    void SetUp() override {
        JamSettings settings;
        settings.messageBaseDir = dir.path() + "/";
        useSettings(settings);
        base = dir.file("fido");
    }

    // The bases of the test; useSettings starts them over with other settings, as a run with another configuration.
    JamBases& jam() { return *bases_; }
    void useSettings(JamSettings settings) { bases_.emplace(std::move(settings)); }

    MessageRecord message(const std::string& from, const std::string& to, const std::string& subject,
                          const std::string& text) const {
        return makeMessage({.from = from, .to = to, .subject = subject, .date = {2024, 3, 14, 15, 9, 26}, .text = text},
                           64);
    }

    std::string file(const char* extension) const { return dir.read(std::string("fido") + extension); }

    TempDir dir;
    std::string base;

private:
    std::optional<JamBases> bases_;
};
