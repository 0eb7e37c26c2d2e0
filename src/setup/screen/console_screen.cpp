/*
 * Runs the terminal through curses, while the screen itself lives in cells_, a grid of console
 * characters and attributes. The drawing calls change only that grid; refresh() turns its dirty
 * cells into curses glyphs, and getKey and pollKey call it before they wait for a key. Keys go
 * from readKey to decodeKey, or to readAfterEscape when a bare Esc byte arrives. screenInit sets
 * the terminal up and screenExit gives it back, also when a stop is requested. While the window is
 * too small, the grid is not shown and keys are dropped.
 */
#include "setup/screen/console_screen.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/program_exit.h"
#include "setup/screen/clock_cells.h"
#include "setup/screen/cp437.h"
#include "setup/screen/key_codes.h"
#include "setup/screen/terminal_guard.h"

namespace {

constexpr uint8_t kMarginColour = 119;  // grey on grey
constexpr uint8_t kMarginMono = 255;
constexpr uint8_t kClockColour = 79;  // white on red
constexpr int kClockRow = 1;
constexpr int kClockColumn = 72;
// A wait for a key ends after this long, so getKey's loop can look for a stop request, a new
// minute and changed cells.
constexpr int kPollMs = 10;
// How long the bytes of one key's escape sequence may take to arrive (slow links, tmux).
constexpr int kEscapeDelayMs = 100;
constexpr size_t kEscapeSequenceMax = 16;

// A terminal we cannot address by cursor (TERM=dumb, a printing terminal) would be run blind.
bool canAddressCursor() {
    char* move = tigetstr("cup");
    return move != nullptr && move != reinterpret_cast<char*>(-1);
}

std::string terminalName() {
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' ? term : "(not set)";
}

void refuseTerminal() {
    std::fprintf(stderr,
                 "This terminal (TERM=%s) cannot show Tolconf: set TERM to the terminal's type, "
                 "for example xterm-256color\n",
                 terminalName().c_str());
    endRun(1);
}

// Glyphs need a UTF-8 locale; the user's is taken when it is one.
void chooseLocale() {
    // Has to run before newterm, since curses goes by the locale for the character encoding.
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

bool terminalSize(int& columns, int& rows) {
    winsize size{};
    for (int fd : {STDOUT_FILENO, STDIN_FILENO}) {
        // A size of 0 means it is not known, so the next descriptor is tried; if neither knows,
        // screenInit goes by LINES and COLS.
        if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
            columns = size.ws_col;
            rows = size.ws_row;
            return true;
        }
    }
    return false;
}

int keyOf(const char* capability) {
    char* sequence = tigetstr(capability);
    if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) return 0;
    // An unbound sequence gives 0 and one that is only the start of a longer one gives -1; both
    // become 0, no such key.
    int code = key_defined(sequence);
    return code > 0 ? code : 0;
}

int cursesCursor(int size) { return size <= 0 ? 0 : size < 50 ? 1 : 2; }

}  // namespace

Screen::Screen() = default;

Screen::~Screen() {
    if (initialised_) screenExit();
}

