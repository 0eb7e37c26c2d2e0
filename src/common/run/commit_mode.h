#pragma once
// Whether a commit flushes what it covers to the disk, or leaves that to the system ("Quick toss").
enum class CommitMode { durable, quick };
