// Appending messages: the stored bytes, the subfields taken from the text, the counters.
#include <sys/stat.h>
#include <ctime>

#include "common/text/crc32.h"
#include "jam_test_base.h"
#include "msgbase/jam/jam_records.h"
#include "msgbase/jam/jam_subfields.h"
#include "msgbase/jam/jam_write.h"
#include "platform/clock.h"

namespace {

// The JAM key computed bit by bit, independent of the table-driven one.
uint32_t referenceCrc(const std::string& text) {
    // The register starts at all ones and is returned without the usual final inversion, so an
    // empty string gives 0xFFFFFFFF. That is also the value the tests below expect in the MSGID
    // and REPLY fields of a message that has neither line.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : text) {
        // Only the letters A to Z are folded, so "Receiver" and "RECEIVER" share one key while
        // bytes above 0x7F go in as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
        crc ^= c;
        // 0xEDB88320 is the bit-reversed CRC-32 polynomial, which is why the register shifts right
        // and tests its lowest bit.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0);
    }
    return crc;
}

// One decoded subfield. HiID is not kept because subfieldsAt checks it while reading. The
// defaulted comparison lets a test compare whole lists, order included.
struct Subfield {
    uint16_t loId;
    std::string value;
    friend bool operator==(const Subfield&, const Subfield&) = default;
};

// Walks the subfields that follow the 76-byte fixed header, up to the total length stored at
// offset 8 of that header. Each one is 2 bytes LoID, 2 bytes HiID, 4 bytes length and then the
// value, so the step is 8 plus the length.
std::vector<Subfield> subfieldsAt(const std::string& jhr, size_t header) {
    std::vector<Subfield> out;
    size_t pos = header + 76;
    size_t end = pos + u32At(jhr, header + 8);
    while (pos < end) {
        EXPECT_EQ(u16At(jhr, pos + 2), 0) << "HiID";
        uint32_t length = u32At(jhr, pos + 4);
        out.push_back({u16At(jhr, pos), jhr.substr(pos + 8, length)});
        pos += 8 + length;
    }
    // A length that disagrees with the stored total carries pos past end, which stops the loop and
    // is reported here.
    EXPECT_EQ(pos, end);
    return out;
}

// timegm takes the fields as UTC, so the expected value does not depend on the time zone of the
// machine that runs the test. The tm structure counts years from 1900 and months from 0.
uint32_t wallClockAsUtc(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<uint32_t>(timegm(&tm));
}

// The \x01 before FLAGS is a literal of its own because F is a hex digit and would be read as part
// of the escape. CR and CRLF line ends are mixed on purpose of coverage: the CRLF after Hello must
// stay in the body, while the one after SEEN-BY must go with its line and leave no stray LF.
const std::string kKludgedText =
    "\x01MSGID: 2:280/1 0badcafe\r"
    "\x01REPLY: 2:280/2 12345678\r"
    "\x01PID: Editor 1\r"
    "\x01TZUTC: 0100\r"
    "\x01"
    "FLAGS DIR\r"
    "Hello\r\n"
    "world\r"
    "--- \r"
    " * Origin: here (2:280/1)\r"
    "SEEN-BY: 280/1 2\r\n"
    "\x01PATH: 280/1\r";

}  // namespace

