/*
 * Keeps what an external program writes in an anonymous memory file and later prints it as a
 * terminal would have left it. forOurOutput decides whether anything is kept, the program writes
 * to fd(), and handOn reads the file back, passes it through terminalLines and writes the result
 * to stdout.
 */
#include "platform/program_output.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

// Enough for any archiver's messages; what goes beyond is cut, not held in memory.
constexpr size_t kKeptBytes = 1 << 20;

}  // namespace

ProgramOutput::~ProgramOutput() {
    if (fd_ >= 0) ::close(fd_);
}

std::shared_ptr<ProgramOutput> ProgramOutput::forOurOutput() {
    if (::isatty(STDOUT_FILENO)) return nullptr;
    const int fd = ::memfd_create("program-output", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_shared<ProgramOutput>(fd);
}

void ProgramOutput::handOn() {
    if (fd_ < 0) return;
    std::string raw;
    std::vector<char> buffer(64 * 1024);
    ssize_t n;
    off_t at = 0;
    // Reads at its own offset from byte 0, since writing has moved the descriptor's position to
    // the end.
    while (raw.size() < kKeptBytes && (n = ::pread(fd_, buffer.data(), buffer.size(), at)) > 0) {
        raw.append(buffer.data(), static_cast<size_t>(n));
        at += n;
    }
    ::close(fd_);
    // A second call and the destructor then find nothing to do.
    fd_ = -1;
    if (raw.size() > kKeptBytes) raw.resize(kKeptBytes);
    const std::string lines = terminalLines(raw);
    // Text still buffered in stdio goes out first; write bypasses that buffer and would overtake
    // it.
    std::fflush(stdout);
    for (size_t done = 0; done < lines.size();) {
        const ssize_t w = ::write(STDOUT_FILENO, lines.data() + done, lines.size() - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
}

std::string terminalLines(std::string_view raw) {
    std::string out;
    std::string line;
    size_t column = 0;
    bool open = false;  // a line has begun
    const auto endLine = [&] {
        const size_t end = line.find_last_not_of(' ');
        out.append(line, 0, end == std::string::npos ? 0 : end + 1);
        out += '\n';
        line.clear();
        column = 0;
        open = false;
    };
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            endLine();
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\b') {
            if (column > 0) --column;
        } else if (byte >= 0x20 || c == '\t') {
            // Overwrites in place: "100%\r50%" gives "50%%", as the last character is not touched.
            if (column < line.size())
                line[column] = c;
            else
                line += c;
            ++column;
            open = true;
        }
    }
    if (open) endLine();
    return out;
}
