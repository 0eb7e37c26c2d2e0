#pragma once
// Busy flags that keep the mailer and this program off a node's outbound mail at the same
// time. A flag we create lives as long as its BusyFlag object.
#include <cstdint>
#include <string>

#include "common/address/ftn_address.h"
#include "platform/file_handle.h"
#include "platform/program_exit.h"

// "%08x.`TV" of crc32Upper of the address text.
std::string frontDoorFlagName(const FtnAddress& destination);
// "X%07X.TV" of crc32UpperLen over the 8 address bytes shifted right by 4, with the
// seventh digit moved behind the dot ("XABCDEF.GTV").
std::string interMailFlagName(const FtnAddress& destination);
// "%04hx%04hx.bsy", or "%08hx.bsy" of the point.
std::string binkleyFlagName(const FtnAddress& destination);

// A flag file this program created; closed and deleted when the object goes.
class BusyFlag {
public:
    BusyFlag() = default;
    ~BusyFlag() {
        if (!unwindingForExit()) release();  // an early end leaves it for the next run, as a kill does
    }
    BusyFlag(BusyFlag&& other) noexcept;
    BusyFlag& operator=(BusyFlag&& other) noexcept;
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

    // Creates the file exclusively; false when it exists (someone holds the node) or
    // cannot be made.
    [[nodiscard]] bool create(const std::string& path);
    void release();
    [[nodiscard]] bool held() const { return file_.isOpen(); }
    const std::string& path() const { return path_; }

private:
    File file_;
    std::string path_;
};

struct BusySettings {
    uint16_t mailer = 0;
    bool busyFlags = false;       // "Busy flags": create FrontDoor/InterMail flags
    std::string semaphoreDir;     // '/'-terminated or empty
    std::string nodeOutboundDir;  // flow-file mailers: where the .bsy goes (must exist)
};

// Takes the node for this program as the mailer expects it. False when the mailer (or
// another program) is on line with the node. flag receives the flag created, if any.
[[nodiscard]] bool acquireBusyFlag(const BusySettings& settings, const FtnAddress& destination, BusyFlag& flag);

// Removes from dir the flags that a killed run of ours left (our name, a process that is gone) and the ones it was
// still writing: they would keep the mailer and our later runs off the node.
void removeStaleOwnFlags(const std::string& dir);