TEST_F(JamTest, FirstAppendCreatesTheBaseWithItsHeaderRecordsAndIndex) {
    MessageRecord m = message("Sender Name", "Receiver", "Subject line", kKludgedText);
    m.attribute = kAttrPrivate;
    uint32_t before = static_cast<uint32_t>(timeNow());
    ASSERT_TRUE(jamWriteMessage(jam(), base, m, MessageSource::received));
    jam().closeAll();

    for (const char* ext : {".jhr", ".jlr", ".jdt", ".jdx"}) {
        struct stat st;
        EXPECT_EQ(stat(dir.file(std::string("fido") + ext).c_str(), &st), 0) << ext;
    }
    // The offsets below are read straight from the bytes on disk, so a change to a record
    // structure cannot pass unnoticed by altering writer and test together.
    std::string jhr = file(".jhr");
    ASSERT_GE(jhr.size(), 1024u + 76u);
    EXPECT_EQ(jhr.substr(0, 4), std::string("JAM\0", 4));
    EXPECT_EQ(u32At(jhr, 4), 0u) << "DateCreated";
    EXPECT_EQ(u32At(jhr, 8), 1u) << "ModCounter";
    EXPECT_EQ(u32At(jhr, 12), 1u) << "ActiveMsgs";
    EXPECT_EQ(u32At(jhr, 16), 0xFFFFFFFFu) << "PasswordCRC";
    EXPECT_EQ(u32At(jhr, 20), 1u) << "BaseMsgNum";
    // Bytes 24 to 1023 stay zero, which fills the base header up to 1024 bytes. The first message
    // header starts right behind it.
    EXPECT_EQ(jhr.substr(24, 1000), std::string(1000, '\0'));

    const size_t h = 1024;
    EXPECT_EQ(jhr.substr(h, 4), std::string("JAM\0", 4));
    EXPECT_EQ(u16At(jhr, h + 4), 1) << "Revision";
    EXPECT_EQ(u16At(jhr, h + 6), 0) << "ReservedWord";
    EXPECT_EQ(u32At(jhr, h + 12), 0u) << "TimesRead";
    EXPECT_EQ(u32At(jhr, h + 16), referenceCrc("2:280/1 0badcafe")) << "MSGIDcrc";
    EXPECT_EQ(u32At(jhr, h + 20), referenceCrc("2:280/2 12345678")) << "REPLYcrc";
    for (size_t at : {24, 28, 32}) EXPECT_EQ(u32At(jhr, h + at), 0u) << "reply links";
    EXPECT_EQ(u32At(jhr, h + 36), wallClockAsUtc(2024, 3, 14, 15, 9, 26)) << "DateWritten";
    EXPECT_EQ(u32At(jhr, h + 40), 0u) << "DateReceived";
    uint32_t processed = u32At(jhr, h + 44);
    // The window runs from a day before to two days after the time taken ahead of the write, wide
    // enough for a value shifted by a local time offset.
    EXPECT_GE(processed + 86400u, before);
    EXPECT_LE(processed, before + 2 * 86400u);
    EXPECT_EQ(u32At(jhr, h + 48), 1u) << "MessageNumber";
    EXPECT_EQ(u32At(jhr, h + 52), 0x01000004u) << "Attribute: echomail + private";
    EXPECT_EQ(u32At(jhr, h + 56), 0u) << "Attribute2";
    EXPECT_EQ(u32At(jhr, h + 60), 0u) << "Offset";
    EXPECT_EQ(u32At(jhr, h + 68), 0xFFFFFFFFu) << "PasswordCRC";
    EXPECT_EQ(u32At(jhr, h + 72), 0u) << "Cost";

    // OADDRESS: no origin line here, so the packet's origin.
    std::vector<Subfield> expected = {
        {0, "2:280/1"},          {2, "Sender Name"},  {3, "Receiver"},       {4, "2:280/1 0badcafe"},
        {5, "2:280/2 12345678"}, {6, "Subject line"}, {7, "Editor 1"},       {2001, "280/1 2"},
        {2002, "280/1"},         {2003, "DIR"},       {2000, "TZUTC: 0100"},
    };
    // The order compared is that of the writer, not of the text: FLAGS and TZUTC stand ahead of
    // SEEN-BY in the text but come after PATH here. TZUTC keeps its name inside the value because
    // it goes under the general id 2000, while FLAGS has an id of its own and stores just "DIR".
    EXPECT_EQ(subfieldsAt(jhr, h), expected);
    // The eleven values take 104 bytes and their headers 11 * 8 = 88, so the subfields take 192
    // bytes and the file must end at 1024 + 76 + 192 = 1292.
    size_t subfieldLen = 0;
    for (const Subfield& s : expected) subfieldLen += 8 + s.value.size();
    EXPECT_EQ(u32At(jhr, h + 8), subfieldLen);
    EXPECT_EQ(jhr.size(), 1024 + 76 + subfieldLen);

    // The tear line and the origin line belong to the body and stay. The kludges, SEEN-BY and PATH
    // lines have become subfields and must not be stored twice.
    const std::string body = "Hello\r\nworld\r--- \r * Origin: here (2:280/1)\r";
    EXPECT_EQ(file(".jdt"), body);
    EXPECT_EQ(u32At(jhr, h + 64), body.size()) << "TxtLen";

    std::string jdx = file(".jdx");
    ASSERT_EQ(jdx.size(), 8u);
    // An index record is 8 bytes, the key of the receiver's name followed by the offset of the
    // message header. The key is checked against the bitwise version and against crc32Lower with
    // other letter case, which ties the two functions together.
    EXPECT_EQ(u32At(jdx, 0), referenceCrc("Receiver"));
    EXPECT_EQ(u32At(jdx, 0), crc32Lower("RECEIVER"));
    EXPECT_EQ(u32At(jdx, 4), 1024u);
    EXPECT_EQ(file(".jlr"), "");
}

