# Turns the FTSC product list into a C++ source, so the program needs no data file at run time.
# Usage: cmake -DINPUT=<ftscprod.txt> -DOUTPUT=<source.cpp> -P embed_ftscprod.cmake
file(READ "${INPUT}" bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REPLACE "0x0a," "0x0a,\n    " bytes "${bytes}")  # one source line per list line
file(WRITE "${OUTPUT}"
"// Generated from ftscprod.txt by embed_ftscprod.cmake; do not edit.
#include \"transport/packets/product_names.h\"

namespace {
const unsigned char kText[] = {
    ${bytes}
};
}  // namespace

std::string_view builtInFtscprodText() {
    return {reinterpret_cast<const char*>(kText), sizeof kText};
}
")
