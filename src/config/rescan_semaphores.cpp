#include "config/rescan_semaphores.h"

#include "platform/file_ops.h"

namespace {

// FrontDoor and InterMail also watch the name with an upper-case M as its second letter.
void withSecondForm(const std::string& dir, std::string name) {
    (void)writeTextFile(dir, name, "");
    name[1] = 'M';
    (void)writeTextFile(dir, name, "");
}

}  // namespace

void createRescanSemaphores(const std::string& dir, uint16_t mailer) {
    switch (mailer) {
        case 0: withSecondForm(dir, "fdrescan.now"); break;  // FrontDoor
        case 1: withSecondForm(dir, "ierescan.now"); break;  // InterMail
        case 2: (void)writeTextFile(dir, "dbridge.rsn", ""); break;
        case 4: (void)writeTextFile(dir, "mdrescan.now", ""); break;  // MainDoor
        case 5: (void)writeTextFile(dir, "xmrescan.flg", ""); break;  // Xenia
        default: break;                                               // Binkley-style: none
    }
}