TEST_F(JamTest, FurtherAppendsGoAtTheEndAndCountOn) {
    ASSERT_TRUE(jamWriteMessage(jam(), base, message("A", "B", "one", "first\r"), MessageSource::received));
    // What is left after the 1024-byte base header is the first message's fixed header plus its
    // subfields, so the second header must start exactly this far behind it.
    size_t firstRecord = file(".jhr").size() - 1024;
    ASSERT_TRUE(jamWriteMessage(jam(), base, message("A", "C", "two", "second\r"), MessageSource::local));
    ASSERT_TRUE(jamWriteMessage(jam(), base, message("A", "D", "three", "third\r"), MessageSource::received));
    jam().closeAll();

    std::string jhr = file(".jhr");
    EXPECT_EQ(u32At(jhr, 8), 3u);
    EXPECT_EQ(u32At(jhr, 12), 3u);
    EXPECT_EQ(file(".jdt"), "first\rsecond\rthird\r");
    std::string jdx = file(".jdx");
    ASSERT_EQ(jdx.size(), 24u);
    // Index records are 8 bytes with the header offset in the second half, so 8 + 4 = 12 locates
    // message 2 and 16 + 4 = 20 message 3.
    size_t second = u32At(jdx, 12);
    EXPECT_EQ(second, 1024 + firstRecord);
    EXPECT_EQ(u32At(jhr, second + 48), 2u);
    EXPECT_EQ(u32At(jhr, second + 52), 0x01000001u) << "local echomail";
    // The text offset counts from the start of the .jdt file, and "first\r" before it is 6 bytes
    // long.
    EXPECT_EQ(u32At(jhr, second + 60), 6u) << "Offset";
    EXPECT_EQ(u32At(jhr, u32At(jdx, 20) + 48), 3u);
    EXPECT_EQ(u32At(jdx, 8), crc32Lower("C"));
    // Only the local message is listed for Scan.
    EXPECT_EQ(dir.read("echomail.jam"), base + " 2\r\n");
}

TEST_F(JamTest, NamesAndSubjectAreWrittenEvenWhenEmptyAndNoMsgIdMeansNoCrc) {
    ASSERT_TRUE(jamWriteMessage(jam(), base, message("", "", "", "just text\r"), MessageSource::received));
    jam().closeAll();
    std::string jhr = file(".jhr");
    // Sender, receiver and subject are present with length 0, so a reader can count on finding
    // these three.
    EXPECT_EQ(subfieldsAt(jhr, 1024), (std::vector<Subfield>{{2, ""}, {3, ""}, {6, ""}}));
    EXPECT_EQ(u32At(jhr, 1024 + 16), 0xFFFFFFFFu);
    EXPECT_EQ(u32At(jhr, 1024 + 20), 0xFFFFFFFFu);
    // A received message is not listed for Scan, so the list file is not even created.
    EXPECT_FALSE(std::filesystem::exists(dir.file("echomail.jam")));
}

TEST_F(JamTest, SubfieldsThatWouldPassTheLimitAreDroppedButTheirLinesStillLeaveTheText) {
    std::string text = "Body\r";
    for (int i = 0; i < 300; ++i) {
        std::string line = "SEEN-BY: " + std::to_string(1000 + i);
        // "SEEN-BY: " takes 9 of the 60 characters, leaving a 51-byte value, and the 8-byte header
        // makes that 59 bytes per subfield.
        line.resize(60, '9');
        text += line + "\r";
    }
    text += "\x01PATH: 280/1\r\x01TZUTC: 0100\r";
    ASSERT_TRUE(jamWriteMessage(jam(), base, message("A", "B", "S", text), MessageSource::received));
    jam().closeAll();

    std::string jhr = file(".jhr");
    std::vector<Subfield> subfields = subfieldsAt(jhr, 1024);
    size_t seenBy = 0;
    for (const Subfield& s : subfields) seenBy += s.loId == 2001;
    // 27 bytes of names and subject, 59 per SEEN-BY: 138 fit, leaving 22 bytes.
    EXPECT_EQ(seenBy, 138u);
    // After 138 SEEN-BY subfields the total is 27 + 8142 = 8169 of 8191. PATH needs 8 + 5 = 13 and
    // fits, leaving 9. TZUTC needs 8 + 11 = 19 and is dropped, so PATH is the last one.
    EXPECT_EQ(subfields.back(), (Subfield{2002, "280/1"})) << "a later subfield that still fits";
    EXPECT_EQ(u32At(jhr, 1024 + 8), 27u + 138 * 59 + 13);
    EXPECT_LE(u32At(jhr, 1024 + 8), 8191u);
    // The 162 SEEN-BY lines and the TZUTC line that found no room are gone from the text as well,
    // so dropping a subfield loses its line.
    EXPECT_EQ(file(".jdt"), "Body\r");
}

