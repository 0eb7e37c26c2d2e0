#pragma once
// The .msg files the tools leave in a netmail directory, read byte by byte: header, text and number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "msgbase/msg/msg_files.h"
#include "msgbase/msg/msg_header.h"
#include "support/test_system.h"

struct WrittenMsg {
    unsigned number = 0;
    MsgHeader header{};
    std::string text;  // without its NUL
};

// By number; a file without its terminating NUL fails the test.
inline std::vector<WrittenMsg> writtenNetmail(const std::string& dir) {
    std::vector<WrittenMsg> found;
    for (const MsgEntry& entry : listMsgFiles(dir, kMsgExtension).entries) {
        const std::string bytes = readFile(entry.path);
        WrittenMsg m;
        m.number = entry.number;
        if (bytes.size() < sizeof m.header) continue;
        std::memcpy(&m.header, bytes.data(), sizeof m.header);
        m.text = bytes.substr(sizeof m.header);
        EXPECT_EQ(m.text.back(), '\0') << entry.name;
        m.text.pop_back();
        found.push_back(std::move(m));
    }
    return found;
}

// The text behind the kludge lines at its start.
inline std::string bodyOf(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && text[at] == '\x01') at = text.find('\r', at) + 1;
    return text.substr(at);
}
