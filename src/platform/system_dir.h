#pragma once
// The system directory: where tolvo.cfg and the other system files live.
#include <cstddef>
#include <string>

inline constexpr size_t kSystemDirMax = 335;

// None: no directory qualified, and the programs refuse to run (systemDirRefusal says why).
enum class SystemDirSource { Environment, ProgramFile, ArgumentPath, CurrentDirectory, None };

// Why a better source was passed over; the caller decides what to report.
enum class SystemDirProblem {
    None,
    TolvoNotDirectory,  // TOLVO set but no directory that can be opened
    TolvoTooLong,       // TOLVO (with its '/') longer than kSystemDirMax
    ProgramDirTooLong,  // the program's own directory longer than kSystemDirMax
};

struct SystemDirectory {
    std::string path;  // always ends in '/'
    SystemDirSource source = SystemDirSource::CurrentDirectory;
    SystemDirProblem problem = SystemDirProblem::None;
    std::string rejected;   // the value passed over, for the message
    std::string lookedIn;   // with source None: the program's directory that holds no tolvo.cfg
    bool writable = false;  // the programs write their files here; installed binaries' dirs are not
};

// TOLVO when set, not empty and a directory that opens (with '/' appended); else the directory of the running
// program file, else the directory part of argv0, else "./", each only when it holds a tolvo.cfg (a
// self-contained install): a directory of installed programs is no place to make a system in.
SystemDirectory findSystemDirectory(const char* argv0);

// Why the programs do not run without a system directory (source None), naming TOLVO; empty otherwise.
[[nodiscard]] std::string systemDirRefusal(const SystemDirectory& dir);
