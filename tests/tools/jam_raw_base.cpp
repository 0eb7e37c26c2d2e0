/*
 * Turns lists of messages and lastread records into the four files of a JAM base, and reads such
 * files back into plain structures that tests can compare. The writer builds each file as a string
 * in memory and takes the offsets from the string's length so far. The reader walks the index to
 * the message headers and goes from there to the texts. Both rely on the subject being the first
 * subfield of a message.
 */
#include "jam_raw_base.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "common/text/crc32.h"
#include "msgbase/jam/jam_date.h"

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

Base readBase(const std::string& base) {
    Base out;
    const std::string jhr = fileText(base + ".jhr"), jdt = fileText(base + ".jdt"), jdx = fileText(base + ".jdx"),
                      jlr = fileText(base + ".jlr");
    EXPECT_GE(jhr.size(), sizeof out.header);
    if (jhr.size() < sizeof out.header) return out;
    std::memcpy(&out.header, jhr.data(), sizeof out.header);
    for (size_t at = 0; at + sizeof(JamIndexRecord) <= jdx.size(); at += sizeof(JamIndexRecord)) {
        JamIndexRecord record;
        std::memcpy(&record, jdx.data() + at, sizeof record);
        JamMessageHeader h;
        EXPECT_LE(record.hdrOffset + sizeof h, jhr.size());
        // EXPECT_LE only records the failure and goes on; this return keeps the copy of the header
        // inside the file.
        if (record.hdrOffset + sizeof h > jhr.size()) return out;
        std::memcpy(&h, jhr.data() + record.hdrOffset, sizeof h);
        // Widened to 64 bits so that a large offset plus a length cannot wrap round and pass the
        // check.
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
