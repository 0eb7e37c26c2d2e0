// The I/O floor of a toss: every input file read once, and as many bytes as the toss must
// write spread over as many output files, each written once. No tosser code is involved.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Drains the input files named on the command line through one reused buffer, adding up their
// sizes, and then writes out0, out1 and so on in the output directory from one constant block.
// Reading finishes before the first output file is opened, and the first failure on either side
// ends the run with exit code 1.
constexpr size_t kChunk = 64 * 1024;

bool readWhole(const char* path, std::vector<char>& buffer, unsigned long long& total) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return false;
    ssize_t n = 0;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) total += static_cast<unsigned long long>(n);
    ::close(fd);
    // read gives 0 at end of file and -1 on error, so the last n tells the two apart.
    return n == 0;
}

bool writeFile(const std::string& path, unsigned long long bytes, const std::vector<char>& chunk) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    while (ok && bytes > 0) {
        const size_t n = bytes < chunk.size() ? static_cast<size_t>(bytes) : chunk.size();
        ok = ::write(fd, chunk.data(), n) == static_cast<ssize_t>(n);
        bytes -= n;
    }
    // close comes first in the expression so that the descriptor is released even after a failed
    // write, and an error it reports fails the file too.
    return ::close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <output dir> <output bytes> <output files> [input files...]\n", argv[0]);
        return 2;
    }
    const std::string outDir = std::string(argv[1]) + "/";
    const unsigned long long outBytes = std::strtoull(argv[2], nullptr, 10);
    // At least one file, since outFiles is a divisor below.
    const unsigned long long outFiles = std::max(1ull, std::strtoull(argv[3], nullptr, 10));
    std::vector<char> buffer(kChunk);
    unsigned long long inBytes = 0;
    for (int i = 4; i < argc; ++i)
        if (!readWhole(argv[i], buffer, inBytes)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
    std::vector<char> chunk(kChunk, 'x');
    for (unsigned long long f = 0; f < outFiles; ++f) {
        // The remainder goes one byte each to the first files, so the shares add up to outBytes:
        // 10 bytes over 3 files give 4, 3 and 3.
        const unsigned long long share = outBytes / outFiles + (f < outBytes % outFiles ? 1 : 0);
        if (!writeFile(outDir + "out" + std::to_string(f), share, chunk)) {
            std::fprintf(stderr, "cannot write to %s\n", outDir.c_str());
            return 1;
        }
    }
    std::printf("read %llu bytes, wrote %llu bytes in %llu files\n", inBytes, outBytes, outFiles);
    return 0;
}
