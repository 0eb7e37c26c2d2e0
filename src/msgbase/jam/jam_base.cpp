#include "msgbase/jam/jam_base.h"

#include <algorithm>
#include <iterator>
#include <list>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

#include "msgbase/jam/jam_header_io.h"
#include "msgbase/jam/jam_lock.h"
#include "platform/descriptor_limit.h"
#include "platform/directory.h"
#include "platform/paths.h"

namespace {

// The four files of a base, resolved together: a new base misses all of them, and each
// miss would read the whole directory.
bool openFiles(JamOpenBase& base, std::string_view basePath) {
    std::string name(fileNamePart(basePath));
    const std::string names[] = {name + kJamExtHeader, name + kJamExtLastRead, name + kJamExtText, name + kJamExtIndex};
    const std::vector<std::string> paths = resolveExistingAll(std::string(directoryPart(basePath)), names);
    File* files[] = {&base.jhr, &base.jlr, &base.jdt, &base.jdx};
    for (size_t i = 0; i < std::size(files); ++i)
        if (!files[i]->open(paths[i], kOpenReadWrite | kOpenCreate)) return false;
    base.jhrPath = paths[0];
    return true;
}

// Another program may have replaced the base's files (a pack renames new files over the old ones) while we kept
// it open; appending to the old files would lose the messages.
bool stillTheSameFiles(const JamOpenBase& base) {
    struct stat named {
    }, held{};
    return ::stat(base.jhrPath.c_str(), &named) == 0 && ::fstat(base.jhr.fd(), &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// A base whose .jhr is shorter than its header gets a fresh one, under the lock so that
// two programs creating the same base do not overwrite each other's first message.
bool ensureBaseHeader(JamOpenBase& base) {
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

std::string jamFileName(std::string_view basePath, std::string_view extension) {
    std::string name(fileNamePart(basePath));
    name.append(extension);
    return resolveExisting(std::string(directoryPart(basePath)), name);
}

namespace {

// Most recently used first; a list keeps the references handed out stable. The index finds a base by
// path among a thousand; every change of the list goes through here to keep the two in step.
class OpenBases {
public:
    using List = std::list<JamOpenBase>;

    JamOpenBase* front() { return bases_.empty() ? nullptr : &bases_.front(); }
    List::iterator end() { return bases_.end(); }
    List::iterator find(const std::string& path) {
        auto found = index_.find(path);
        return found == index_.end() ? bases_.end() : found->second;
    }
    JamOpenBase& addFront(const std::string& path) {
        bases_.emplace_front();
        bases_.front().path = path;
        index_[path] = bases_.begin();
        return bases_.front();
    }
    void moveToFront(List::iterator base) { bases_.splice(bases_.begin(), bases_, base); }
    void erase(List::iterator base) {
        index_.erase(base->path);
        bases_.erase(base);
    }
    void trimTo(size_t count) {
        while (bases_.size() > count) erase(std::prev(bases_.end()));
    }
    void clear() {
        index_.clear();
        bases_.clear();
    }

private:
    List bases_;
    std::unordered_map<std::string, List::iterator> index_;
};

OpenBases& openBases() {
    static OpenBases bases;
    return bases;
}

size_t& openBaseLimit() {
    static size_t limit = jamOpenBaseLimitFor(raiseDescriptorLimit());
    return limit;
}

}  // namespace

size_t jamOpenBaseLimitFor(size_t descriptors) {
    const size_t usable = descriptors > kJamDescriptorReserve ? (descriptors - kJamDescriptorReserve) / 4 : 0;
    return std::clamp(usable, kJamOpenBaseFloor, kJamOpenBaseCap);
}

size_t jamOpenBaseLimit() { return openBaseLimit(); }

void jamSetOpenBaseLimit(size_t limit) {
    openBaseLimit() = std::max<size_t>(limit, 1);
    openBases().trimTo(openBaseLimit());
}

JamOpenBase& jamOpenBaseCache() {
    static JamOpenBase none;
    JamOpenBase* current = openBases().front();
    return current ? *current : none;
}

const JamBaseHeader* jamOpenBase(const std::string& basePath) {
    OpenBases& bases = openBases();
    auto found = bases.find(basePath);
    if (found != bases.end()) {
        if (stillTheSameFiles(*found)) {
            bases.moveToFront(found);
            return &found->header;
        }
        bases.erase(found);
    }
    bases.trimTo(openBaseLimit() - 1);
    JamOpenBase& base = bases.addFront(basePath);
    if (!openFiles(base, basePath) || !ensureBaseHeader(base)) {
        jamCloseBase();
        return nullptr;
    }
    base.open = true;
    return &base.header;
}

JamOpenBase* jamFindOpenBase(const std::string& basePath) {
    OpenBases& bases = openBases();
    auto found = bases.find(basePath);
    return found == bases.end() ? nullptr : &*found;
}

void jamCloseBase() { openBases().clear(); }
