#pragma once
// The JAM bases one run works on: its settings, the bases kept open (as many as the descriptors allow), whether
// the bases lock, the appends tracked since the last commit and the new messages gathered for the next flush. The run
// makes one and passes it down; nothing of it outlives the run.
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

#include "msgbase/jam/jam_append_buffer.h"
#include "msgbase/jam/jam_base.h"
#include "msgbase/jam/jam_commit.h"
#include "msgbase/jam/jam_lock.h"
#include "msgbase/jam/jam_settings.h"

class JamBases {
public:
    explicit JamBases(JamSettings settings);
    JamBases(const JamBases&) = delete;
    JamBases& operator=(const JamBases&) = delete;
    // Flushes what is gathered, unless a tracking run still owns it (its roll-back or commit decides).
    ~JamBases();

    const JamSettings& settings() const { return settings_; }

    // Opens (creating missing files) the base at basePath and makes it the current one; a base
    // already open under exactly this path is kept as it is. A new or short .jhr gets a fresh
    // base header. Nullptr when a file cannot be opened or the header cannot be written; then
    // no base is left open.
    const JamBaseHeader* open(const std::string& basePath);
    // The base open under exactly this path, nullptr when none; it stays where it is in the cache.
    JamOpenBase* find(const std::string& basePath);
    // Flushes what is gathered and closes every open base, so the next open sees the files as they are now. A
    // failed flush makes the next jamFlushAppends fail.
    void closeAll();
    // Closes every open base; what is gathered stays for a later flush.
    void closeOpenFiles();
    // The current base (the one last opened), for the readers and writers of this layer; a
    // closed one when none is open.
    JamOpenBase& current();

    // The limit in effect: on first use the descriptor limit is raised as far as allowed and the limit taken from it.
    size_t openLimit();
    // Replaces the limit in effect (tests), closing the least recently used bases beyond it.
    void setOpenLimit(size_t limit);

    // Decided by the first lock step of the run.
    JamLocking locking() const { return locking_; }
    void setLocking(JamLocking locking) { locking_ = locking; }

    // The appends since the last commit (jam_commit).
    JamAppendTracker& appends() { return appends_; }
    // The messages gathered for the next flush (jam_append_buffer).
    JamGatherState& gathered() { return gather_; }
    // The bases checked for damage in this run, with what was found (jam_damage).
    std::unordered_map<std::string, std::optional<std::string>>& checkedBases() { return checked_; }

private:
    // Most recently used first; a list keeps the references handed out stable. The index finds a base by
    // path among a thousand; every change of the list goes through these to keep the two in step.
    using List = std::list<JamOpenBase>;
    JamOpenBase& addFront(const std::string& path);
    void erase(List::iterator base);
    void trimTo(size_t count);

    JamSettings settings_;
    List bases_;
    std::unordered_map<std::string, List::iterator> index_;
    JamOpenBase none_;  // current() when no base is open
    size_t limit_ = 0;  // 0 until first used
    JamLocking locking_ = JamLocking::Unknown;
    JamAppendTracker appends_;
    JamGatherState gather_;
    std::unordered_map<std::string, std::optional<std::string>> checked_;
};
