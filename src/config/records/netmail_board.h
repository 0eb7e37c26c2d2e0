#pragma once
// The Hudson netmail boards configured for the own addresses.
#include <cstdint>

#include "common/address/ftn_address.h"
#include "config/config_record.h"

// The netmail board of the own address equal to addr (fakenet not compared; the highest
// AKA index wins), or -1 when addr is no own address or its board is 0.
[[nodiscard]] int netmailBoardOf(const ConfigRecord& cfg, const FtnAddress& addr);

// Whether any own address uses this board; 0 counts while any address has none.
[[nodiscard]] bool isNetmailBoard(const ConfigRecord& cfg, uint16_t board);
