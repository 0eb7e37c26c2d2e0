#pragma once
// Post's command line behind the file and the area tag: "-from", "-to", "-subj", "-aka", "-dest" and "-kludge",
// each keyword with its value (none when the next word is missing or begins with "-").
#include <optional>
#include <string>
#include <vector>

#include "common/address/ftn_address.h"

enum class PostKind { echomail, netmail };

struct PostOptions {
    std::optional<std::string> from;  // none: the SysOp name
    std::string to = "All";
    std::string subject;     // empty: the file argument
    std::optional<int> aka;  // none: the destination's own
    std::optional<FtnAddress> destination;
    std::vector<std::string> kludges;  // the values of "\x01value\r" lines
};

enum class PostOptionsStatus { ok, badDestination };

// Reads words[0..]; unknown words and "-dest" for echomail are logged ("Illegal command line option: %s") and
// passed over. badDestination: "-dest" without zone, net and node.
[[nodiscard]] PostOptionsStatus parsePostOptions(const std::vector<std::string>& words, PostKind kind,
                                                 PostOptions& options);
