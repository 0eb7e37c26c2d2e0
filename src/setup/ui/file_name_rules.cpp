/*
 * Decides whether a file dialog may use a typed name, and returns the message for the first rule
 * that refuses it. Device names and existing things that are not regular files are refused for
 * reading and writing alike; the system's own files are barred only as destinations. Those are
 * matched by name first and then, if the destination exists, by file identity.
 */
#include "setup/ui/file_name_rules.h"

#include <sys/stat.h>

#include "common/text/text_compare.h"
#include "platform/paths.h"

namespace {

constexpr std::string_view kSystemExtensions[] = {".AR", ".NOD", ".PCK", ".CFG", ".DUP", ".LOG"};
constexpr std::string_view kSystemFiles[] = {"tolvo.cfg", "tolvo.ar",    "tolvo.nod",   "tolvo.ard", "tolvo.pck",
                                             "tolvo.dup", "tolvo32.dup", "tolvo64.dup", "tolvo.log", "tolvo.loc",
                                             "tolvo.bde", "tolvo.jnl",   "tolvo.pkj",   "tolvo.scj", "tolvo.rqj"};

bool equalNoCase(std::string_view a, std::string_view b) { return compareNoCase(a, b) == 0; }

// The length test makes this a match of the whole name: "TOLVO.nod" has 5 + 4 = 9 characters and
// matches, "mytolvo.nod" has 11 and does not.
bool isSystemName(std::string_view fileName) {
    for (auto extension : kSystemExtensions)
        if (fileName.size() == 5 + extension.size() && equalNoCase(fileName.substr(0, 5), "Tolvo") &&
            equalNoCase(fileName.substr(5), extension))
            return true;
    return false;
}

}  // namespace

std::optional<std::string> fileNameRefusal(std::string_view name, std::string_view systemDirectory,
                                           FileNamePurpose use) {
    std::string_view file = fileNamePart(name);
    if (equalNoCase(file, "CON")) return std::string("Can't read from or write to the console");
    if (equalNoCase(file, "CLOCK$")) return std::string("Can't read from oR write to the clock device");
    std::string path(name);
    struct stat status {};
    // stat follows links, so a link is judged by its target. A name that does not exist passes,
    // since a destination may be new.
    bool exists = stat(path.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) return std::string("Not a plain file");
    if (use == FileNamePurpose::source) return std::nullopt;
    if (isSystemName(file)) return std::string("Can't write to Tolvo system files");
    if (exists) {
        for (auto systemFile : kSystemFiles) {
            struct stat own {};
            std::string ownPath = joinPath(systemDirectory, systemFile);
            // Equal device and inode numbers mean the same file, whatever path led to it. System
            // files that are absent are skipped.
            if (stat(ownPath.c_str(), &own) == 0 && own.st_dev == status.st_dev && own.st_ino == status.st_ino)
                return std::string("Can't write to Tolvo system files");
        }
    }
    return std::nullopt;
}
