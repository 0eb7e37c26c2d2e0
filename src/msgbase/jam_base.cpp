#include "msgbase/jam_base.h"

#include <algorithm>
#include <iterator>
#include <list>
#include <vector>

#include <sys/stat.h>

#include "msgbase/jam_header_io.h"
#include "msgbase/jam_lock.h"
#include "platform/directory.h"
#include "platform/paths.h"

namespace {

// The four files of a base, resolved together: a new base misses all of them, and each
// miss would read the whole directory.
bool openFiles(JamOpenBase& base, std::string_view basePath)
{
    std::string name(fileNamePart(basePath));
    const std::string names[] = {name + kJamExtHeader, name + kJamExtLastRead, name + kJamExtText,
                                 name + kJamExtIndex};
    const std::vector<std::string> paths = resolveExistingAll(std::string(directoryPart(basePath)), names);
    File* files[] = {&base.jhr, &base.jlr, &base.jdt, &base.jdx};
    for (size_t i = 0; i < std::size(files); ++i)
        if (!files[i]->open(paths[i], kOpenReadWrite | kOpenCreate)) return false;
    base.jhrPath = paths[0];
    return true;
}

// Another program may have replaced the base's files (a pack renames new files over the old ones) while we kept
// it open; appending to the old files would lose the messages.
bool stillTheSameFiles(const JamOpenBase& base)
{
    struct stat named {}, held {};
    return ::stat(base.jhrPath.c_str(), &named) == 0 && ::fstat(base.jhr.fd(), &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// A base whose .jhr is shorter than its header gets a fresh one, under the lock so that
// two programs creating the same base do not overwrite each other's first message.
bool ensureBaseHeader(JamOpenBase& base)
{
    if (jamReadBaseHeader(base.jhr, base.header)) return true;
    if (!jamHeaderLock(base.jhr)) return false;
    bool ok = jamReadBaseHeader(base.jhr, base.header);
    if (!ok) {
        base.header = jamNewBaseHeader();
        ok = jamWriteBaseHeader(base.jhr, base.header);
    }
    jamHeaderUnlock(base.jhr);
    return ok;
}

}  // namespace

std::string jamFileName(std::string_view basePath, std::string_view extension)
{
    std::string name(fileNamePart(basePath));
    name.append(extension);
    return resolveExisting(std::string(directoryPart(basePath)), name);
}

namespace {

// Most recently used first; a list keeps the references handed out stable.
std::list<JamOpenBase>& openBases()
{
    static std::list<JamOpenBase> bases;
    return bases;
}

std::list<JamOpenBase>::iterator findOpen(const std::string& basePath)
{
    std::list<JamOpenBase>& bases = openBases();
    return std::find_if(bases.begin(), bases.end(), [&](const JamOpenBase& b) { return b.path == basePath; });
}

}  // namespace

JamOpenBase& jamOpenBaseCache()
{
    static JamOpenBase none;
    std::list<JamOpenBase>& bases = openBases();
    return bases.empty() ? none : bases.front();
}

const JamBaseHeader* jamOpenBase(const std::string& basePath)
{
    std::list<JamOpenBase>& bases = openBases();
    auto found = findOpen(basePath);
    if (found != bases.end()) {
        if (stillTheSameFiles(*found)) {
            bases.splice(bases.begin(), bases, found);
            return &bases.front().header;
        }
        bases.erase(found);
    }
    if (bases.size() >= kJamOpenBaseLimit) bases.pop_back();
    bases.emplace_front();
    JamOpenBase& base = bases.front();
    if (!openFiles(base, basePath) || !ensureBaseHeader(base)) {
        jamCloseBase();
        return nullptr;
    }
    base.path = basePath;
    base.open = true;
    return &base.header;
}

JamOpenBase* jamFindOpenBase(const std::string& basePath)
{
    auto found = findOpen(basePath);
    return found == openBases().end() ? nullptr : &*found;
}

void jamCloseBase()
{
    openBases().clear();
}
