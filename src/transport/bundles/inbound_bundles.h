#pragma once
#include <string>
#include <string_view>
#include <vector>

// A name with a mail bundle's extension: two letters of a week day ("su" ... "sa", any case) and one more character.
[[nodiscard]] bool isBundleName(std::string_view name);

struct InboundBundle {
    std::string path;
    int64_t modified = 0;  // whole seconds
};

// The bundles of the inbound directory, oldest first; a bundle as old as ones already listed goes in front of them.
// A bundle that is no plain file or cannot be read and written ends the program ("Not sufficient rights on").
std::vector<InboundBundle> listInboundBundles(const std::string& inboundDir);
