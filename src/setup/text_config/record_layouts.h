#pragma once
// Where the rows of the text form lie in each record of the five configuration files, and the
// stored bytes no row names (reserved, or set by the programs and never shown). Every bit of a
// record is in exactly one of the two.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "setup/text_config/stored_field.h"

enum class Unnamed {
    bytes,      // all bits of the bytes
    otherBits,  // the bits of an option word or set that no row names (carried as "unnamed")
};

struct UnnamedBytes {
    std::size_t offset;
    std::size_t size;
    Unnamed what = Unnamed::bytes;
};

// Rows applied `count` times, `stride` bytes apart from `base`; `unnamed` is within each entry.
struct LayoutPart {
    std::string_view name;  // the table or list of the text form
    std::span<const StoredField> fields;
    std::size_t base = 0;
    std::size_t count = 1;
    std::size_t stride = 0;
    std::vector<UnnamedBytes> unnamed = {};
};

struct RecordLayout {
    std::string_view file;
    std::size_t size;  // of one record (tolvo.ar: with the export list of the most exports)
    std::vector<LayoutPart> parts;
    std::vector<UnnamedBytes> unnamed;
};

// tolvo.cfg, tolvo.ar, tolvo.nod, tolvo.ard and tolvo.pck.
const std::vector<RecordLayout>& recordLayouts();

// The bits of a field's bytes its row names: a flag's or a masked choice's bits, the letters of
// a group set, all of them for the others (a text owns the bytes behind its terminator).
uint32_t namedBitsOf(const StoredField& field);
