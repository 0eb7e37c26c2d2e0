#pragma once
// Netmail routing rules: the node-table "Pack netmail" nodes, the lines of tolvo.pck and a rule given on the
// command line all pick, for each waiting netmail, the system its packet goes to. The first rule that matches wins.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/address/ftn_address.h"

// The switch bits shared by the command line and the rules (1 << (letter - 'A')).
inline constexpr uint32_t kPackCrash = 0x0004;
inline constexpr uint32_t kPackHold = 0x0080;
inline constexpr uint32_t kPackInTransitOnly = 0x0100;
inline constexpr uint32_t kPackLocalOnly = 0x0800;
inline constexpr uint32_t kPackOrphan = 0x4000;

// One waiting netmail of the netmail directory.
struct PackCandidate {
    uint32_t number = 0;
    FtnAddress destination;
    FtnAddress routeTo;  // zone 0: not routed yet
    uint16_t attributes = 0;
    uint16_t flagsBits = 0;
};

// The template comparison of a node-list word: "?" is one digit, a final "*" a prefix, a node also covers its
// points and "x.*" also the bare node. A "*" elsewhere ends the program.
[[nodiscard]] bool packTemplateMatches(std::string_view pattern, const FtnAddress& destination);

// Reads the node list with its running template; true when one of its words matches. A word that needs a
// template part that is missing ends the program.
[[nodiscard]] bool packNodeListMatches(std::string_view list, const FtnAddress& destination);

// Applies one rule line (each "#" expansion) to the candidates not yet routed.
void applyPackRule(std::string_view line, uint32_t initialSwitches, std::span<PackCandidate> candidates);

// A node-table node with "Pack netmail": its own messages and those of its points go to it.
void applyPackViaNode(const FtnAddress& via, uint32_t switches, std::span<PackCandidate> candidates);

// Every "#" replaced by each digit in turn (the line itself when it has none).
std::vector<std::string> expandPackRuleDigits(std::string_view line);
