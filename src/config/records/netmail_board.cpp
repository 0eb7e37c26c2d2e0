/*
 * Maps own addresses to netmail boards and checks whether a board is one.
 */
#include "config/records/netmail_board.h"

int netmailBoardOf(const ConfigRecord& cfg, const FtnAddress& addr) {
    for (int a = kAkaCount - 1; a >= 0; --a) {
        // The first match ends the search, even when its board is 0.
        if (cfg.akaList[a].address == addr) return cfg.netmailBoard[a] == 0 ? -1 : cfg.netmailBoard[a];
    }
    return -1;
}

bool isNetmailBoard(const ConfigRecord& cfg, uint16_t board) {
    for (int a = 0; a < kAkaCount; ++a)
        if (cfg.netmailBoard[a] == board) return true;
    return false;
}
