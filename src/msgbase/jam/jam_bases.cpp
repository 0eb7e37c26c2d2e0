#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_rewrite.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <sys/stat.h>

#include "msgbase/jam/jam_header_io.h"
#include "platform/descriptor_limit.h"
#include "platform/directory.h"
#include "platform/paths.h"
#include "platform/program_exit.h"

namespace {

// The four files of a base, resolved together.
bool openFiles(JamOpenBase& base, std::string_view basePath) {
    constexpr std::string_view extensions[] = {kJamExtHeader, kJamExtLastRead, kJamExtText, kJamExtIndex};
    const std::vector<std::string> paths = jamFileNames(basePath, extensions);
    File* files[] = {&base.jhr, &base.jlr, &base.jdt, &base.jdx};
    for (size_t i = 0; i < std::size(files); ++i)
        if (!files[i]->open(paths[i], kOpenReadWrite | kOpenCreate)) return false;
    base.jhrPath = paths[0];
    return true;
}

// Another program may have replaced the base's files (a pack that renames new files over the old ones) while we
// kept it open; appending to the old files would lose the messages.
bool stillTheSameFiles(const JamOpenBase& base) {
    struct stat named {
    }, held{};
    return ::stat(base.jhrPath.c_str(), &named) == 0 && ::fstat(base.jhr.fd(), &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// A base whose .jhr is shorter than its header gets a fresh one, under the lock so that
// two programs creating the same base do not overwrite each other's first message.
bool ensureBaseHeader(JamBases& bases, JamOpenBase& base) {
    if (jamReadBaseHeader(base.jhr, base.header)) return true;
    if (!jamHeaderLock(bases, base.jhr)) return false;
    bool ok = jamReadBaseHeader(base.jhr, base.header);
    if (!ok) {
        base.header = jamNewBaseHeader();
        ok = jamWriteBaseHeader(base.jhr, base.header);
    }
    jamHeaderUnlock(bases, base.jhr);
    return ok;
}

}  // namespace

JamBases::JamBases(JamSettings settings) : settings_(std::move(settings)) {}

JamBases::~JamBases() {
    if (!appends_.on && !unwindingForExit()) closeAll();
}

JamOpenBase& JamBases::addFront(const std::string& path) {
    bases_.emplace_front();
    bases_.front().path = path;
    index_[path] = bases_.begin();
    return bases_.front();
}

void JamBases::erase(List::iterator base) {
    index_.erase(base->path);
    bases_.erase(base);
}

void JamBases::trimTo(size_t count) {
    while (bases_.size() > count) {
        const List::iterator last = std::prev(bases_.end());
        // Written while its files are still open; a base replaced meanwhile keeps its messages for a flush that
        // opens the new files.
        if (gather_.bases.contains(last->path) && stillTheSameFiles(*last) && !jamFlushOpenBase(*this, *last))
            gather_.failed = true;
        erase(last);
    }
}

size_t JamBases::openLimit() {
    if (limit_ == 0) limit_ = jamOpenBaseLimitFor(raiseDescriptorLimit());
    return limit_;
}

void JamBases::setOpenLimit(size_t limit) {
    limit_ = std::max<size_t>(limit, 1);
    trimTo(limit_);
}

JamOpenBase& JamBases::current() { return bases_.empty() ? none_ : bases_.front(); }

const JamBaseHeader* JamBases::open(const std::string& basePath) {
    auto found = index_.find(basePath);
    if (found != index_.end()) {
        const List::iterator base = found->second;
        if (stillTheSameFiles(*base)) {
            bases_.splice(bases_.begin(), bases_, base);
            return &base->header;
        }
        erase(base);
    }
    trimTo(openLimit() - 1);
    // A maintenance stopped half way is finished or undone first, under the lock, before anything reads the base.
    switch (jamRecoverRewrite(basePath, settings_.lockTimeoutMs)) {
        case JamRecovery::Nothing:
        case JamRecovery::Completed: break;
        case JamRecovery::Busy:
        case JamRecovery::Failed: return nullptr;
    }
    JamOpenBase& base = addFront(basePath);
    if (!openFiles(base, basePath) || !ensureBaseHeader(*this, base)) {
        closeOpenFiles();
        return nullptr;
    }
    base.open = true;
    return &base.header;
}

JamOpenBase* JamBases::find(const std::string& basePath) {
    auto found = index_.find(basePath);
    return found == index_.end() ? nullptr : &*found->second;
}

void JamBases::closeAll() {
    if (!jamFlushAppends(*this)) gather_.failed = true;
    closeOpenFiles();
}

void JamBases::closeOpenFiles() {
    index_.clear();
    bases_.clear();
}
