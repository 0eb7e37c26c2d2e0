#pragma once
// Merging the ".tlv" files of sharing mode into the real base, under the msginfo.bbs lock.
#include <functional>

// 0 when there was nothing to merge or the merge succeeded; 1 when it failed: the real base is then as it was
// and the temporary files stay for the next run.
int hudsonMergeShared();

// Points of the merge at which a test can interrupt it (throwing, or ending a child process).
enum class HudsonMergePoint { TextChunk, HeaderChunk, InfoWritten, TemporaryDeleted };
void setHudsonMergeHook(std::function<void(HudsonMergePoint)> hook);
