/*
 * Serves a directory of numbered message files as a MessageBase. Lookups share one cached, ordered
 * listing: the first call that needs it fills it, and append, mark and close discard it so that
 * the next lookup reads the directory anew. Appending builds a temporary file that a rename turns
 * into a message, while marking either removes the file or rewrites its attribute word in place.
 * Handles come from openMsgDirectoryHandle, which makes sure that the path is an existing
 * directory and ends in a slash, as the name building here needs.
 */
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "common/message/message_record.h"
#include "msgbase/handles/base_handles.h"
#include "msgbase/jam/jam_write.h"
#include "msgbase/msg/msg_file.h"
#include "msgbase/msg/msg_files.h"
#include "msgbase/msg/msg_header.h"
#include "platform/file_handle.h"
#include "platform/file_ops.h"

namespace {

// A directory of N.msg files: a number is a file, a new message is written whole under a name no reader lists
// and then renamed to a free number, never over another file. Deleting removes the file, so there is no undelete.
class MsgDirectoryHandle final : public MessageBase {
public:
    MsgDirectoryHandle(BaseLocation location, HandleAccess access) : location_(std::move(location)), access_(access) {}

    BaseKind kind() const override { return BaseKind::msgDirectory; }
    const BaseLocation& location() const override { return location_; }

    BaseStatus count(uint32_t& messages, uint32_t& highest) override {
        if (BaseStatus status = list(); !status.ok()) return status;
        messages = static_cast<uint32_t>(listing_->entries.size());
        // The last entry is taken as the highest, so the listing must be in ascending order of
        // number; next relies on the same order.
        highest = listing_->entries.empty() ? 0 : listing_->entries.back().number;
        return BaseStatus::success();
    }

    BaseStatus next(uint32_t after, uint32_t& found) override {
        found = 0;
        if (BaseStatus status = list(); !status.ok()) return status;
        // With entries 2, 5 and 9, an after of 5 gives 9, while an after of 9 leaves found at 0
        // with success, which is how a walk ends.
        for (const MsgEntry& entry : listing_->entries)
            if (entry.number > after) {
                found = entry.number;
                break;
            }
        return BaseStatus::success();
    }

    BaseStatus read(uint32_t number, ReadPart part, MessageRecord& message) override {
        message.clear();
        const MsgEntry* entry = nullptr;
        if (BaseStatus status = find(number, entry); !status.ok()) return status;
        const MsgReadResult result = readMsgFile(entry->path, message);
        switch (result.status) {
            case MsgReadStatus::ok: break;
            case MsgReadStatus::cannotOpen: return failure(BaseStatusCode::notFound, entry->path, errno);
            case MsgReadStatus::tooLarge: return failure(BaseStatusCode::tooBig, entry->path);
            case MsgReadStatus::shortHeader: return failure(BaseStatusCode::ioError, entry->path);
        }
        // Both bits are tested at once: local must be set and sent clear. A local message already
        // sent has both bits, so it differs from kAttrLocal and is reported as not found.
        if (part == ReadPart::outgoing && (message.attribute & (kAttrLocal | kAttrSent)) != kAttrLocal)
            return failure(BaseStatusCode::notFound, entry->path);
        if (part == ReadPart::header) message.text.clear();
        return BaseStatus::success();
    }

    BaseStatus append(MessageRecord& message, MessageSource source, uint32_t& number) override {
        number = 0;
        if (access_ == HandleAccess::readOnly) return failure(BaseStatusCode::unsupported, location_.path);
        listing_.reset();
        MsgHeader header = msgHeaderFromRecord(message);
        // Only the header to be written gets the local bit; the caller's record keeps its
        // attribute.
        if (source == MessageSource::local) header.attribute |= kAttrLocal;
        const std::string temporary = location_.path + ".append-" + std::to_string(::getpid()) + ".new";
        // Left by a stopped run of the same process number: it never got a number, so it is no message.
        static_cast<void>(deleteFileIfPresent(temporary));
        if (createMsgFile(temporary, header, message.text, false) != MsgWriteStatus::ok)
            return failure(BaseStatusCode::ioError, temporary, errno);
        // The last-read number counts too, so that a new message never starts at or below it: with
        // a highest file of 7 and a last-read number of 12, the first number tried is 13.
        const unsigned first =
            std::max(highestMsgNumber(location_.path, kMsgExtension), lastReadNumber(location_.path)) + 1;
        // Keeps the outcome of the latest rename, because the callback can only tell tryMsgNumbers
        // whether to stop.
        int error = 0;
        const unsigned placed = tryMsgNumbers(first, [&](unsigned n) {
            error = renameMsgFile(temporary, msgFilePath(location_.path, n, kMsgExtension)).errorNumber();
            return error != EEXIST;  // only a taken name is worth another number
        });
        // The callback also stops on errors other than a taken name, so a placed number alone does
        // not prove that the rename worked.
        if (placed != 0 && error == 0) {
            number = placed;
            return BaseStatus::success();
        }
        static_cast<void>(deleteFileIfPresent(temporary));
        // No number placed, with at most taken names met on the way, means that the numbers ran
        // out; any other error is an I/O failure.
        if (placed == 0 && (error == 0 || error == EEXIST)) return failure(BaseStatusCode::full, location_.path, error);
        return failure(BaseStatusCode::ioError, location_.path, error);
    }

