#pragma once
// FTSC product codes and their names, for the packet lines of the log.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// No FTSC product id has been allocated to this program yet; this is the code it writes.
inline constexpr uint16_t kOwnProductCode = 0x00FE;
inline constexpr std::string_view kOwnProductName = "Tolvo - Hey that's me! ;)";
// A user ftscprod file contributes at most this many entries.
inline constexpr size_t kMaxFtscprodEntries = 600;

struct ProductEntry {
    uint16_t code = 0;
    std::string name;
};

// Lines "code,name[,anything]": hexadecimal code up to FFFF directly followed by a comma, a
// name up to the next comma, CR or LF that is not empty. Other lines are ignored. Order is kept.
std::vector<ProductEntry> parseFtscprod(std::string_view text, size_t maxEntries = kMaxFtscprodEntries);

// The list compiled into the program (the text of data/ftscprod.txt).
std::string_view builtInFtscprodText();
// The built-in list, sorted by code, with the own entry named kOwnProductName.
std::vector<ProductEntry> builtInProducts();

// The product names of one run. Where the list comes from: the ftscprodFile setting (empty = built in); a bare name
// is looked up in systemDir. It is loaded on first use and freed with the object (the end of the toss).
class ProductList {
public:
    ProductList(std::string systemDir, std::string_view ftscprodSetting);

    // The name for code, or "Program id " and the code as four upper-case hex digits. The lookup is a binary
    // search, so a user file must be in code order.
    std::string name(uint16_t code);

private:
    std::string systemDir_;
    std::string setting_;
    bool loaded_ = false;
    std::vector<ProductEntry> entries_;
};
