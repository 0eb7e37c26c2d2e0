#include "msgbase/jam_base.h"

#include "msgbase/jam_header_io.h"
#include "msgbase/jam_lock.h"
#include "platform/directory.h"
#include "platform/paths.h"

namespace {

bool openFile(File& file, std::string_view basePath, std::string_view extension)
{
    return file.open(jamFileName(basePath, extension), kOpenReadWrite | kOpenCreate);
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

JamOpenBase& jamOpenBaseCache()
{
    static JamOpenBase base;
    return base;
}

const JamBaseHeader* jamOpenBase(const std::string& basePath)
{
    JamOpenBase& base = jamOpenBaseCache();
    if (base.open && base.path == basePath) return &base.header;
    jamCloseBase();
    if (!openFile(base.jhr, basePath, kJamExtHeader) || !openFile(base.jlr, basePath, kJamExtLastRead) ||
        !openFile(base.jdt, basePath, kJamExtText) || !openFile(base.jdx, basePath, kJamExtIndex) ||
        !ensureBaseHeader(base)) {
        jamCloseBase();
        return nullptr;
    }
    base.path = basePath;
    base.open = true;
    return &base.header;
}

void jamCloseBase()
{
    JamOpenBase& base = jamOpenBaseCache();
    for (File* file : {&base.jhr, &base.jlr, &base.jdt, &base.jdx}) file->close();
    base.path.clear();
    base.open = false;
}
