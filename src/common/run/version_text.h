#pragma once
#include <string>

// Build date of the release; fixed, not the day of compilation.
inline constexpr unsigned kBuildYear = 2023;
inline constexpr unsigned kBuildMonth = 2;
inline constexpr unsigned kBuildDay = 16;

// Which program is running: the identifier in banners, PID kludges and tear lines.
enum class ProgramKind { tosser, tools, setup };

// Set once by each program's main; the tosser is the default.
void setProgramKind(ProgramKind kind);
ProgramKind programKind();

// "Tolvo-W64", "Tolkit-W64" or "Tolconf-W64".
std::string programIdentifier();
// "2.1.9.1": the four parts of the build version.
std::string versionNumber();
// "2.1.9.1-B20230216".
std::string versionShort();
// "Tolvo-W64-2.1.9.1-Beta20230216" (identifier of the running program).
std::string versionLong();
// "Feb 16 2023": the build date as the setup program shows it.
std::string buildDateWords();
// "TolvoW64 (Tolvo) 2.1.9.1": the --version line of the running program, in the GNU form.
std::string versionLine();
// "Tolvo-W64 2.1.9.1-B20230216": value of PID kludges.
std::string programId();
// "--- Tolvo-W64 2.1.9.1-B20230216\r".
std::string tearLineText();