TEST_F(JamTest, AnExistingBaseInOtherLetterCaseIsUsed) {
    std::string upper = dir.file("FIDO");
    ASSERT_TRUE(jamWriteMessage(jam(), upper, message("A", "B", "one", "x\r"), MessageSource::received));
    jam().closeAll();
    // The base was created as FIDO with lower-case extensions. After the renaming neither the name
    // nor the extension matches what the second write asks for, so it has to find the files by
    // ignoring case.
    for (std::string ext : {".jhr", ".jlr", ".jdt", ".jdx"}) {
        std::string upperExt = ext;
        for (char& c : upperExt) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::filesystem::rename(upper + ext, upper + upperExt);
    }
    ASSERT_TRUE(jamWriteMessage(jam(), base, message("A", "B", "two", "y\r"), MessageSource::received));
    jam().closeAll();
    // This holds only on a file system that tells letter case apart. A second base created next to
    // the first would show up here.
    EXPECT_FALSE(std::filesystem::exists(dir.file("fido.jhr")));
    EXPECT_EQ(dir.read("FIDO.JDT"), "x\ry\r");
    EXPECT_EQ(u32At(dir.read("FIDO.JHR"), 12), 2u);
}

TEST_F(JamTest, SwitchingBasesKeepsBothIntact) {
    std::string other = dir.file("other");
    ASSERT_TRUE(jamWriteMessage(jam(), base, message("A", "B", "one", "1\r"), MessageSource::received));
    ASSERT_TRUE(jamWriteMessage(jam(), other, message("A", "B", "two", "2\r"), MessageSource::received));
    ASSERT_TRUE(jamWriteMessage(jam(), base, message("A", "B", "three", "3\r"), MessageSource::received));
    // The third write has to return to the first base and go on from its counters, which gives it
    // two active messages and leaves the other base with one.
    EXPECT_EQ(jam().current().path, base);
    jam().closeAll();
    EXPECT_EQ(file(".jdt"), "1\r3\r");
    EXPECT_EQ(dir.read("other.jdt"), "2\r");
    EXPECT_EQ(u32At(file(".jhr"), 12), 2u);
}

TEST(JamSubfieldRestore, LinesGoBackInTheirPlacesAndBadSubfieldsAreSkipped) {
    auto subfield = [](uint16_t loId, const std::string& value) {
        // The header structure is copied out as raw bytes, so its memory layout has to equal the
        // stored 8-byte form.
        JamSubfieldHeader header{loId, 0, static_cast<uint32_t>(value.size())};
        return std::string(reinterpret_cast<const char*>(&header), sizeof header) + value;
    };
    std::string area = subfield(0, "2:280/1.7") + subfield(1, "1:2/3") + subfield(2, "From") +
                       subfield(4, "2:280/1 1") + subfield(2004, "0200") + subfield(2001, "280/1") +
                       subfield(2000, "CHRS: LATIN-1 2") + subfield(2002, "280/1") + subfield(3, "To") +
                       subfield(2000, std::string(1024, 'x')) + subfield(6, std::string(80, 's')) +
                       subfield(2000, "late");
    // "late" declares 4 bytes but only 2 remain, so a reader that trusted the length would run off
    // the end.
    area.resize(area.size() - 2);  // the last one reaches past the area
    MessageRecord m(45);
    // Lines placed before the body come out in the reverse of their order in the area: MSGID,
    // TZUTC, CHRS there and CHRS, TZUTC, MSGID in the text. SEEN-BY and PATH go behind the body in
    // area order. The 1024-byte value leaves no trace in the text, and the 80-byte subject is cut
    // to 71.
    jamRestoreSubfields(area, "Body\r", m);
    EXPECT_EQ(m.origin, (FtnAddress{2, 280, 1, 7}));
    EXPECT_EQ(m.destination, (FtnAddress{1, 2, 3, 0}));
    EXPECT_EQ(m.fromName, "From");
    EXPECT_EQ(m.toName, "To");
    EXPECT_EQ(m.subject.size(), 71u);
    EXPECT_EQ(m.text,
              "\x01"
              "CHRS: LATIN-1 2\r\x01TZUTC: 0200\r\x01MSGID: 2:280/1 1\rBody\rSEEN-BY: 280/1\r\x01PATH: 280/1\r");
}
