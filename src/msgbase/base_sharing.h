#pragma once
// Message base sharing, on at the start of each program: while it is on, the Hudson writes go through the
// temporary files and JAM writes require working byte locks.
enum class BaseSharing { on, off };
