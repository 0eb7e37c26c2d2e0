// fidoconfig: keywords are case-insensitive, "#" starts a comment, a link block runs from "link" to the next one,
// and include files are read where they stand (a relative name from the including file's directory).
#include <set>
#include <string>
#include <vector>

#include "common/text/ascii_case.h"
#include "common/text/text_compare.h"
#include "platform/paths.h"
#include "setup/imports/import_list.h"
#include "setup/imports/source_bytes.h"
#include "setup/migration/config_lines.h"
#include "setup/migration/migration_sources.h"

namespace {

// Area options followed by a value.
constexpr std::string_view kValueOptions[] = {"-b",  "-a",   "-d",         "-g",           "-p",     "-$m",   "-lr",
                                              "-lw", "-lrw", "-dupecheck", "-dupehistory", "-sbadd", "-sbign"};

struct Flavour {
    std::string_view name;
    uint8_t outStatus;
};
constexpr Flavour kFlavours[] = {{"normal", kOutStatusNone},
                                 {"hold", kOutStatusHold},
                                 {"crash", kOutStatusCrash},
                                 {"direct", kOutStatusDirect},
                                 {"immediate", kOutStatusCrash}};

bool takesValue(std::string_view option) {
    for (std::string_view o : kValueOptions)
        if (compareNoCase(o, option) == 0) return true;
    return false;
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

class FidoconfigReader {
public:
    explicit FidoconfigReader(Migration& m) : m_(m) {}

    bool file(const std::string& path, int depth) {
        if (++files_ > kMigrationFileCount) {
            m_.failure = path + ": more than " + std::to_string(kMigrationFileCount) + " include files";
            return false;
        }
        if (!opened_.insert(path).second) {
            m_.failure = path + " includes itself";
            return false;
        }
        const bool read = forEachLine(path, m_, [&](const std::string& where, std::string_view text) {
            if (m_.failure.empty()) line(path, depth, where, text);
        });
        opened_.erase(path);
        return read && m_.failure.empty();
    }

private:
    void line(const std::string& path, int depth, const std::string& where, std::string_view text) {
        std::vector<std::string> w = configWords(text);
        for (size_t i = 0; i < w.size(); ++i)
            if (w[i].starts_with("#")) w.resize(i);
        if (w.empty()) return;
        where_ = where;
        text_ = text;
        const auto is = [&](std::string_view name) { return compareNoCase(w[0], name) == 0; };
        if (is("include") && w.size() >= 2) {
            if (depth >= kMigrationIncludeDepth) {
                m_.failure = where + ": includes nested deeper than " + std::to_string(kMigrationIncludeDepth);
                return;
            }
            const std::string included = w[1].starts_with("/") ? w[1] : joinPath(directoryOf(path), w[1]);
            (void)file(included, depth + 1);
        } else if (is("address") && w.size() >= 2 && addressWord(w[1])) {
            m_.akas.push_back(*addressWord(w[1]));
        } else if (is("sysop") && w.size() >= 2) {
            m_.sysopName = restOf(text, w[0]);
        } else if ((is("inbound") && m_.inbound.empty()) || is("protInbound")) {
            if (w.size() >= 2) m_.inbound = w[1];
        } else if (is("outbound") && w.size() >= 2) {
            m_.outbound = w[1];
        } else if (is("link")) {
            link_.reset();
            linkName_ = w.size() >= 2 ? restOf(text, w[0]) : std::string();
        } else if (is("aka") && w.size() >= 2 && addressWord(w[1])) {
            MigratedLink& l = m_.link(*addressWord(w[1]));
            link_ = static_cast<size_t>(&l - m_.links.data());
            if (l.sysopName.empty()) l.sysopName = linkName_;
        } else if (link_ && w.size() >= 2 && (is("password") || is("pktPwd") || is("areafixPwd"))) {
            if (!is("areafixPwd")) link().packetPwd = w[1];
            if (!is("pktPwd")) link().areaMgrPwd = w[1];
        } else if (link_ && w.size() >= 2 && is("packer")) {
            const auto archiver = archiverByName(w[1]);
            if (archiver || compareNoCase(w[1], "none") == 0)
                link().archiver = archiver.value_or(0xFF);
            else
                skip("no archiver " + w[1] + " here; the node gets loose packets");
        } else if (link_ && w.size() >= 2 && (is("echoMailFlavour") || is("echoMailFlavor"))) {
            flavour(w[1]);
        } else if ((is("echoArea") || is("localArea")) && w.size() >= 3) {
            area(w, is("localArea"));
        } else if (is("netmailArea") || is("badArea") || is("dupeArea")) {
            skip("netmail, bad and duplicate messages have their own places here");
        } else {
            skip("no counterpart");
        }
    }

    static std::string restOf(std::string_view text, std::string_view key) {
        std::string_view rest = text.substr(text.find(key) + key.size());
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
        return std::string(rest);
    }

    void skip(std::string_view why) { m_.skip(where_, text_, why); }
    MigratedLink& link() { return m_.links[*link_]; }

    void flavour(std::string_view name) {
        for (const Flavour& f : kFlavours)
            if (compareNoCase(f.name, name) == 0) link().outStatus = f.outStatus;
    }

    void area(const std::vector<std::string>& w, bool local) {
        MigratedArea a;
        a.tag = upperCased(w[1]);
        a.local = local;
        const bool passThrough = compareNoCase(w[2], "passthrough") == 0;
        std::string base = "squish";
        std::vector<std::string> unknown;
        for (size_t i = 3; i < w.size(); ++i) {
            const std::string& word = w[i];
            if (!word.starts_with("-")) {
                if (const auto address = addressWord(word))
                    a.exports.push_back(ExportEntry{*address, 0});
                else
                    m_.skip(where_, word, "not an address");
                continue;
            }
            const std::string option = lowerText(word);
            if (takesValue(option) && i + 1 < w.size()) {
                const std::string& value = w[++i];
                if (option == "-b") base = lowerText(value);
                if (option == "-a") {
                    a.aka = addressWord(value) ? akaIndex(m_, *addressWord(value)) : -1;
                    if (a.aka < 0) m_.skip(where_, value, "not one of the addresses: the area uses the main address");
                }
                if (option == "-d") a.comment = value;
                if (option == "-g" && value.size() == 1)
                    a.groupMask = groupBitOfLetter(static_cast<uint8_t>(toUpperAscii(value[0])));
                if (option == "-p" && numberWord(value)) a.daysOld = *numberWord(value);
                if (option == "-$m" && numberWord(value)) a.maxMsgs = *numberWord(value);
                continue;
            }
            // -r and -w behind a link make that link read-only or write-only.
            if ((option == "-r" || option == "-w") && !a.exports.empty()) {
                a.exports.back().flags |= option == "-r" ? kExportReadOnly : kExportWriteOnly;
                continue;
            }
            if (option != "-def") unknown.push_back(word);
        }
        if (!passThrough && base == "jam") a.jamBase = w[2];
        if (!passThrough && base != "jam") skip("only JAM bases are taken: the area is pass-through");
        for (const std::string& option : unknown) m_.skip(where_, option, "area option without counterpart");
        m_.areas.push_back(std::move(a));
    }

    static std::string lowerText(std::string text) {
        for (char& c : text) c = toLowerAscii(c);
        return text;
    }

    Migration& m_;
    std::string where_;
    std::string_view text_;
    std::optional<size_t> link_;
    std::string linkName_;
    std::set<std::string> opened_;
    size_t files_ = 0;
};

}  // namespace

Migration readFidoconfig(const std::string& path) {
    Migration migration;
    FidoconfigReader reader(migration);
    (void)reader.file(path, 0);
    return migration;
}
