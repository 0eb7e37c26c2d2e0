#pragma once
// The 32-bit key by which the tosser recognises an echomail message it has seen before, and the 64-bit identity
// that confirms a match of the key.
#include <cstdint>

struct MessageRecord;
struct ControlLines;

struct DupKey {
    uint32_t key = 0;
    uint8_t bucket = 0;  // ring bucket of the database: the low byte of the message part

    friend bool operator==(const DupKey&, const DupKey&) = default;
};

// Built from the origin (MSGID address or origin line) and the message itself (MSGID
// serial or the header fields), XORed with the area's key so that the same message in
// another area is no duplicate. MsgIdKey::ignore keys every message by its header fields.
enum class MsgIdKey { use, ignore };
DupKey dupKey(const MessageRecord& msg, uint32_t areaKey, MsgIdKey msgIdKey);
// The same with the control lines of msg.text already found.
DupKey dupKey(const MessageRecord& msg, const ControlLines& lines, uint32_t areaKey, MsgIdKey msgIdKey);

// The key folds its parts into 32 bits by XOR, so different messages can share it (by chance, or by serials and
// first letters that cancel out). The identity hashes the same parts in full, and without a MSGID the message
// body too; two messages with equal keys and different identities are different messages. Never 0: a slot of
// identity 0 is one whose identity is not known.
struct DupEntry {
    DupKey key;
    uint64_t identity = 0;
};
DupEntry dupEntry(const MessageRecord& msg, const ControlLines& lines, uint32_t areaKey, MsgIdKey msgIdKey);
