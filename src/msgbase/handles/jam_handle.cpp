#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "common/message/message_lines.h"
#include "common/message/message_record.h"
#include "msgbase/handles/base_handles.h"
#include "msgbase/jam/jam_append_buffer.h"
#include "msgbase/jam/jam_bases.h"
#include "msgbase/jam/jam_commit.h"
#include "msgbase/jam/jam_header_io.h"
#include "msgbase/jam/jam_lock.h"
#include "msgbase/jam/jam_mark.h"
#include "msgbase/jam/jam_outgoing.h"
#include "msgbase/jam/jam_write.h"
#include "msgbase/msg/msg_flags.h"
#include "platform/file_ops.h"

namespace {

// As many index records as Scan and the rescan read at once.
constexpr size_t kIndexChunk = 4096;

uint16_t ftsAttributes(uint32_t jam) {
    uint16_t fts = 0;
    if (jam & kJamAttrPrivate) fts |= kAttrPrivate;
    if (jam & kJamAttrLocal) fts |= kAttrLocal;
    if (jam & kJamAttrSent) fts |= kAttrSent;
    if (jam & kJamAttrRead) fts |= kAttrReceived;
    return fts;
}

// A JAM base through the run's JamBases: the base stays in its cache of open bases, the appends go through
// jamWriteMessage (gathered while the toss tracks them), the marks through jamMarkSent and jamChangeAttribute.
class JamHandle final : public MessageBase {
public:
    JamHandle(BaseLocation location, JamBases& bases, HandleAccess access)
        : location_(std::move(location)), bases_(bases), access_(access) {}
    ~JamHandle() override { static_cast<void>(JamHandle::close()); }

    BaseKind kind() const override { return BaseKind::jam; }
    const BaseLocation& location() const override { return location_; }

    BaseStatus count(uint32_t& messages, uint32_t& highest) override {
        messages = highest = 0;
        JamOpenBase* base = nullptr;
        if (BaseStatus status = openForReading(base); !status.ok() || base == nullptr) return status;
        JamBaseHeader header;
        const int64_t indexBytes = base->jdx.size();
        if (!jamReadBaseHeader(base->jhr, header) || indexBytes < 0) return failure(BaseStatusCode::ioError);
        const auto records = static_cast<uint32_t>(static_cast<uint64_t>(indexBytes) / sizeof(JamIndexRecord));
        messages = header.activeMsgs;
        highest = records == 0 ? 0 : header.baseMsgNum + records - 1;
        return BaseStatus::success();
    }

    BaseStatus next(uint32_t after, uint32_t& found) override {
        found = 0;
        JamOpenBase* base = nullptr;
        if (BaseStatus status = openForReading(base); !status.ok() || base == nullptr) return status;
        for (uint32_t number = std::max(after + 1, base->header.baseMsgNum);; ++number) {
            const JamIndexRecord* record = indexOf(*base, number);
            if (record == nullptr) return BaseStatus::success();
            if (record->hdrOffset != kJamRemovedHeader) {
                found = number;
                return BaseStatus::success();
            }
        }
    }

    BaseStatus read(uint32_t number, ReadPart part, MessageRecord& message) override {
        message.clear();
        JamOpenBase* base = nullptr;
        if (BaseStatus status = openForReading(base); !status.ok()) return status;
        if (base == nullptr) return failure(BaseStatusCode::notFound);
        const JamIndexRecord* record = indexOf(*base, number);
        if (record == nullptr || record->hdrOffset == kJamRemovedHeader) return failure(BaseStatusCode::notFound);
        JamMessageHeader header{};
        header.attribute = kJamAttrDeleted;  // stays so when the header cannot be read
        const uint32_t hdrOffset = record->hdrOffset;
        const Filter filter = filterFor(part);
        if (!jamReadMessage(bases_, *base, hdrOffset, number, filter.required, filter.excluded, message, &header)) {
            if ((header.attribute & filter.excluded) || (header.attribute & filter.required) != filter.required)
                return failure(BaseStatusCode::notFound);
            const uint64_t needed = uint64_t{header.txtLen} + header.subfieldLen;
            return failure(needed > message.textCapacity() - kTextReserveBytes ? BaseStatusCode::tooBig
                                                                               : BaseStatusCode::ioError);
        }
        if (part == ReadPart::outgoing && (flagsKludgeBits(message.text) & kFlagsLok))
            return failure(BaseStatusCode::notFound);
        message.attribute = ftsAttributes(header.attribute);
        if (part == ReadPart::header) message.text.clear();
        return BaseStatus::success();
    }

