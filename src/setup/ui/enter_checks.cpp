/*
 * Judges a field's text when it is entered, by the item type, and answers with an outcome: accept,
 * edit again, empty or restore. The text itself is changed here only for directories, which are
 * put into their stored form; emptying and restoring are left to the caller. Problems are put to
 * the user as yes/no questions, and a missing directory can be created on the way.
 */
#include "setup/ui/line_editor.h"

#include "platform/directory.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "setup/ui/dialogs.h"
#include "setup/ui/field_checks.h"
#include "setup/ui/menu.h"

namespace {

// A question whose "Y" sends the user back to the field and whose "N" (or Esc) empties it.
CheckOutcome editOrEmpty(UiContext& ui, std::string_view question) {
    // Only an explicit N empties the field. Enter, Esc (27) and a window that cannot open all lead
    // back to editing.
    return askYesNo(ui, question, 'Y') == 'N' ? CheckOutcome::emptied : CheckOutcome::editAgain;
}

// The directory part of a field must exist or be created. what is "path" or "filename".
CheckOutcome checkDirectoryPart(UiContext& ui, const std::string& directory, std::string_view what) {
    // A bare file name has no directory part and passes without a question.
    if (directory.empty()) return CheckOutcome::accept;
    std::string resolved = resolvedPath(directory, ui.settings.systemDirectory);
    if (directoryExists(resolved)) return CheckOutcome::accept;
    std::string edit = "Edit " + std::string(what) + " ?";
    // Enter means N here and leads to the second question, edit or empty. Esc skips that question
    // and returns to the field.
    int answer = askYesNo(ui, "Path not found. Create ?", 'N');
    if (answer == 'Y') {
        if (makeDirectoryTree(resolved)) return CheckOutcome::accept;
        return editOrEmpty(ui, "Can't create subdirectory. " + edit);
    }
    if (answer == 27) return CheckOutcome::editAgain;
    return editOrEmpty(ui, edit);
}

// size counts one more than the longest text, so 64 admits 63 characters; 0 means no limit.
bool fits(const std::string& text, size_t size) { return size == 0 || text.size() < size; }

}  // namespace

CheckOutcome checkOnEnter(UiContext& ui, uint16_t type, std::string& text, size_t size, const std::string& before) {
    // The flags share the value with the type and must be masked off, or a flagged type would
    // match no case.
    switch (static_cast<ItemType>(type & item_flag::typeMask)) {
        case ItemType::directory: {
            if (text.empty()) return CheckOutcome::accept;
            // The length is checked on the stored form, since that is what the field will hold.
            std::string stored = nativeToStoredDir(text);
            // A value that does not fit is refused, never cut.
            if (!fits(stored, size)) return editOrEmpty(ui, "Path too long. Edit path ?");
            text = stored;
            return checkDirectoryPart(ui, text, "path");
        }
        case ItemType::pathName:
        case ItemType::pathBaseName: {
            if (text.empty()) return CheckOutcome::accept;
            if (fileNamePart(text).empty()) return editOrEmpty(ui, "Missing filename. Edit filename ?");
            // This runs before the extension check, so a directory created here remains even if
            // the name is then refused.
            CheckOutcome outcome = checkDirectoryPart(ui, std::string(directoryPart(text)), "filename");
            if (outcome != CheckOutcome::accept) return outcome;
            if ((type & item_flag::typeMask) == static_cast<uint16_t>(ItemType::pathBaseName) &&
                !(type & item_flag::extensionAllowed) && hasExtension(text))
                return editOrEmpty(ui, "File name may not contain an extension. Edit filename ?");
            return CheckOutcome::accept;
        }
        case ItemType::existingFile: {
            if (text.empty()) return CheckOutcome::accept;
            std::string path = isBareName(text) ? joinPath(ui.settings.systemDirectory, text)
                                                : resolvedPath(text, ui.settings.systemDirectory);
            if (isRegularFile(path)) return CheckOutcome::accept;
            // N brings back the earlier value instead of emptying the field.
            return askYesNo(ui, "File not found. Continue editing ?", 'Y') == 'N' ? CheckOutcome::restored
                                                                                  : CheckOutcome::editAgain;
        }
        case ItemType::packString: {
            // The check is optional: without one, any pack string is accepted. The problem text it
            // returns is shown as the question.
            if (text.empty() || !ui.settings.packStringProblem) return CheckOutcome::accept;
            if (auto problem = ui.settings.packStringProblem(text)) return editOrEmpty(ui, *problem);
            return CheckOutcome::accept;
        }
        case ItemType::email:
            // An empty text gets no shortcut here and is judged by validEmailAddress like any
            // other.
            if (validEmailAddress(text)) return CheckOutcome::accept;
            return editOrEmpty(ui, "Illegal e-mail address. Edit ?");
        default: (void)before; return CheckOutcome::accept;
    }
}
