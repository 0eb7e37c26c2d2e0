// Reads arbitrary bytes as a bundle with the built-in archiver, as ZIP, LZH or RAR by the first byte: what it
// writes are plain mail files within the bound, and nothing outside its directory.
#include <sys/stat.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/directory.h"
#include "platform/file_handle.h"
#include "platform/paths.h"
#include "transport/bundles/zip/builtin_unpack.h"

namespace {

std::string root, archive, files;
constexpr uint64_t kBound = 1u << 20;

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/builtin-unpack-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    root = pattern;
    archive = root + "/bundle";
    files = root + "/files";
    check(::mkdir(files.c_str(), 0700) == 0);
    std::atexit([] { (void)std::system(("rm -rf '" + root + "'").c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    {
        File out;
        check(out.open(archive, kOpenWrite | kOpenCreate | kOpenTruncate) && out.writeFully(data + 1, size - 1) &&
              out.close());
    }
    constexpr BuiltInFormat kFormats[] = {BuiltInFormat::zip, BuiltInFormat::lha, BuiltInFormat::rar};
    BuiltInSetting setting;
    setting.maxUnpackedBytes = kBound;
    const BuiltInUnpack result = unpackBuiltIn(archive, "fuzz.mo0", kFormats[data[0] % 3], files, setting);
    uint64_t total = 0;
    size_t count = 0;
    for (const DirectoryItem& item : listDirectoryWithStatus(files)) {
        check(item.statusOk && S_ISREG(item.status.st_mode));
        check(item.name.size() > 4 && isBareName(item.name));
        total += static_cast<uint64_t>(item.status.st_size);
        ++count;
        check(::unlink(joinPath(files, item.name).c_str()) == 0);
    }
    check(count == result.written && total <= kBound);
    check(listDirectory(root).size() == 2);  // the bundle and the directory, nothing beside them
    return 0;
}
