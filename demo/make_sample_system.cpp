// Creates the bundled sample system in the directory given on the command line.
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "common/field_text.h"
#include "platform/directory.h"
#include "support/test_system.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <system directory>\n", argv[0]);
        return 2;
    }
    try {
        const std::string root = argv[1];
        if (!makeDirectoryTree(root)) throw std::runtime_error("cannot create " + root);
        TestSystem system(root);
        setFieldText(system.config.sysopName, "Demo Sysop");
        system.config.akaList[1].address = FtnAddress{21, 1, 999, 0};
        system.setDirectory(system.config.semaphorePath, "semaphore");
        system.writeConfig();
        std::printf("Sample system created in %s\n", system.root.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