    BaseStatus append(MessageRecord& message, MessageSource source, uint32_t& number) override {
        number = 0;
        if (access_ == HandleAccess::readOnly) return failure(BaseStatusCode::unsupported);
        index_.clear();
        shapeForStoring(message);
        if (!jamWriteMessage(bases_, location_.path, message, source)) return failure(BaseStatusCode::ioError, errno);
        // Written at once unless the toss gathers it: then its number is placed at the flush.
        if (jamTracking(bases_)) return BaseStatus::success();
        JamOpenBase* base = bases_.find(location_.path);
        const int64_t indexBytes = base ? base->jdx.size() : -1;
        if (indexBytes >= static_cast<int64_t>(sizeof(JamIndexRecord)))
            number = base->header.baseMsgNum +
                     static_cast<uint32_t>(static_cast<uint64_t>(indexBytes) / sizeof(JamIndexRecord)) - 1;
        return BaseStatus::success();
    }

    BaseStatus mark(uint32_t number, MessageMark mark, const MessageRecord* exported) override {
        if (access_ == HandleAccess::readOnly) return failure(BaseStatusCode::unsupported);
        index_.clear();
        // Marking must not make a base that is not there; one seen already is not looked for again.
        if (!seen_ && !bases_.find(location_.path) && !present()) return failure(BaseStatusCode::notFound);
        seen_ = true;
        if (mark == MessageMark::sent && exported != nullptr)
            return jamMarkSent(bases_, location_.path, number, *exported) ? BaseStatus::success()
                                                                          : failure(BaseStatusCode::ioError, errno);
        JamMarkResult result = JamMarkResult::failed;
        switch (mark) {
            case MessageMark::sent: result = jamChangeAttribute(bases_, location_.path, number, kJamAttrSent, 0); break;
            case MessageMark::deleted:
                result = jamChangeAttribute(bases_, location_.path, number, kJamAttrDeleted, 0);
                break;
            case MessageMark::undeleted:
                result = jamChangeAttribute(bases_, location_.path, number, 0, kJamAttrDeleted);
                break;
        }
        if (result == JamMarkResult::notFound) return failure(BaseStatusCode::notFound);
        return result == JamMarkResult::done ? BaseStatus::success() : failure(BaseStatusCode::ioError, errno);
    }

    BaseStatus lock() override {
        if (locked_) return BaseStatus::success();
        if (!bases_.open(location_.path)) return failure(BaseStatusCode::cannotOpen, errno);
        if (!jamHeaderLock(bases_, bases_.current().jhr)) return failure(BaseStatusCode::locked);
        locked_ = true;
        return BaseStatus::success();
    }

    BaseStatus unlock() override {
        if (!locked_) return BaseStatus::success();
        locked_ = false;
        if (JamOpenBase* base = bases_.find(location_.path)) jamHeaderUnlock(bases_, base->jhr);
        return BaseStatus::success();
    }

    BaseStatus commit() override {
        index_.clear();
        if (bases_.gathered().bases.contains(location_.path) && !jamFlushBase(bases_, location_.path))
            return failure(BaseStatusCode::ioError, errno);
        return BaseStatus::success();
    }

