#pragma once
// The Hudson writer of one base (HudsonBase::writer), shared by the writer, the reader, the update after export and
// the bad-board re-toss (they all work on the files hudsonOpenWrite opened).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/hudson/hudson_files.h"
#include "msgbase/hudson/hudson_records.h"
#include "platform/file_handle.h"

class HudsonBase;

// Appends are gathered in memory and written with one call per file when a buffer is full or at a commit; the
// merge copies in steps of the same sizes. About 190 KB of headers (with 40 KB of index entries) and 256 KB of text.
inline constexpr size_t kHudsonHeaderBuffer = 1024;
inline constexpr size_t kHudsonTextBuffer = 1024;

struct HudsonWriterState {
    bool open = false;
    HudsonFiles files = HudsonFiles::temporaryWhenSharing;
    File header;
    File text;
    File toIndex;
    File index;
    File info;
    std::vector<HudsonHeader> headers;
    std::vector<HudsonIndex> indexes;
    std::vector<HudsonToIndex> toIndexes;
    std::vector<HudsonTextRecord> texts;
    // Whole records in each file (appends go there), not counting the buffers.
    uint32_t headerRecords = 0;
    uint32_t indexRecords = 0;
    uint32_t toIndexRecords = 0;
    uint32_t textRecords = 0;
    HudsonInfo working{};
    HudsonInfo committed{};
    // Roll-back extents, in records.
    uint32_t committedHeaders = 0;
    uint32_t committedIndexes = 0;
    uint32_t committedToIndexes = 0;
    uint32_t committedText = 0;
    // Found before the run (hudsonCountExisting).
    uint32_t existingHeaders = 0;
    uint32_t existingRealText = 0;
    // Checked for damage before the first append of the run (hudson_damage): then every append fails.
    bool checked = false;
    std::optional<std::string> damage;
    // The file whose limit the last write met (kHudsonFull); empty after any other outcome.
    std::string_view fullFile;
    // Reader: the record hudsonReadRecord read last, and the rolling seconds for dates without them.
    int64_t lastRead = -1;
    unsigned dateSeconds = 0;

    uint32_t nextStartRec() const { return textRecords + static_cast<uint32_t>(texts.size()); }
};

// Cuts text into records behind the buffered ones (writing the buffer out when it is full). Fails with
// kHudsonFull, adding nothing, when the base would pass its record limit. 0 on success.
[[nodiscard]] int hudsonAppendText(HudsonBase& base, std::string_view stored, uint16_t& startRec, uint16_t& numRecs);
struct MessageRecord;
// A message's text as stored: with or without its AREA line, then the SEEN-BY lines hidden behind 0x01, then the
// PATH lines.
enum class StoredAreaLine { keep, drop };
std::string hudsonStoredText(const MessageRecord& message, StoredAreaLine areaLine);

// Header, index and to-index buffers to the ends of their files; 0 on success.
[[nodiscard]] int hudsonFlushHeaders(HudsonBase& base);
