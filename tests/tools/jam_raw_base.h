#pragma once
// Small JAM bases written and read byte by byte, for the maintenance tests: what the tools leave is checked in the
// files themselves, not through our own reader.
#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/jam/jam_records.h"
#include "platform/file_handle.h"

inline constexpr uint32_t kDay = 86400;

struct RawMessage {
    uint32_t msgId = kJamNoCrc, reply = kJamNoCrc;
    uint32_t attribute = 0;
    uint32_t ageDays = 0;  // written this many days before now
    std::string subject = "Subject";
    std::string text = "Text\r";
};

struct Base {
    JamBaseHeader header{};
    std::vector<JamMessageHeader> messages;  // in index order
    std::vector<std::string> subjects, texts;
    std::vector<JamLastRead> lastRead;
};

std::string fileText(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

// Each message gets a subject and a sender subfield ("Sender N"), in that order.
void writeBase(const std::string& base, const std::vector<RawMessage>& messages,
               const std::vector<JamLastRead>& lastRead, uint32_t baseMsgNum = 1);
// Reads the base through its index, checking that every header and text lies inside its file.
Base readBase(const std::string& base);

// The texts of a base (through its index) that hold mark, counted, and the others in order: a message another
// program added beside those of a known base.
struct MarkedTexts {
    int marked = 0;
    std::vector<std::string> others;
};
MarkedTexts textsMarkedBy(const std::string& base, const std::string& mark);

// The files of a base opened once and held, as another program that opened the base keeps them.
struct HeldBase {
    explicit HeldBase(const std::string& base);
    File jhr, jdt, jdx, jlr;
};
// The base as read through the held files.
Base readBase(HeldBase& files);
// Appends a message with this text at the ends of the held files and counts it in the base header, as another
// program that writes JAM does once it holds the lock. False when a write fails.
bool appendMessage(HeldBase& files, const std::string& text);
// The same by another program that opens the base, takes the lock (it is free) and closes it again.
bool appendUnderTheLock(const std::string& base, const std::string& text);

JamLastRead userAt(const char* name, uint32_t lastReadMsg, uint32_t highReadMsg);
// Messages "m1\r" ... "mN\r".
std::vector<RawMessage> numbered(int count, uint32_t attribute = 0, uint32_t ageDays = 0);
// The texts "mFIRST\r" ... "mLAST\r".
std::vector<std::string> texts(int first, int last);
