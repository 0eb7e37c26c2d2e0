#pragma once
// Merging the ".tlv" files of sharing mode into the real base, under the msginfo.bbs lock.
#include <functional>

class HudsonBase;

// 0 when there was nothing to merge or the merge succeeded; 1 when it failed: the real base is then as it was
// and the temporary files stay for the next run.
[[nodiscard]] int hudsonMergeShared(HudsonBase& base);

// Points of the merge at which a test can interrupt it (throwing, or ending a child process).
enum class HudsonMergePoint { TextChunk, HeaderChunk, InfoWritten, TemporaryDeleted };
void setHudsonMergeHook(HudsonBase& base, std::function<void(HudsonMergePoint)> hook);
