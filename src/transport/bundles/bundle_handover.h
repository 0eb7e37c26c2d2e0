#pragma once
// The note that carries a packet through its hand-over to a bundle: written before the queued packet gets its
// ready name, removed when the bundle holding it is announced. A run killed in between leaves it, and the next
// run finishes that hand-over into the same bundle instead of starting a new one.
#include <cstdint>
#include <optional>
#include <string>

#include "common/address/ftn_address.h"

enum class BundleKind : uint8_t { loose, compressed };
enum class Announcement : uint8_t { needed, alreadyMade };  // a bundle the run's table named is announced
// fresh: no file had the bundle's name when the note was written. Until its packet is gone, whatever has that name
// is the unfinished work of the archiver (zip's empty probe of a new archive), announced nowhere, holding no other
// mail.
enum class BundleStart : uint8_t { existing, fresh };

struct HandOverNote {
    std::string readyPath;   // the packet while its bundle is made ("pkt" / "bcl")
    std::string bundlePath;  // the bundle, or the loose packet's place
    std::string bundleDir;
    FtnAddress origin, destination;
    uint8_t archiver = 0;
    BundleKind kind = BundleKind::compressed;
    Announcement announcement = Announcement::needed;
    BundleStart start = BundleStart::existing;
};

inline constexpr std::string_view kHandOverExtension = ".hov";

std::string handOverNotePath(const std::string& readyPath);
// Written and flushed to the disk; false (errno set) when it is not.
[[nodiscard]] bool writeHandOverNote(const HandOverNote& note);
// nullopt when the note is cut short or damaged (its packet's rename never followed).
[[nodiscard]] std::optional<HandOverNote> readHandOverNote(const std::string& notePath);
void removeHandOverNote(const std::string& readyPath);
