// Build tool: writes the manual page of the text form with its key reference made from the
// settings' table. Usage: tolvo_manpage TEMPLATE OUTPUT
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "setup/text_config/key_reference.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tolvo_manpage TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::ostringstream page;
    bool placed = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(kKeyReferenceMarker, 0) == 0) {
            page << keyReference();
            placed = true;
        } else {
            page << line << "\n";
        }
    }
    if (!placed) {
        std::cerr << argv[1] << ": no line \"" << kKeyReferenceMarker << "\"\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << page.str();
    out.close();
    if (!out) {
        std::cerr << argv[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
