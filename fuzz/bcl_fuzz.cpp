// Reads arbitrary bytes as a BCL file: the header check and the entry reader must stay inside the file and each
// entry must be whole.
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/file_handle.h"
#include "tosser/uplinks/bcl_file.h"

namespace {

std::string path;

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/bcl-fuzz-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) std::abort();
    close(fd);
    path = pattern;
    std::atexit([] { unlink(path.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        File out;
        check(out.open(path, kOpenWrite | kOpenTruncate) && out.writeFully(data, size) && out.close());
    }
    std::optional<BclFile> bcl = openBclFile(path);
    if (!bcl) return 0;
    check(size >= kBclHeaderSize);
    size_t width = 0;
    const std::vector<BclEntry> list = readBclList(*bcl, width);
    size_t bytes = kBclHeaderSize;
    for (const BclEntry& e : list) {
        check(e.tag.size() <= width);
        bytes += kBclMinEntrySize + e.tag.size() + e.description.size();
    }
    check(bytes <= size);
    return 0;
}
