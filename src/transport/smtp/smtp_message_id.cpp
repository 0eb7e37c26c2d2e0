/*
 * Hashes the mail key, then each file's path and identity in list order, and prints the sum as 16
 * hex digits before the system's address. The same files in another order therefore give another
 * id.
 */
#include "transport/smtp/smtp_message_id.h"

#include <cstdint>

#include "common/text/string_printf.h"
#include "platform/file_ops.h"

namespace {

// 64-bit FNV-1a: enough to tell the mails of one system apart, and no secret goes into it.
class MailHash {
public:
    void add(std::string_view bytes) {
        for (unsigned char c : bytes) value_ = (value_ ^ c) * 0x100000001b3ull;
        value_ = (value_ ^ 0xFF) * 0x100000001b3ull;  // ends each field, so "ab"+"c" is not "a"+"bc"
    }
    void add(int64_t number) { add(std::to_string(number)); }
    uint64_t value() const { return value_; }

private:
    uint64_t value_ = 0xcbf29ce484222325ull;
};

}  // namespace

std::string smtpMessageId(const FtnAddress& system, std::string_view mailKey, std::span<const std::string> files) {
    MailHash hash;
    hash.add(mailKey);
    for (const std::string& file : files) {
        hash.add(file);
        // A file whose identity can't be read counts with the default values, so an id still comes
        // out.
        const FileIdentity identity = fileIdentity(file).value_or(FileIdentity{});
        hash.add(static_cast<int64_t>(identity.inode));
        hash.add(identity.changeSeconds);
        hash.add(identity.changeNanoseconds);
        hash.add(identity.size);
    }
    // Point 0 drops this part: 2:280/1 ends in @f1.n280.z2.ftn, its point 7 in @p7.f1.n280.z2.ftn.
    const std::string point = system.point != 0 ? stringPrintf("p%u.", unsigned(system.point)) : std::string();
    return stringPrintf("<%016llx@%sf%u.n%u.z%u.ftn>", static_cast<unsigned long long>(hash.value()), point.c_str(),
                        unsigned(system.node), unsigned(system.net), unsigned(system.zone));
}
