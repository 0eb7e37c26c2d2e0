#pragma once
// Where the mailer looks for a node's mail: the outbound directory, zone directories
// ("out.002/") and point directories ("01180005.pnt/"), with the flow-file names inside.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/address/ftn_address.h"

// The "Mailer" setting.
inline constexpr uint16_t kMailerFrontDoor = 0;
inline constexpr uint16_t kMailerInterMail = 1;
inline constexpr uint16_t kMailerDBridge = 2;
inline constexpr uint16_t kMailerBinkley = 3;
inline constexpr uint16_t kMailerMainDoor = 4;
inline constexpr uint16_t kMailerXenia = 5;

// Binkley-style mailers read flow files; the others get file-attach netmail.
[[nodiscard]] constexpr bool isFlowFileMailer(uint16_t mailer) {
    return mailer == kMailerBinkley || mailer == kMailerXenia;
}

// The node's outbound directory ('/'-terminated) for a flow-file mailer: outbound itself,
// with ".%03hx" of the zone when it is not the main zone, and "%04hx%04hx.pnt/" for a
// point. With MissingDirectories::create, missing levels are made; none when that fails.
enum class MissingDirectories { leave, create };
[[nodiscard]] std::optional<std::string> nodeOutboundDirectory(const std::string& outbound, uint16_t mainZone,
                                                               const FtnAddress& node, MissingDirectories missing);

// "%04hx%04hx" of net and node, or "%08hx" of the point inside the point directory.
std::string flowBaseName(const FtnAddress& node);

// Flavour letter of a new flow file from "Netmail/flo status" 0..5 ("fhchdd"); above 5 is 'f'.
char flowFlavour(uint8_t outStatus);

// An existing flow file base + ".?lo" of any flavour in dir (full path), else none.
[[nodiscard]] std::optional<std::string> findFlowFile(const std::string& dir, std::string_view base);

// A directory a flow-file mailer takes mail from.
struct OutboundDirectory {
    std::string path;  // '/'-terminated
    bool point = false;
};
// outbound with its point directories, then each zone directory beside it ("out.002") with its own; a directory
// comes before its points. *error is set (and the zone directories left out) when the parent cannot be read.
std::vector<OutboundDirectory> outboundDirectories(const std::string& outbound, int* error = nullptr);