void Screen::screenInit(ColourMode mode) {
    if (mode == ColourMode::monochrome) colourMode_ = false;
    if (mode == ColourMode::colour) colourMode_ = true;
    if (initialised_) return;

    int columns = 0;
    int rows = 0;
    if (terminalSize(columns, rows) && (columns < kScreenWidth || rows < kScreenHeight)) {
        std::fputs(kTooSmallText, stdout);
        std::fflush(stdout);
        endRun(1);
    }
    installTerminalGuard();
    chooseLocale();
    set_escdelay(kEscapeDelayMs);
    // Unlike initscr, which ends the program itself, newterm gives null for a terminal it cannot
    // use, so the refusal can name TERM.
    SCREEN* terminal = newterm(nullptr, stdout, stdin);
    if (terminal == nullptr) refuseTerminal();
    if (!canAddressCursor()) {
        endwin();
        delscreen(terminal);
        refuseTerminal();
    }
    setCursesActive(true);
    if (LINES < kScreenHeight || COLS < kScreenWidth) {
        endwin();
        setCursesActive(false);
        std::fputs(kTooSmallText, stdout);
        std::fflush(stdout);
        endRun(1);
    }
    // raw() hands Ctrl+C over as a key instead of a signal, nonl() keeps Enter (13) apart from
    // Ctrl+J (10), and keypad() turns the sequences curses knows into key codes.
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    // A glyph put in the last cell of an 80 x 25 window must not scroll it.
    scrollok(stdscr, FALSE);
    setUpColours();
    if (depth_ == ColourDepth::none) colourMode_ = false;  // no colours: the monochrome scheme by itself
    modifiedKeys_ = ModifiedKeyCodes{keyOf("kLFT5"), keyOf("kRIT5"), keyOf("kEND5"),
                                     keyOf("kHOM5"), keyOf("kPRV5"), keyOf("kNXT5")};

    // Set before redrawAll(), whose refresh() does nothing while this is false.
    initialised_ = true;
    // curs_set gives the previous state: that is the size to put back at the end.
    int previous = curs_set(0);
    cursesCursorState_ = 0;
    startCursorSize_ = previous == ERR ? -1 : previous == 0 ? 0 : previous == 1 ? kCursorSmall : kCursorLarge;
    cursorSize_ = kCursorHidden;
    cells_.clear(Cell{' ', 15});
    redrawAll();
}

void Screen::setUpColours() {
    depth_ = ColourDepth::none;
    if (!has_colors() || start_color() == ERR) return;
    // Pair 0 is the terminal's default, so 16 x 16 pairs need the numbers 1 to 256 and COLOR_PAIRS
    // of at least 257. A terminal with 256 colours but 256 pairs gets the depth of eight.
    if (COLORS >= 16 && COLOR_PAIRS > 256)
        depth_ = ColourDepth::sixteen;
    else if (COLORS >= 8 && COLOR_PAIRS > 64)
        depth_ = ColourDepth::eight;
    for (int pair = 1; pair <= pairCount(depth_); ++pair) {
        int foreground = 0;
        int background = 0;
        pairColours(pair, depth_, foreground, background);
        init_extended_pair(pair, foreground, background);
    }
}

void Screen::screenExit() {
    if (!initialised_) return;
    cells_.clear(Cell{' ', 7});
    cursorX_ = cursorY_ = 0;
    refresh();
    // The cursor is put back while curses still runs. With initialised_ false at the end, a second
    // call, such as the destructor's, does nothing.
    curs_set(cursesCursor(startCursorSize_ < 0 ? kCursorSmall : startCursorSize_));
    endwin();
    setCursesActive(false);
    initialised_ = false;
}

uint8_t Screen::attributeOf(const Paint& paint) const {
    // Background 4 and foreground 15 give 0x4F, that is 79, the clock's colour. In monochrome the
    // paint brings its attribute ready made.
    return colourMode_ ? static_cast<uint8_t>(((paint.background & 0x0F) << 4) | (paint.foreground & 0x0F))
                       : paint.mono;
}

Paint Screen::paint(ColourEntry foreground, ColourEntry background, uint8_t mono) const {
    return Paint{colours_[foreground], colours_[background], mono};
}

std::vector<Cell> Screen::readCells(const CellRect& rect) {
    ensureInit();
    return cells_.read(rect);
}

void Screen::writeCells(const CellRect& rect, std::span<const Cell> cells) {
    ensureInit();
    cells_.write(rect, cells);
}

void Screen::putText(std::string_view text, int x, int y, const Paint& paint) {
    ensureInit();
    cursorX_ = cells_.putText(x, y, text, attributeOf(paint));
    cursorY_ = y;
}

void Screen::putTextFill(std::optional<std::string_view> text, char fill, int width, int x, int y, const Paint& paint) {
    ensureInit();
    uint8_t attribute = attributeOf(paint);
    // A negative width counts as 0, because the cast would make it a huge length. The loop below
    // fills what the text leaves: "abc" in width 5 gets two fill characters. Unlike putText, this
    // leaves the cursor where it is.
    std::string_view shown = text ? text->substr(0, static_cast<size_t>(std::max(width, 0))) : std::string_view{};
    int column = cells_.putText(x, y, shown, attribute);
    for (int i = static_cast<int>(shown.size()); i < width; ++i)
        cells_.put(column++, y, Cell{static_cast<uint8_t>(fill), attribute});
}