    BaseStatus mark(uint32_t number, MessageMark mark, const MessageRecord*) override {
        if (mark == MessageMark::undeleted || access_ == HandleAccess::readOnly)
            return failure(BaseStatusCode::unsupported, location_.path);
        const MsgEntry* entry = nullptr;
        if (BaseStatus status = find(number, entry); !status.ok()) return status;
        // Copied because entry points into the listing, which the next line destroys.
        const std::string path = entry->path;
        listing_.reset();
        if (mark == MessageMark::deleted) {
            const Status deleted = deleteMsgFile(path);
            return deleted ? BaseStatus::success() : failure(BaseStatusCode::ioError, path, deleted.errorNumber());
        }
        File file;
        uint16_t attribute = 0;
        if (!file.open(path, kOpenReadWrite | kOpenRegularOnly))
            return failure(errno == ENOENT ? BaseStatusCode::notFound : BaseStatusCode::ioError, path, errno);
        // The old word is read first so that setting the sent bit keeps the other attribute bits;
        // the rest of the file is not touched.
        if (!file.readFullyAt(&attribute, sizeof attribute, kMsgAttributeOffset))
            return failure(BaseStatusCode::ioError, path, file.error());
        attribute |= kAttrSent;
        if (!file.writeFullyAt(&attribute, sizeof attribute, kMsgAttributeOffset) || !file.close())
            return failure(BaseStatusCode::ioError, path, file.error());
        return BaseStatus::success();
    }

    // The directory has no lock of its own; every write is whole or absent.
    BaseStatus lock() override { return BaseStatus::success(); }
    BaseStatus unlock() override { return BaseStatus::success(); }
    BaseStatus commit() override { return BaseStatus::success(); }
    BaseStatus close() override {
        listing_.reset();
        return BaseStatus::success();
    }

private:
    static BaseStatus failure(BaseStatusCode code, const std::string& path, int error = 0) {
        return BaseStatus::failure(code, path, error);
    }

    BaseStatus list() {
        // A cached listing is reused, so files that other programs add or remove go unnoticed
        // until it is dropped. A failed listing is not cached, and the next call tries again.
        if (listing_) return BaseStatus::success();
        MsgListing listing = listMsgFiles(location_.path, kMsgExtension);
        if (listing.error != 0) return failure(BaseStatusCode::ioError, location_.path, listing.error);
        listing_ = std::move(listing);
        return BaseStatus::success();
    }

    // On success entry points into listing_ and is valid only until that is reset; on failure it
    // is left as it was.
    BaseStatus find(uint32_t number, const MsgEntry*& entry) {
        if (BaseStatus status = list(); !status.ok()) return status;
        for (const MsgEntry& candidate : listing_->entries)
            if (candidate.number == number) {
                entry = &candidate;
                return BaseStatus::success();
            }
        return failure(BaseStatusCode::notFound, location_.path);
    }

    BaseLocation location_;
    HandleAccess access_;
    std::optional<MsgListing> listing_;
};

}  // namespace

std::unique_ptr<MessageBase> openMsgDirectoryHandle(const BaseLocation& location, HandleAccess access,
                                                    BaseStatus& status) {
    BaseLocation directory = location;
    // Names are joined to the path without a separator: without the slash, append's temporary file
    // for "mail/net" would become "mail/net.append-..." beside the directory. An empty path stays
    // empty and is refused below, instead of turning into "/".
    if (!directory.path.empty() && directory.path.back() != '/') directory.path += '/';
    if (directory.path.empty() || !isDirectory(directory.path)) {
        status = BaseStatus::failure(BaseStatusCode::cannotOpen, location.path, ENOENT);
        return nullptr;
    }
    status = BaseStatus::success();
    return std::make_unique<MsgDirectoryHandle>(std::move(directory), access);
}
