#pragma once
// The records of tolvo.ar and tolvo.nod as stored, read past the 50-byte header without the record code.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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