void Screen::fillRect(uint8_t character, const CellRect& rect, const Paint& paint) {
    ensureInit();
    if (rect.width() > kScreenWidth) return;
    cells_.fill(rect, Cell{character, attributeOf(paint)});
}

void Screen::setCellAttr(int x, int y, uint8_t colourAttr, uint8_t monoAttr) {
    ensureInit();
    cells_.putAttribute(x, y, colourMode_ ? colourAttr : monoAttr);
}

void Screen::moveCursor(int x, int y) {
    // Taken as given; refresh() keeps it inside the grid when it places the cursor.
    cursorX_ = x;
    cursorY_ = y;
}

void Screen::setCursorSize(int size) { cursorSize_ = std::clamp(size, 0, 100); }

void Screen::drawMargins() {
    // Only the grey line right of and below the grid; the rest of a larger window stays black.
    ColourDepth depth = colourMode_ ? depth_ : ColourDepth::none;
    CellStyle style = cellStyle(colourMode_ ? kMarginColour : kMarginMono, depth);
    attr_t attributes = (style.bold ? A_BOLD : 0) | (style.reverse ? A_REVERSE : 0) | (style.blink ? A_BLINK : 0);
    int pair = style.pair;
    cchar_t blank{};
    wchar_t text[2] = {L' ', 0};
    // The pair goes in as an int through the last argument, which ncurses uses in place of the 0
    // before it.
    setcchar(&blank, text, attributes, 0, &pair);
    if (LINES > kScreenHeight)
        for (int x = 0; x < std::min(COLS, kScreenWidth + 1); ++x) mvwadd_wch(stdscr, kScreenHeight, x, &blank);
    if (COLS > kScreenWidth)
        for (int y = 0; y < std::min(LINES, kScreenHeight + 1); ++y) mvwadd_wch(stdscr, y, kScreenWidth, &blank);
}

void Screen::redrawAll() {
    wattr_set(stdscr, A_NORMAL, 0, nullptr);
    werase(stdscr);
    clearok(stdscr, TRUE);
    drawMargins();
    // The erase took the cells off the curses window too, so each must be put again.
    cells_.markAllDirty();
    refresh();
}

// Some terminals' very visible cursor only changes its look and does not show a hidden one
// (tmux, GNU screen): it is reached through the normal one, so the cursor is visible either way.
void Screen::setCursesCursor(int state) {
    if (state == cursesCursorState_) return;
    if (state == 2 && cursesCursorState_ != 1) curs_set(1);
    curs_set(state);
    cursesCursorState_ = state;
}

void Screen::sizeChanged() {
    // While this is set, refresh() and readKey() hold back but drawing still reaches the grid, so
    // redrawAll() shows the current state once the window is large enough. The message below goes
    // out by wrefresh for the same reason.
    tooSmall_ = LINES < kScreenHeight || COLS < kScreenWidth;
    if (!tooSmall_) {
        redrawAll();
        return;
    }
    wattr_set(stdscr, A_NORMAL, 0, nullptr);
    werase(stdscr);
    mvwaddstr(stdscr, 0, 0, kTooSmallText + 1);
    setCursesCursor(0);
    wrefresh(stdscr);
}

void Screen::refresh() {
    if (!initialised_ || tooSmall_) return;
    ColourDepth depth = colourMode_ ? depth_ : ColourDepth::none;
    if (cells_.anyDirty()) {
        for (int y = 0; y < kScreenHeight && y < LINES; ++y) {
            for (int x = 0; x < kScreenWidth && x < COLS; ++x) {
                if (!cells_.dirty(x, y)) continue;
                const Cell& cell = cells_.at(x, y);
                CellStyle style = cellStyle(cell.attribute, depth);
                attr_t attributes =
                    (style.bold ? A_BOLD : 0) | (style.reverse ? A_REVERSE : 0) | (style.blink ? A_BLINK : 0);
                int pair = style.pair;
                wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.character)), 0};
                cchar_t glyph{};
                setcchar(&glyph, text, attributes, 0, &pair);
                mvwadd_wch(stdscr, y, x, &glyph);
            }
        }
        cells_.clearDirty();
    }
    setCursesCursor(cursesCursor(cursorSize_));
    // Comes after the glyphs, because putting them moves the curses cursor.
    wmove(stdscr, std::clamp(cursorY_, 0, kScreenHeight - 1), std::clamp(cursorX_, 0, kScreenWidth - 1));
    wrefresh(stdscr);
}