    BaseStatus close() override {
        index_.clear();
        BaseStatus status = unlock();
        // A reader leaves the bases as the readers of this layer do: flushed and closed, seen anew by the next open.
        if (std::exchange(read_, false)) bases_.closeAll();
        return status;
    }

private:
    // The attribute bits a read asks for and refuses.
    struct Filter {
        uint32_t required = 0;
        uint32_t excluded = kJamAttrDeleted;
    };
    static Filter filterFor(ReadPart part) {
        switch (part) {
            case ReadPart::header:
            case ReadPart::whole: break;
            case ReadPart::echomail: return {kJamAttrTypeEcho, kJamAttrDeleted};
            case ReadPart::outgoing: return {kJamAttrLocal | kJamAttrTypeEcho, kJamAttrSent | kJamAttrDeleted};
        }
        return {};
    }

    BaseStatus failure(BaseStatusCode code, int error = 0) const {
        return BaseStatus::failure(code, location_.path, error);
    }

    // As the toss has always stored echomail: the SEEN-BY and PATH lines behind the text (they become subfields),
    // no AREA line, and the subject without its "Re:" where the configuration asks for that.
    void shapeForStoring(MessageRecord& message) const {
        message.text += message.seenBy;
        message.text += message.path;
        message.seenBy.clear();
        message.path.clear();
        if (message.text.starts_with("AREA:")) deleteFirstLine(message.text, 0);
        if (bases_.settings().removeRe) {
            const std::string subject(stripReplyPrefix(message.subject.view()));
            message.subject.set(subject);
        }
    }

    bool present() const { return isRegularFile(jamFileName(location_.path, kJamExtHeader)); }

    // The base open for reading, with what this run gathered for it written first; none (and success) while its
    // files do not exist, so that looking does not create them.
    BaseStatus openForReading(JamOpenBase*& base) {
        base = nullptr;
        // Once seen the base is not looked for again: Scan's marks close it after every message.
        if (!seen_ && !bases_.find(location_.path) && !present()) return BaseStatus::success();
        seen_ = true;
        if (!read_) {
            // The first look flushes what the run gathered and opens the files anew, so that it sees the base as it
            // is on disk now, whoever else wrote to it.
            read_ = true;
            index_.clear();
            bases_.closeAll();
        } else if (bases_.gathered().bases.contains(location_.path)) {
            index_.clear();
            if (!jamFlushBase(bases_, location_.path)) return failure(BaseStatusCode::ioError, errno);
        }
        if (!bases_.open(location_.path)) return failure(BaseStatusCode::cannotOpen, errno);
        base = &bases_.current();
        return BaseStatus::success();
    }

    // The index record of a number, read in chunks as the scans do; null outside the index.
    const JamIndexRecord* indexOf(JamOpenBase& base, uint32_t number) {
        if (number < base.header.baseMsgNum) return nullptr;
        const uint64_t position = number - base.header.baseMsgNum;
        if (index_.empty() || position < indexFirst_ || position >= indexFirst_ + index_.size()) {
            index_ = jamReadIndex(base.jdx, position, kIndexChunk);
            indexFirst_ = position;
            if (index_.empty()) return nullptr;
        }
        return &index_[position - indexFirst_];
    }

    BaseLocation location_;
    JamBases& bases_;
    HandleAccess access_;
    bool read_ = false;  // looked at since it was opened
    bool seen_ = false;  // its files were there
    std::vector<JamIndexRecord> index_;
    uint64_t indexFirst_ = 0;
    bool locked_ = false;
};

}  // namespace

std::unique_ptr<MessageBase> openJamHandle(const BaseLocation& location, JamBases& bases, HandleAccess access,
                                           BaseStatus& status) {
    // A missing base is made by its first append; a missing directory is no base at all.
    const size_t slash = location.path.rfind('/');
    if (location.path.empty() || !isDirectory(slash == std::string::npos ? "" : location.path.substr(0, slash + 1))) {
        status = BaseStatus::failure(BaseStatusCode::cannotOpen, location.path, ENOENT);
        return nullptr;
    }
    status = BaseStatus::success();
    return std::make_unique<JamHandle>(location, bases, access);
}
