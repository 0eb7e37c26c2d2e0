#include "jam_raw_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <utility>

#include "common/text/crc32.h"
#include "msgbase/jam/jam_date.h"
#include "platform/locks.h"

namespace {

// Copies the bytes of the object as they lie in memory, so T must be a flat record laid out as in
// the file.
template <class T>
void put(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void putSubfield(std::string& out, uint16_t id, const std::string& value) {
    put(out, JamSubfieldHeader{id, 0, static_cast<uint32_t>(value.size())});
    out += value;
}

uint32_t now() { return static_cast<uint32_t>(jamDateNow()); }

}  // namespace

std::string fileText(const std::string& path) {
    // A missing file gives an empty string, the same as an empty one.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void writeBase(const std::string& base, const std::vector<RawMessage>& messages,
               const std::vector<JamLastRead>& lastRead, uint32_t baseMsgNum) {
    std::string jhr, jdt, jdx, jlr;
    JamBaseHeader header = jamNewBaseHeader();
    header.baseMsgNum = baseMsgNum;
    // Counted before the base header is appended, since nothing goes back to change it afterwards.
    for (const RawMessage& m : messages)
        if (!(m.attribute & kJamAttrDeleted)) ++header.activeMsgs;
    put(jhr, header);
    for (size_t i = 0; i < messages.size(); ++i) {
        const RawMessage& m = messages[i];
        JamMessageHeader h = jamNewMessageHeader();
        std::string sub;
        putSubfield(sub, kJamSfSubject, m.subject);
        putSubfield(sub, kJamSfSenderName, "Sender " + std::to_string(i + 1));
        h.subfieldLen = static_cast<uint32_t>(sub.size());
        h.msgIdCrc = m.msgId;
        h.replyCrc = m.reply;
        h.dateWritten = now() - m.ageDays * kDay;
        h.messageNumber = baseMsgNum + static_cast<uint32_t>(i);
        h.attribute = m.attribute;
        // Taken before the text is appended, so it is where this text starts: 0 for "m1\r", then 3
        // for "m2\r", as the first has three bytes.
        h.offset = static_cast<uint32_t>(jdt.size());
        h.txtLen = static_cast<uint32_t>(m.text.size());
        jdt += m.text;
        // The index record must be made before the header is appended, while the length of jhr is
        // still the position the header will get.
        put(jdx, JamIndexRecord{0, static_cast<uint32_t>(jhr.size())});
        put(jhr, h);
        jhr += sub;
    }
    for (const JamLastRead& r : lastRead) put(jlr, r);
    writeFile(base + ".jhr", jhr);
    writeFile(base + ".jdt", jdt);
    writeFile(base + ".jdx", jdx);
    writeFile(base + ".jlr", jlr);
}

namespace {

Base readBaseFrom(const std::string& jhr, const std::string& jdt, const std::string& jdx, const std::string& jlr) {
    Base out;
    EXPECT_GE(jhr.size(), sizeof out.header);
    if (jhr.size() < sizeof out.header) return out;
    std::memcpy(&out.header, jhr.data(), sizeof out.header);
    for (size_t at = 0; at + sizeof(JamIndexRecord) <= jdx.size(); at += sizeof(JamIndexRecord)) {
        JamIndexRecord record;
        std::memcpy(&record, jdx.data() + at, sizeof record);
        JamMessageHeader h;
        EXPECT_LE(record.hdrOffset + sizeof h, jhr.size());
        if (record.hdrOffset + sizeof h > jhr.size()) return out;
        std::memcpy(&h, jhr.data() + record.hdrOffset, sizeof h);
        EXPECT_LE(uint64_t{h.offset} + h.txtLen, jdt.size());
        JamSubfieldHeader sf;
        std::memcpy(&sf, jhr.data() + record.hdrOffset + sizeof h, sizeof sf);
        out.subjects.push_back(jhr.substr(record.hdrOffset + sizeof h + sizeof sf, sf.datLen));
        out.texts.push_back(jdt.substr(h.offset, h.txtLen));
        out.messages.push_back(h);
    }
    for (size_t at = 0; at + sizeof(JamLastRead) <= jlr.size(); at += sizeof(JamLastRead)) {
        JamLastRead r;
        std::memcpy(&r, jlr.data() + at, sizeof r);
        out.lastRead.push_back(r);
    }
    return out;
}

std::string heldText(File& file) {
    std::string text(static_cast<size_t>(std::max<int64_t>(file.size(), 0)), '\0');
    if (!file.readFullyAt(text.data(), text.size(), 0)) text.clear();
    return text;
}

}  // namespace

Base readBase(const std::string& base) {
    return readBaseFrom(fileText(base + ".jhr"), fileText(base + ".jdt"), fileText(base + ".jdx"),
                        fileText(base + ".jlr"));
}

MarkedTexts textsMarkedBy(const std::string& base, const std::string& mark) {
    MarkedTexts out;
    for (const std::string& text : readBase(base).texts) {
        if (text.find(mark) != std::string::npos)
            ++out.marked;
        else
            out.others.push_back(text);
    }
    return out;
}

HeldBase::HeldBase(const std::string& base) {
    for (auto [file, extension] : {std::pair{&jhr, ".jhr"}, {&jdt, ".jdt"}, {&jdx, ".jdx"}, {&jlr, ".jlr"}})
        EXPECT_TRUE(file->open(base + extension, kOpenReadWrite)) << base << extension;
}

Base readBase(HeldBase& files) {
    return readBaseFrom(heldText(files.jhr), heldText(files.jdt), heldText(files.jdx), heldText(files.jlr));
}

bool appendMessage(HeldBase& files, const std::string& text) {
    JamBaseHeader base;
    if (!files.jhr.readFullyAt(&base, sizeof base, 0)) return false;
    const int64_t jhrSize = files.jhr.size(), jdtSize = files.jdt.size(), jdxSize = files.jdx.size();
    JamMessageHeader h = jamNewMessageHeader();
    std::string sub;
    putSubfield(sub, kJamSfSubject, "Posted");
    h.subfieldLen = static_cast<uint32_t>(sub.size());
    h.dateWritten = now();
    h.messageNumber = base.baseMsgNum + static_cast<uint32_t>(jdxSize / sizeof(JamIndexRecord));
    h.offset = static_cast<uint32_t>(jdtSize);
    h.txtLen = static_cast<uint32_t>(text.size());
    std::string header;
    put(header, h);
    header += sub;
    const JamIndexRecord index{0, static_cast<uint32_t>(jhrSize)};
    ++base.activeMsgs;
    ++base.modCounter;
    return files.jdt.writeFullyAt(text.data(), text.size(), jdtSize) &&
           files.jhr.writeFullyAt(header.data(), header.size(), jhrSize) &&
           files.jdx.writeFullyAt(&index, sizeof index, jdxSize) && files.jhr.writeFullyAt(&base, sizeof base, 0);
}

bool appendUnderTheLock(const std::string& base, const std::string& text) {
    HeldBase writer(base);
    return lockRange(writer.jhr.fd(), 0, 1) == LockResult::Locked && appendMessage(writer, text);
}

JamLastRead userAt(const char* name, uint32_t lastReadMsg, uint32_t highReadMsg) {
    return {crc32Lower(name), 0, lastReadMsg, highReadMsg};
}

std::vector<RawMessage> numbered(int count, uint32_t attribute, uint32_t ageDays) {
    std::vector<RawMessage> messages;
    for (int i = 1; i <= count; ++i)
        messages.push_back({.attribute = attribute, .ageDays = ageDays, .text = "m" + std::to_string(i) + "\r"});
    return messages;
}

std::vector<std::string> texts(int first, int last) {
    std::vector<std::string> out;
    for (int i = first; i <= last; ++i) out.push_back("m" + std::to_string(i) + "\r");
    return out;
}
