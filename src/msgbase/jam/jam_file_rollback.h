#pragma once
// Cuts files back to the sizes they had before an append, unless the append is committed.
#include <cstdint>
#include <vector>

#include "platform/file_handle.h"

class JamFileRollback {
public:
    JamFileRollback() = default;
    // cutBackFailed is set when a file could not be cut back: it then holds what nothing committed.
    explicit JamFileRollback(bool& cutBackFailed) : cutBackFailed_(&cutBackFailed) {}
    JamFileRollback(const JamFileRollback&) = delete;
    JamFileRollback& operator=(const JamFileRollback&) = delete;
    ~JamFileRollback();

    void remember(File& file, int64_t size) { marks_.push_back({&file, size}); }
    void commit() { marks_.clear(); }

private:
    struct Mark {
        File* file;
        int64_t size;
    };
    std::vector<Mark> marks_;
    bool* cutBackFailed_ = nullptr;
};
