#pragma once
// The records of tolvo.ar and tolvo.nod as stored, read past the 50-byte header without the record code, and
// a packet tossed by crashmail and by us.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/crashmail.h"
#include "support/test_system.h"
#include "support/toss_samples.h"

inline bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

template <class Record>
std::vector<Record> records(const std::string& bytes, size_t size) {
    std::vector<Record> out;
    for (size_t at = 50; at + size <= bytes.size(); at += size) {
        Record r{};
        std::memcpy(&r, bytes.data() + at, sizeof r);
        out.push_back(r);
    }
    return out;
}

// The packet tossed by crashmail, as a system of its own under ours ("peer/"), and by our TolvoW64 from our
// inbound "in/": what each stored in TEST.ECHO, and our toss's result.
struct TossedByBoth {
    std::string crashmailFailure;  // empty when crashmail tossed
    ProgramResult ours;
    std::vector<StoredMessage> theirs, stored;
};

inline TossedByBoth tossByBoth(const TestSystem& ours, const std::string& packet) {
    TossedByBoth result;
    const std::string peer = ours.path("peer/");
    std::filesystem::create_directories(peer);
    crashmailPrefs(peer);
    std::ofstream(peer + "in/00000001.pkt", std::ios::binary) << packet;
    result.crashmailFailure = crashmailToss(peer);
    std::ofstream(ours.path("in/00000001.pkt"), std::ios::binary) << packet;
    result.ours = runProgram(ours, "TolvoW64", {"Toss"});
    result.theirs = jamMessages(peer + "msg/TEST.ECHO");
    result.stored = jamMessages(ours.path("msg/TEST.ECHO"));
    return result;
}
