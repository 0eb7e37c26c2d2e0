#pragma once
// crashmail as the far side of a link: 2:5020/1, with TEST.ECHO shared with us (2:5020/999, ZIP bundles,
// password SECRET). crashwrite writes its messages, its toss makes the bundles it sends us.
#include <string>
#include <vector>

enum class CrashmailSecurity { check, ignore };
// What it packs the bundles for us with (it unpacks ours with unzip).
enum class CrashmailPacker { zip, arc, arj };

class CrashmailPeer {
public:
    // Its directories and settings under root + "cm/"; extraPrefs (lines) go at the end of its settings.
    explicit CrashmailPeer(const std::string& root, const std::string& extraPrefs = "",
                           CrashmailPacker packer = CrashmailPacker::zip);

    std::string path(const std::string& relative) const { return root_ + relative; }

    // One message written by crashwrite (args are its keywords and values), put into crashmail's inbound.
    // Returns "" or what failed.
    std::string write(const std::string& name, std::vector<std::string> args, const std::string& text);
    // Tosses its inbound; packets for us go into bundles in out/. Returns "" or crashmail's output.
    std::string toss(CrashmailSecurity security) const;
    // Moves the "*.pkt" packets of dir ('/' terminated) into its inbound; returns how many, -1 when one would not move.
    int takePacketsFrom(const std::string& dir) const;
    // Moves the bundles it made for us into dir ('/' terminated); returns how many.
    int moveBundlesTo(const std::string& dir) const;

    std::string log() const;

private:
    std::string root_;
    unsigned written_ = 0;
};
