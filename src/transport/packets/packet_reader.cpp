/*
 * Opens inbound packets, checks them against the own addresses and the node's password, and takes
 * the messages out one by one. A successful openPacket leaves buffer_ just behind the 58-byte
 * header and info_ filled; readPackedMessage can then be called until it returns non-zero. Each
 * such call searches for a message start, tests the header in the look-ahead window and reads the
 * text, so damaged stretches are stepped over instead of ending the packet. A packet rejected for
 * its header, destination or password is closed and then renamed with an extension that tells the
 * reason.
 */
#include "transport/packets/packet_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "common/address/aka_lookup.h"
#include "common/message/message_record.h"
#include "common/run/logging.h"
#include "common/run/run_state.h"
#include "common/text/ascii_case.h"
#include "common/text/field_text.h"
#include "common/text/printable_text.h"
#include "common/time/packet_date.h"
#include "config/config_options.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/locks.h"
#include "transport/packets/product_names.h"

namespace {

// A packed message header: type, six words, then the date, to, from and subject strings,
// each with its NUL, and the byte some writers put behind a short date.
constexpr size_t kMessageWords = sizeof(PackedMessageHeader);
// The field sizes count the NUL: a name has room for 35 characters, a date for 22.
constexpr size_t kDateField = 23;
constexpr size_t kNameField = 36;
constexpr size_t kSubjectField = 72;
// 14 + 23 + 1 + 72 + 72 = 182 bytes. This has to stay within the read buffer's size, since
// parseMessageHeader needs the whole header in one window.
constexpr size_t kMessageHeaderMax = kMessageWords + kDateField + 1 + 2 * kNameField + kSubjectField;

// A NUL-terminated string of at most field bytes (NUL included) at pos. The end of the
// data ends the string; none when the field holds no NUL.
std::optional<std::string_view> stringAt(std::span<const uint8_t> bytes, size_t& pos, size_t field) {
    // pos must not lie beyond the data. At exactly its end the result is an empty string, not
    // none.
    const size_t limit = std::min(bytes.size(), pos + field);
    const auto* start = reinterpret_cast<const char*>(bytes.data() + pos);
    const size_t length = strnlen(start, limit - pos);
    // Only a field that is complete in the data and has no NUL is refused. With field 36, 35
    // characters and a NUL pass, while 36 characters without one do not.
    if (pos + length == limit && limit == pos + field) return std::nullopt;
    pos = std::min(pos + length + 1, bytes.size());
    return std::string_view(start, length);
}

// The byte some writers put behind a date shorter than 19 characters.
bool isDatePadding(uint8_t byte) { return (byte >= 1 && byte <= 31) || byte == 255; }

std::string printablePath(const std::string& path) { return printableText(path); }

// Renames a rejected packet; the caller's line says so only when it happened.
bool renameRejected(const std::string& path, std::string_view suffix) {
    const Status renamed = renameAppend(path, suffix);
    if (renamed) return true;
    logPrintf(LOG_ALWAYS, "Error renaming packet file: %s with extension: '%.*s' [%s]", printablePath(path).c_str(),
              static_cast<int>(suffix.size()), suffix.data(), renamed.reason().c_str());
    return false;
}

// Size and modification time, down to the nanosecond, stand for "not written to since it was
// listed".
bool sameStatus(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

PacketReader::PacketReader(const ConfigRecord& config, NodeLookup findNode, int64_t runStart)
    : checkPktDest_((config.mailOptions & kMailCheckPktDest) != 0),
      findNode_(std::move(findNode)),
      runStart_(runStart) {
    std::copy(std::begin(config.akaList), std::end(config.akaList), akas_.begin());
}

// Each failure leaves the reader closed, and the next call starts again from an empty info_.
// listed is the status seen when the directory was read; null leaves out the comparison.
int PacketReader::openPacket(const std::string& path, PacketTrust trust, const struct stat* listed) {
    closePacket();
    info_ = PacketInfo{};
    path_ = path;
    file_ = openExclusive(path, kOpenRead);
    struct stat now {};
    // Compared after the open, on the handle itself, so the file tested is the one that will be
    // read. A changed file counts as busy: it keeps its name and can be tried again later.
    if (file_ && listed && (fstat(file_.fd(), &now) != 0 || !sameStatus(now, *listed))) file_ = File::failed(EBUSY);
    if (!file_) {
        logPrintf(LOG_ALWAYS, "Error opening packet file: %s", printablePath(path).c_str());
        return kPacketOpenError;
    }
    buffer_.reset(&file_);

    PacketHeader header;
    if (buffer_.fill(kPacketHeaderSize) < kPacketHeaderSize) {
        closePacket();
        if (renameRejected(path, ".error"))
            logPrintf(LOG_ALWAYS, "Error reading packet header in file: %s, renamed with extension: '.error'",
                      printablePath(path).c_str());
        return kPacketOpenError;
    }
    std::memcpy(&header, buffer_.window().data(), kPacketHeaderSize);
    buffer_.advance(kPacketHeaderSize);

    const PacketAddressing addressing = decodePacketHeader(header);
    variant_ = addressing.variant;
    info_.capability = addressing.capability;
    info_.productCode = addressing.productCode;
    info_.revision[0] = addressing.revision[0];
    info_.revision[1] = addressing.revision[1];
    // The lookup takes the destination as it was sent, because a point may be addressed by its
    // fakenet form. It therefore has to come before the conversions below.
    const int aka = packetAka(akas_, addressing.variant, addressing.destination);
    info_.origin = addressing.origin;
    info_.destination = addressing.destination;
    // A point that addresses itself by its fakenet is known by its 4D address.
    fromFakenet(akas_, info_.origin);
    fromFakenet(akas_, info_.destination);

    if (!checkDestination(path, trust, aka)) return kPacketWrongDestination;

    NodeRecord unknownNode{};
    NodeRecord* listedNode = findNode_ ? findNode_(info_.origin) : nullptr;
    // With no record found, a default one takes its place, so checkPassword needs no null case.
    // Nothing is stamped into it afterwards.
    NodeRecord& node = listedNode ? *listedNode : unknownNode;
    if (header.password[0] != '\0') info_.passwordState = kPasswordPresent;
    if (!checkPassword(path, header, node, trust)) return kPacketWrongPassword;

    takeFileFacts();
    // Reached only when destination and password were accepted, so a rejected packet does not
    // change the node's lastRcvd.
    if (listedNode) listedNode->lastRcvd = static_cast<uint32_t>(runStart_);
    return kPacketOk;
}

// False only when no AKA matched, the configuration asks for the check and the packet came as
// PacketTrust::checked. In the other cases without a match the packet is read as if sent to AKA 0,
// with a log line.
bool PacketReader::checkDestination(const std::string& path, PacketTrust trust, int aka) {
    if (aka >= 0) {
        info_.akaIndex = static_cast<uint16_t>(aka);
        return true;
    }
    const std::string destination = formatAddress(info_.destination);
    if (checkPktDest_ && trust == PacketTrust::checked) {
        closePacket();
        if (renameRejected(path, ".wrong_destination"))
            logPrintf(LOG_ALWAYS,
                      "Packet is addressed to another node (%s); packet file: %s is renamed with extension: "
                      "'.wrong_destination'",
                      destination.c_str(), printablePath(path).c_str());
        return false;
    }
    logPrintf(LOG_ALWAYS, "Packet is addressed to another node (%s)!", destination.c_str());
    info_.akaIndex = 0;
    return true;
}

// Passwords are secrets: the lines say only that they differ, never what was sent or expected.
bool PacketReader::checkPassword(const std::string& path, const PacketHeader& header, NodeRecord& node,
                                 PacketTrust trust) {
    // No comparison is made here, so passwordState stays as openPacket set it and does not become
    // kPasswordVerified.
    if ((node.options & kNodeIgnorePassword) != 0 || trust == PacketTrust::trusted) return true;
    std::string received(fixedText(std::span<const char>(header.password, sizeof header.password)));
    // Only the received password is raised to upper case. The node's own is compared as stored, so
    // a lower-case letter in it would never match.
    for (char& c : received) c = toUpperAscii(c);
    const std::string_view expected = node.packetPwd.view();
    const std::string origin = formatAddress(info_.origin);
    if (!expected.empty()) {
        if (received != expected) {
            closePacket();
            logPrintf(LOG_ALWAYS, "Received wrong packet password from node %s", origin.c_str());
            if (renameRejected(path, ".wrong_password"))
                logPrintf(LOG_ALWAYS,
                          "Packet password security violation; packet file: %s is renamed with extension: "
                          "'.wrong_password'",
                          printablePath(path).c_str());
            return false;
        }
        info_.passwordState = kPasswordVerified;
    } else if (!received.empty()) {
        // With no password configured for the node, one that arrives is logged but does not stop
        // the packet.
        logPrintf(LOG_UNEXPPWD, "Unexpected packet password from node %s", origin.c_str());
    }
    return true;
}

// Reads the open handle, so it must run before closePacket. Sizes above the 32-bit range are
// capped at UINT32_MAX; if status or local time cannot be had, the size is 0 and the time
// 1970-01-01 00:00:00.
void PacketReader::takeFileFacts() {
    struct stat status {};
    std::tm local{};
    if (fstat(file_.fd(), &status) == 0 && localTime(status.st_mtim.tv_sec, local)) {
        info_.fileSize = static_cast<uint32_t>(std::min<int64_t>(status.st_size, UINT32_MAX));
        info_.fileTime = {static_cast<uint16_t>(local.tm_hour),    static_cast<uint16_t>(local.tm_min),
                          static_cast<uint16_t>(local.tm_sec),     static_cast<uint16_t>(local.tm_mday),
                          static_cast<uint16_t>(local.tm_mon + 1), static_cast<uint16_t>(local.tm_year + 1900)};
    } else {
        info_.fileSize = 0;
        info_.fileTime = {0, 0, 0, 1, 1, 1970};
    }
}

void PacketReader::closePacket() {
    static_cast<void>(file_.close());  // read only
    // The buffer holds a pointer to file_ and must not go on reading through it.
    buffer_.reset(nullptr);
}

// Moves to the next bytes 02 00 and leaves them unread, since they are the messageType word of the
// header. False at the end of the file or after a read error. Two NUL bytes do not stop the
// search; they are passed over like other bytes that do not match.
bool PacketReader::findMessageStart() {
    for (;;) {
        if (buffer_.fill(2) < 2) {
            // A single last byte cannot start a message; it is used up so that the buffer counts
            // as ended.
            buffer_.advance(2);
            return false;
        }
        std::span<const uint8_t> bytes = buffer_.window();
        size_t i = 0;
        while (i + 1 < bytes.size() && !(bytes[i] == 2 && bytes[i + 1] == 0)) ++i;
        // Without a match, i stops at the last byte, which stays in the window: it may be a 02
        // whose 00 comes with the next fill. At least one byte is passed each round, so the loop
        // ends.
        buffer_.advance(i);
        if (i + 1 < bytes.size()) return true;
    }
}

// Moves the read position and fills message only when the whole header is plausible. On garbage
// the position still stands at the 02 00, which the caller relies on.
PacketReader::HeaderParse PacketReader::parseMessageHeader(MessageRecord& message) {
    // Fewer bytes are no error here: the last message of a file may be shorter than the longest
    // possible header.
    buffer_.fill(kMessageHeaderMax);
    const std::span<const uint8_t> bytes = buffer_.window();
    if (bytes.size() < kMessageWords) return HeaderParse::garbage;
    size_t pos = kMessageWords;
    const auto date = stringAt(bytes, pos, kDateField);
    if (!date || date->size() < kMinPacketDateLength) return HeaderParse::garbage;
    // A date of 19 characters ends at 14 + 19 + 1 = 34, where the to name begins. With 18
    // characters the name would begin at 33; a padding byte there is skipped, or it would become
    // the name's first character.
    if (date->size() < 19 && pos < bytes.size() && isDatePadding(bytes[pos])) ++pos;
    const auto to = stringAt(bytes, pos, kNameField);
    if (!to) return HeaderParse::garbage;
    const auto from = stringAt(bytes, pos, kNameField);
    if (!from) return HeaderParse::garbage;
    const auto subject = stringAt(bytes, pos, kSubjectField);
    if (!subject) return HeaderParse::garbage;

    PackedMessageHeader header;
    std::memcpy(&header, bytes.data(), sizeof header);
    // The words carry only net and node, so zone and point are not set here.
    message.origin.node = header.origNode;
    message.destination.node = header.destNode;
    message.origin.net = header.origNet;
    message.destination.net = header.destNet;
    message.attribute = header.attribute;
    message.cost = header.cost;
    message.dateText.set(*date);
    message.toName.set(*to);
    message.fromName.set(*from);
    message.subject.set(*subject);
    static_cast<void>(parsePacketDate(*date, message));  // a date it cannot read is logged and set to 1980
    buffer_.advance(pos);
    return HeaderParse::ok;
}

// Up to the NUL, cut at the record's limit; what is cut off is passed over by the next search.
void PacketReader::readText(MessageRecord& message) {
    message.text.clear();
    const size_t limit = message.textLimit();
    // One round takes what the window holds, so a text longer than the buffer is put together over
    // several rounds. A file that ends without a NUL also ends the text.
    while (message.text.size() < limit && buffer_.fill(1) > 0) {
        std::span<const uint8_t> bytes = buffer_.window();
        const size_t room = std::min(bytes.size(), limit - message.text.size());
        const auto* start = reinterpret_cast<const char*>(bytes.data());
        const size_t length = strnlen(start, room);
        message.text.append(start, length);
        // length < room means the NUL was found, and it is passed too. A text of exactly limit
        // bytes leaves its NUL unread for the next search to skip.
        if (length < room) {
            buffer_.advance(length + 1);
            return;
        }
        buffer_.advance(length);
    }
}

// 0 with a message in the record, 1 when there are no more. A closed reader and a read error also
// give 1; the error is told apart only in the log.
int PacketReader::readPackedMessage(MessageRecord& message) {
    if (!file_) return 1;
    bool warned = false;
    for (;;) {
        // Cleared in every round, so no attempt starts with values from an earlier one.
        message.clear();
        if (!findMessageStart()) {
            if (buffer_.error() != 0)
                logPrintf(LOG_ALWAYS, "Error reading packet file: %s [%s]", printablePath(path_).c_str(),
                          std::strerror(buffer_.error()));
            return 1;
        }
        if (parseMessageHeader(message) == HeaderParse::ok) break;
        // The warning is given once per call, however many false starts follow each other.
        if (!warned) {
            logMessage("", 0);
            logMessage("Skipping garbage in PKT file...", LOG_ALWAYS);
            warned = true;
        }
        // Without this step the search would find the same two bytes again and never end.
        buffer_.advance(2);  // search again behind the 02 00 that led nowhere
    }
    readText(message);
    return 0;
}

std::string packetInfoText(ProductList& products, const PacketInfo& info) {
    const std::string product = printableText(products.name(info.productCode));
    // A verified password shows as ", Pwd, Sec", one that was merely present as ", Pwd".
    const char* password = info.passwordState != kPasswordNone ? ", Pwd" : "";
    const char* security = info.passwordState == kPasswordVerified ? ", Sec" : "";
    const PacketFileTime& t = info.fileTime;
    char text[1024];  // a log line is no longer
    // Only the form for a set bit 0 prints the revision numbers.
    if (info.capability & 1)
        std::snprintf(text, sizeof text, "Pkt info: %s %u.%u, Type 2+, %d, %04u-%02u-%02u %02u:%02u:%02u%s%s",
                      product.c_str(), info.revision[0], info.revision[1], static_cast<int>(info.fileSize), t.year,
                      t.month, t.day, t.hour, t.minute, t.second, password, security);
    else
        std::snprintf(text, sizeof text, "Pkt info: %s, Type %s, %d, %04u-%02u-%02u %02u:%02u:%02u%s%s",
                      product.c_str(), "2.0", static_cast<int>(info.fileSize), t.year, t.month, t.day, t.hour, t.minute,
                      t.second, password, security);
    return text;
}

// Needs the info of a successful openPacket. The two lines have separate log levels, so the
// addresses can be logged without the product details.
void logPacketStart(ProductList& products, std::string_view fileName, const PacketInfo& info) {
    logPrintf(LOG_PKTINFO, "Processing %s from %s to %s", printableText(fileName).c_str(),
              formatAddress(info.origin).c_str(), formatAddress(info.destination).c_str());
    logMessage(packetInfoText(products, info), LOG_XPKTINFO);
}
