#pragma once
// The packet names that mail waiting to be sent already holds: files of the outbound directories named after a
// serial (queued, ready and loose packets, hand-over notes) and the packets inside their bundles. A new packet
// under one of these names would replace that member of its bundle when it is added to it.
#include <cstdint>
#include <string>
#include <unordered_set>

class WaitingPacketNames {
public:
    // True when the serial's name ("%08x") is taken. The outbound directories are read at the first call.
    [[nodiscard]] bool holds(const std::string& outboundDir, uint32_t serial);

private:
    void load(const std::string& outboundDir);

    std::unordered_set<uint32_t> serials_;
    bool loaded_ = false;
};
