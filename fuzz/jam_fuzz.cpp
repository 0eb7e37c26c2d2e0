// Reads a JAM base built from arbitrary bytes through the outgoing search and the header
// reader. Input: u32 .jhr length, u32 .jdt length, the .jhr bytes, the .jdt bytes, and the
// rest as .jdx (lengths are cut to what the input holds).
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/message/message_record.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_header_io.h"
#include "msgbase/jam/jam_outgoing.h"
#include "msgbase/jam/jam_subfields.h"
#include "platform/file_handle.h"

namespace {

std::string baseDir;

// Cuts up to wanted bytes off the front of input and moves input past them. With 10 bytes left, a
// request for 4000000000 gives those 10 and leaves input empty, so no length in the data can reach
// outside it.
std::string_view take(std::string_view& input, size_t wanted) {
    size_t n = wanted < input.size() ? wanted : input.size();
    std::string_view part = input.substr(0, n);
    input.remove_prefix(n);
    return part;
}

// Lowest byte first. With fewer than four bytes left the upper ones stay 0: the two bytes 05 01
// give 0x0105, which is 261.
uint32_t takeLength(std::string_view& input) {
    uint32_t value = 0;
    std::string_view bytes = take(input, 4);
    std::memcpy(&value, bytes.data(), bytes.size());
    return value;
}

void writeFile(const std::string& path, std::string_view bytes) {
    File f;
    if (!f.open(path, kOpenWrite | kOpenCreate | kOpenTruncate) || !f.writeFully(bytes.data(), bytes.size()))
        std::abort();
}

void removeBaseDir() {
    for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) unlink((baseDir + "/base" + ext).c_str());
    rmdir(baseDir.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/jam-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    baseDir = pattern;
    std::atexit(removeBaseDir);
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();  // the log lines
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    uint32_t jhrLength = takeLength(input);
    uint32_t jdtLength = takeLength(input);
    // The order of the cuts sets the layout. For a 20-byte input with lengths 5 and 100, .jhr gets
    // 5 bytes, .jdt the remaining 7, and .jdx is empty.
    std::string_view jhr = take(input, jhrLength);
    std::string_view jdt = take(input, jdtLength);
    const std::string base = baseDir + "/base";
    // Made anew for each input, so no base opened for an earlier one is carried over.
    JamBases bases{JamSettings{}};
    writeFile(base + ".jhr", jhr);
    writeFile(base + ".jdt", jdt);
    writeFile(base + ".jdx", input);
    writeFile(base + ".jlr", {});

    MessageRecord message(45);
    uint32_t number = 0;
    // Walks onward from 0 the way a scan would, continuing one past each hit so that the same
    // message is not found again. The bound keeps a large index from making one input slow, and
    // stopping at UINT32_MAX also keeps the increment from wrapping to 0 and starting over.
    for (int round = 0; round < 64; ++round) {
        number = jamFindOutgoing(bases, base, number, OutgoingSearch::onward, message);
        if (number == 0 || number == UINT32_MAX) break;
        ++number;
    }
    // The search for a single number is a separate mode that the loop above does not use.
    jamFindOutgoing(bases, base, 1, OutgoingSearch::thisNumberOnly, message);

    if (bases.open(base)) {
        JamOpenBase& open = bases.current();
        // Goes through the index directly, so headers the outgoing search would pass over are read
        // as well. hdrOffset is raw input and can point anywhere; a header that cannot be read
        // gives no value and is skipped.
        for (const JamIndexRecord& record : jamReadIndex(open.jdx, 0, 64)) {
            auto stored = jamReadMessageHeader(open.jhr, record.hdrOffset);
            if (stored) jamRestoreSubfields(stored->subfields, {}, message);
        }
    }
    return 0;
}
