// Reads arbitrary bytes as one .msg file of the netmail directory, completes its addresses
// from the kludge lines and checks what the reader promises about the record.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/message/message_record.h"
#include "config/directory_setting.h"
#include "config/run_context.h"
#include "msgbase/msg/msg_date.h"
#include "msgbase/msg/msg_file.h"
#include "msgbase/msg/msg_flags.h"
#include "msgbase/msg/msg_header.h"
#include "msgbase/msg/netmail_dir.h"
#include "msgbase/msg/netmail_scan.h"
#include "platform/file_handle.h"

namespace {

std::string netmailDir;
std::unique_ptr<RunContext> run;
std::unique_ptr<NetmailDirectory> netmail;

void removeNetmailDir() {
    unlink((netmailDir + "/1.msg").c_str());
    rmdir(netmailDir.c_str());
}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/msg-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    netmailDir = pattern;
    std::atexit(removeNetmailDir);
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();  // "Error in date" and log lines
    run = std::make_unique<RunContext>();
    if (!setDirectorySetting(run->config.netmailPath, netmailDir)) std::abort();
    run->config.akaList[0].address = {2, 5020, 999, 0};
    run->config.akaList[1].address = {2, 5020, 999, 1};
    run->message = std::make_unique<MessageRecord>(45);
    netmail = std::make_unique<NetmailDirectory>(*run);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = netmailDir + "/1.msg";
    {
        File f;
        if (!f.open(path, kOpenWrite | kOpenCreate | kOpenTruncate) || !f.writeFully(data, size)) return 0;
    }
    MessageRecord& record = *run->message;
    const MsgReadResult result = readMsgFile(path, record);
    check((result.status == MsgReadStatus::shortHeader) == (size < kMsgHeaderSize));
    if (result.status != MsgReadStatus::ok) return 0;

    check(record.text.size() <= record.textLimit());
    check(record.text.find('\0') == std::string::npos);
    check(record.month >= 1 && record.month <= 12 && record.day >= 1 && record.day <= 31);
    check(record.hour <= 23 && record.minute <= 59 && record.second <= 59);
    check(record.year >= 1980 && record.year <= 2099);
    // The written date text reads back as the same date (two-digit years cover 1980-2079).
    if (record.year < 2080) {
        MessageRecord again(45);
        check(parseMsgDate(msgDateText(record), again));
        check(again.year == record.year && again.month == record.month && again.day == record.day &&
              again.hour == record.hour && again.minute == record.minute && again.second == record.second);
    }
    flagsKludgeBits(record.text);
    (void)msgTextIsEmpty(record.text);  // only that it survives any input

    // The whole reader, with kludge addressing, as the netmail commands use it.
    const MsgEntry entry{1, "1.msg", path};
    check(readMsg(*netmail, entry) == 0);
    check(record.text.size() <= record.textCapacity());
    return 0;
}
