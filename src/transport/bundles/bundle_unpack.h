#pragma once
// Unpacking received mail bundles with the configured archivers.
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

#include "transport/bundles/inbound_bundles.h"
#include "transport/bundles/zip/builtin_unpack.h"

struct ConfigRecord;

// Unpacks one bundle. The archiver writes into a fresh private directory inside inbound;
// only plain files named *.pkt or *.bcl come up into inbound (renamed when the name is
// taken), everything else is removed. The bundle is deleted only when it produced at least
// one such file, and only once every one of them was moved (until then it waits in its private directory for the
// next run). Returns the names (in inbound) of the files it produced.
// With ahead (from startUnpackAhead for this bundle) the archiver already ran or runs.
struct UnpackAhead;
std::vector<std::string> unpackBundle(const ConfigRecord& cfg, const InboundBundle& entry,
                                      std::unique_ptr<UnpackAhead> ahead = nullptr);

// The private directories of unpacking start with this, inside inbound.
inline constexpr std::string_view kUnpackDirectoryPrefix = ".unpack-";

// Private directories a killed run left in inbound: one that took its bundle out of inbound gets the rest of
// its packets moved to inbound and then the bundle deleted; any other is removed (its bundle is still there).
void recoverUnpackDirectories(const std::string& inboundDir);

// The archiver of a bundle started ahead, while the packets of the bundle before are tossed:
// it writes into its private directory only, and says nothing until unpackBundle takes it.
// Dropped untaken, it is waited for and its directory removed.
struct UnpackAhead {
    UnpackAhead() = default;
    UnpackAhead(const UnpackAhead&) = delete;
    UnpackAhead& operator=(const UnpackAhead&) = delete;
    ~UnpackAhead();

    std::string path;
    std::string privateDir;
    std::vector<std::string> args;
    StartedProgram program;
    std::future<BuiltInUnpack> builtIn;  // instead of program, for the built-in archiver
};
// Null when the bundle needs more than its archiver (a Pre-Unpack program, a name or type
// that is reported): unpackBundle then does it all in its turn.
std::unique_ptr<UnpackAhead> startUnpackAhead(const ConfigRecord& cfg, const InboundBundle& entry);
