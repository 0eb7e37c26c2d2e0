// An external program's output while ours goes to a file or a pipe: only the lines a terminal would show.
#include "platform/program_output.h"
#include "platform/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

TEST(ProgramOutput, ProgressDrawnInPlaceLeavesItsLastState) {
    struct Case {
        std::string raw;
        std::string lines;
    };
    const Case cases[] = {
        {"", ""},
        {"plain\nlines\n", "plain\nlines\n"},
        {"no end", "no end\n"},
        {"Extracting x.pkt   10%\b\b\b\b 55%\b\b\b\b100%\n", "Extracting x.pkt  100%\n"},  // arj
        {"  0%\r 50%\r100%\r\n", "100%\n"},
        {"abc\b\b\b\b\bX\n", "Xbc\n"},  // no step back beyond the line's start
        {"wide   \b\b\b   \n", "wide\n"},
        {"\x1b[2Kcolour\x07\n\n", "[2Kcolour\n\n"},  // other control characters go, the rest stays
        {"\b\b\b\r", ""},
        {"a\tb\r\n", "a\tb\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(terminalLines(c.raw), c.lines) << c.raw;
}

// stdout a file: arj's way of drawing its progress does not reach it, what it said does, after what we printed.
TEST(ProgramOutput, ProgramsWritingToOurFileLeaveLines) {
    TempDir tmp;
    const std::string out = tmp.file("out");
    const int code = inChild([&] {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::dup2(fd, 1) < 0) return 2;
        std::printf("ours first\n");
        const ProcessStatus st = runProgram(
            {"sh", "-c", "printf 'Adding   0%%\\b\\b\\b\\b 50%%\\b\\b\\b\\b100%%\\n'; echo error >&2; exit 3"});
        std::printf("ours after\n");
        std::fflush(stdout);
        return st.status == 3 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(tmp.read("out"), "ours first\nAdding 100%\nerror\nours after\n");
}
