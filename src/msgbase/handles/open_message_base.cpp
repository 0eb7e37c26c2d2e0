/*
 * Decides where a message base lives and opens the matching kind of handle for it. An area record
 * or the netmail setting is first turned into a BaseLocation, and the two public open functions
 * then pass such a location to one shared dispatcher, differing only in the access they ask for.
 */
#include "common/text/field_text.h"
#include "config/config_record.h"
#include "config/directory_setting.h"
#include "config/records/area_record.h"
#include "msgbase/handles/base_handles.h"
#include "msgbase/message_base.h"

BaseLocation baseLocationOf(const AreaRecord& area, std::string_view) {
    // The JAM path is used as stored, as the toss and Scan use it: relative to the system directory.
    BaseLocation location;
    const std::string_view jamBase = area.jamBase.view();
    // A filled JAM path wins over the board number; the board is used only when that path is
    // empty.
    if (!jamBase.empty()) {
        location.kind = BaseKind::jam;
        location.path = std::string(jamBase);
    } else {
        location.kind = BaseKind::hudson;
        location.board = area.board;
    }
    return location;
}

BaseLocation netmailDirectoryLocation(const ConfigRecord& config) {
    return {BaseKind::msgDirectory, directorySetting(fieldText(config.netmailPath)), 0};
}

namespace {

// JAM and Hudson handles need the run's shared base from the context. When that pointer is null,
// the case breaks out to the common cannotOpen failure; a message directory needs nothing from the
// context.
std::unique_ptr<MessageBase> openHandle(const BaseLocation& location, MessageBaseContext& context, HandleAccess access,
                                        BaseStatus& status) {
    switch (location.kind) {
        case BaseKind::jam:
            if (context.jam != nullptr) return openJamHandle(location, *context.jam, access, status);
            break;
        case BaseKind::hudson:
            if (context.hudson != nullptr) return openHudsonHandle(location, *context.hudson, access, status);
            break;
        case BaseKind::msgDirectory: return openMsgDirectoryHandle(location, access, status);
    }
    status = BaseStatus::failure(BaseStatusCode::cannotOpen, location.path);
    return nullptr;
}

}  // namespace

std::unique_ptr<MessageBase> openMessageBase(const BaseLocation& location, MessageBaseContext& context,
                                             BaseStatus& status) {
    return openHandle(location, context, HandleAccess::readWrite, status);
}

std::unique_ptr<MessageBase> openMessageBaseForReading(const BaseLocation& location, MessageBaseContext& context,
                                                       BaseStatus& status) {
    // With this access the JAM and directory handles answer append and mark with unsupported.
    return openHandle(location, context, HandleAccess::readOnly, status);
}
