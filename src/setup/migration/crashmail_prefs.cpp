// crashmail's prefs: one keyword a line; AREAFIXINFO and REMOTESYSOP belong to the NODE above them, EXPORT and
// the area keywords to the AREA above them.
#include <algorithm>
#include <string>
#include <vector>

#include "common/text/ascii_case.h"
#include "common/text/text_compare.h"
#include "setup/imports/import_list.h"
#include "setup/imports/relative_address.h"
#include "setup/migration/config_lines.h"
#include "setup/migration/migration_sources.h"

namespace {

struct NodeFlag {
    std::string_view name;
    uint16_t option;
};
constexpr NodeFlag kNodeFlags[] = {{"PACKNETMAIL", kNodePackNetmail},
                                   {"FORWARDREQ", kNodeForwardRequests},
                                   {"NOTIFY", kNodeNotify},
                                   {"TINYSEENBY", kNodeTinySeenBy}};

class PrefsReader {
public:
    explicit PrefsReader(Migration& m) : m_(m) {}

    void line(const std::string& where, std::string_view text) {
        const std::vector<std::string> w = configWords(text);
        if (w.empty() || w[0].starts_with(";")) return;
        where_ = where;
        text_ = text;
        const std::string& key = w[0];
        const auto is = [&](std::string_view name) { return compareNoCase(key, name) == 0; };
        if (is("SYSOP") && w.size() >= 2) {
            m_.sysopName = w[1];
        } else if (is("AKA") && w.size() >= 2 && addressWord(w[1])) {
            m_.akas.push_back(*addressWord(w[1]));
        } else if (is("INBOUND") && w.size() >= 2) {
            m_.inbound = w[1];
        } else if (is("OUTBOUND") && w.size() >= 2) {
            m_.outbound = w[1];
        } else if (is("NODE") && w.size() >= 4 && addressWord(w[1])) {
            node(w);
        } else if ((is("AREAFIXINFO") || is("REMOTESYSOP")) && w.size() >= 2 && link_) {
            (is("REMOTESYSOP") ? link().sysopName : link().areaMgrPwd) = w[1];
            const bool groupsGiven =
                std::any_of(w.begin() + 2, w.end(), [](const std::string& g) { return !g.empty(); });
            if (is("AREAFIXINFO") && groupsGiven) skip("the groups are not taken; the node gets all groups");
        } else if ((is("AREA") || is("LOCALAREA")) && w.size() >= 3) {
            area(w, is("LOCALAREA"));
        } else if (is("EXPORT") && area_) {
            exports(w);
        } else if (is("DESCRIPTION") && w.size() >= 2 && area_) {
            current().comment = w[1];
        } else if (is("GROUP") && w.size() >= 2 && area_ && w[1].size() == 1) {
            current().groupMask = groupBitOfLetter(static_cast<uint8_t>(toUpperAscii(w[1][0])));
        } else if ((is("KEEPNUM") || is("KEEPDAYS")) && w.size() >= 2 && area_ && numberWord(w[1])) {
            (is("KEEPNUM") ? current().maxMsgs : current().daysOld) = *numberWord(w[1]);
        } else if (is("UNCONFIRMED") && area_) {
            skip("an unconfirmed area is left out");
            m_.areas.pop_back();
            area_ = false;
        } else if (is("NETMAIL")) {
            skip("netmail goes to the netmail directory");
        } else {
            skip("no counterpart");
        }
    }

private:
    void skip(std::string_view why) { m_.skip(where_, text_, why); }
    MigratedLink& link() { return m_.links[linkIndex_]; }
    MigratedArea& current() { return m_.areas.back(); }

    void node(const std::vector<std::string>& w) {
        const FtnAddress address = *addressWord(w[1]);
        MigratedLink& l = m_.link(address);
        linkIndex_ = static_cast<size_t>(&l - m_.links.data());
        link_ = true;
        if (!w[2].empty()) {
            if (const auto archiver = archiverByName(w[2]))
                l.archiver = *archiver;
            else
                skip("no archiver " + w[2] + " here; the node gets loose packets");
        }
        l.packetPwd = w[3];
        for (size_t i = 4; i < w.size(); ++i) {
            bool known = false;
            for (const NodeFlag& flag : kNodeFlags)
                if (compareNoCase(w[i], flag.name) == 0) {
                    l.options |= flag.option;
                    known = true;
                }
            if (!known) m_.skip(where_, w[i], "node flag without counterpart");
        }
    }

    void area(const std::vector<std::string>& w, bool local) {
        area_ = false;
        const std::string& tag = w[1];
        if (compareNoCase(tag, "BAD") == 0 || tag.starts_with("DEFAULT_")) {
            skip(tag == "BAD" ? "bad messages go to the bad board" : "area templates have no counterpart");
            return;
        }
        MigratedArea a;
        a.tag = tag;
        a.local = local;
        const auto aka = addressWord(w[2]);
        if (aka) a.aka = akaIndex(m_, *aka);
        if (!aka || a.aka < 0) skip("not one of the AKAs: the area uses the main address");
        areaAka_ = aka.value_or(m_.akas.empty() ? FtnAddress{} : m_.akas[0]);
        if (w.size() >= 5 && compareNoCase(w[3], "JAM") == 0) {
            a.jamBase = w[4];
        } else if (w.size() >= 4) {
            skip("only JAM bases are taken: the area is pass-through");
        }
        m_.areas.push_back(std::move(a));
        area_ = true;
    }

    void exports(const std::vector<std::string>& w) {
        FtnAddress previous = areaAka_;
        for (size_t i = 1; i < w.size(); ++i) {
            std::string_view word = w[i];
            uint16_t flags = 0;
            if (word.starts_with("!")) flags = kExportReadOnly;
            if (word.starts_with("@")) flags = kExportWriteOnly;
            if (flags != 0 || word.starts_with("%")) word.remove_prefix(1);
            const auto address = relativeAddress(word, previous);
            if (!address) {
                m_.skip(where_, w[i], "not an address");
                continue;
            }
            current().exports.push_back(ExportEntry{*address, flags});
        }
    }

    Migration& m_;
    std::string where_;
    std::string_view text_;
    size_t linkIndex_ = 0;
    bool link_ = false;
    bool area_ = false;
    FtnAddress areaAka_{};
};

}  // namespace

Migration readCrashmailPrefs(const std::string& path) {
    Migration migration;
    PrefsReader reader(migration);
    (void)forEachLine(path, migration,
                      [&](const std::string& where, std::string_view line) { reader.line(where, line); });
    return migration;
}