void Screen::drawClock() {
    std::tm now{};
    // The cells are written only when the minute differs. getKey sets lastClockMinute_ to -1,
    // which no minute equals, so its first round draws the clock again.
    if (!localTime(timeNow(), now) || now.tm_min == lastClockMinute_) return;
    lastClockMinute_ = now.tm_min;
    uint8_t attribute = colourMode_ ? kClockColour : 7;
    auto text = clockText(now.tm_hour, now.tm_min);
    for (size_t i = 0; i < text.size(); ++i)
        cells_.put(kClockColumn + static_cast<int>(i), kClockRow, Cell{static_cast<uint8_t>(text[i]), attribute});
}

std::optional<uint16_t> Screen::readKey() {
    wint_t value = 0;
    int status = wget_wch(stdscr, &value);
    if (status == ERR) return std::nullopt;
    if (status == KEY_CODE_YES && value == KEY_RESIZE) {
        sizeChanged();
        return std::nullopt;
    }
    if (tooSmall_) return std::nullopt;  // nothing to act on while the screen cannot be seen
    if (status == OK && value == 27) return readAfterEscape();
    return decodeKey(RawKey{status == KEY_CODE_YES, static_cast<uint32_t>(value)}, modifiedKeys_);
}

// Alt+letter comes as Esc and the letter in one piece; a lone Esc has nothing behind it; a
// sequence curses did not know (a terminal unlike TERM) is read whole and decoded or dropped.
std::optional<uint16_t> Screen::readAfterEscape() {
    wtimeout(stdscr, kEscapeDelayMs);
    wint_t next = 0;
    int nextStatus = wget_wch(stdscr, &next);
    std::optional<uint16_t> result = key::esc;
    if (nextStatus == OK && (next == '[' || next == 'O')) {
        std::string body(1, static_cast<char>(next));
        // Esc [ 1 ; 5 D gives the body "[1;5D": the 1, ; and 5 lie below 0x40, and D (0x44) ends
        // it. The opening [ would pass as a final byte too, so it is put in before the loop and
        // not tested.
        while (body.size() < kEscapeSequenceMax) {
            wint_t byte = 0;
            if (wget_wch(stdscr, &byte) != OK) break;
            body += static_cast<char>(byte);
            // SS3 has one byte after the O; CSI ends at its final byte.
            if (body[0] == 'O' || (byte >= 0x40 && byte <= 0x7E)) break;
        }
        result = decodeEscapeSequence(body);
    } else if (nextStatus == OK) {
        if (auto alt = altLetterCode(next)) {
            result = alt;
        } else {
            // Esc is the answer now, and the character comes as the next key.
            unget_wch(static_cast<wchar_t>(next));
        }
    } else if (nextStatus == KEY_CODE_YES) {
        // A key code goes back through ungetch, so that it is read again as a key code and not as
        // a character; a resize reaches sizeChanged() this way.
        ungetch(static_cast<int>(next));
    }
    // No path returns before this, or the longer wait would stay on for the keys that follow.
    wtimeout(stdscr, kPollMs);
    return result;
}

uint16_t Screen::getKey() {
    if (keySource_ != nullptr) return keySource_->waitKey();
    ensureInit();
    lastClockMinute_ = -1;
    wtimeout(stdscr, kPollMs);
    for (;;) {
        if (terminalStopRequested()) {
            screenExit();
            endRun(1);
        }
        drawClock();
        refresh();
        if (auto code = readKey()) return *code;
    }
}

// One round of getKey's loop: without a key source it waits up to 10 ms, longer after an Esc, and
// it leaves lastClockMinute_ alone, so the clock changes only with the minute.
std::optional<uint16_t> Screen::pollKey() {
    if (keySource_ != nullptr) return keySource_->pollKey();
    ensureInit();
    wtimeout(stdscr, kPollMs);
    if (terminalStopRequested()) {
        screenExit();
        endRun(1);
    }
    drawClock();
    refresh();
    return readKey();
}
