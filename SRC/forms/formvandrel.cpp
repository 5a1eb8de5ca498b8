/*
 * Works as a remote terminal: it draws two 16-cell text lines of the selected module and reports
 * the held soft keys through the shared byte VDButtons. Each timer tick composes that byte from
 * state, which holds the module number, and from the keys read at that moment. F5 steps to the
 * next module when the model has more than one, otherwise it closes like Esc. Closing is gradual:
 * closeCount first lets several ticks send a byte with no key pressed, and then the form is
 * removed.
 */
#include "forms/formvandrel.h"

#include "forms/formpassword.h"
#include "forms/setupform.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "model/config.h"
#include "model/model.h"
#include "platform/firmware_clock.h"
#include "runtime/globals.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/telemetry_units.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t KEYS_RELEASED = 0xF0;
constexpr uint8_t CLOSING_BYTE = 0xF1;  // open, module 1, no key
constexpr uint8_t TEXT_FONT = 5;
constexpr int FRAME_MARGIN = 10;
constexpr int BAR_HEIGHT = 12;

// The soft keys F1..F4 and the arrow keys they press (bits of VDButtons, active low).
struct ArrowKey {
    uint32_t softKey;
    uint8_t bit;
};
// F1 to F4 map to bits 7, 4, 6 and 5, in the left, right, down, up order of the soft key icons set
// in the constructor.
constexpr ArrowKey ARROW_KEYS[4] = {{KEY_1, 0x80}, {KEY_2, 0x10}, {KEY_3, 0x40}, {KEY_4, 0x20}};

const char* const MODULE_NAMES[3] = {"1", "2", "900"};

}  // namespace

FormVandrel::FormVandrel()
{
    setTitle(Locale::get(MSG_VANDREL));
    helpPage = HELP_PAGE;
    setPanelLook(*this);
    setKeyLabel();
    // F5 is given the address of keyLabel, so the text must be set beforehand, and a later
    // setKeyLabel is enough to change it.
    setSoftKeys({iconKey(Images::ButtonLeft), iconKey(Images::ButtonRight), iconKey(Images::ButtonDown),
                 iconKey(Images::ButtonUp), textKey(&keyLabel)});
    config.startVDButtons();
    // A locked transmitter opens the terminal only for the pilot who can unlock it.
    if (config.isLocked()) {
        FormManager::instance()->addForm(new FormPassword(false), true);
        if (config.isLocked())
            removeForm();
    }
}

FormVandrel::~FormVandrel()
{
    config.stopVDButtons();
}

// True when the model has a second module or a 900 MHz receiver, so that F5 has somewhere to step
// to. Both setKeyLabel and buttonClicked ask here, which keeps the label "OK" and the closing
// action together.
bool FormVandrel::cycles() const
{
    ModelAccessGuard access;
    const Model& m = config.model;
    return (m.modelFlags & MODEL_HF_DOUBLE) || (m.radioFlags & RADIO_RX900);
}

void FormVandrel::setKeyLabel()
{
    if (!cycles()) {
        keyLabel.assign(Locale::get(MSG_OK)->text);
        return;
    }
    // The module field is limited to MODULE_900 because it indexes the three names.
    const int module = std::min((state & MODULE_MASK) >> MODULE_SHIFT, int(MODULE_900));
    keyLabel.assign("VD ");
    keyLabel.append(MODULE_NAMES[module]);
}

// Starts with all four key bits set, meaning released, and clears one for each held key. With
// state 0x01 and F1 and F4 held, 0xF1 loses 0x80 and 0x20 and becomes 0x51.
uint8_t FormVandrel::keyByte(uint8_t state, uint32_t held)
{
    uint8_t keys = uint8_t(KEYS_RELEASED | state);
    for (const ArrowKey& k : ARROW_KEYS)
        if (held & k.softKey)
            keys = uint8_t(keys & ~k.bit);
    return keys;
}

// With both extras the order is 1, 2, 900, 1; with the second module alone 1, 2, 1; with the 900
// MHz link alone 1, 900, 1. From module 1 a missing second module is taken to mean that the link
// exists, so callers check cycles first.
uint8_t FormVandrel::nextModule(uint8_t module, bool second, bool link900)
{
    switch (module) {
    case MODULE_1:
        return second ? MODULE_2 : MODULE_900;
    case MODULE_2:
        return link900 ? MODULE_900 : MODULE_1;
    default:
        return MODULE_1;
    }
}

bool FormVandrel::timerCallback()
{
    // closeCount starts at 1 and the byte is stored before the test, so the released keys go out
    // on CLOSING_TICKS ticks, the last of which removes the form.
    if (closeCount > 0) {
        VDButtons.store(CLOSING_BYTE);
        if (closeCount >= CLOSING_TICKS)
            removeForm();
        closeCount++;
        return false;
    }
    VDButtons.store(keyByte(state, txReadButtons()));
    return false;
}

bool FormVandrel::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    if (code > KEY_ESC)
        return false;
    switch (code) {
    // Calling the tick directly sends the key at once instead of at the next timer period.
    case KEY_1:
    case KEY_2:
    case KEY_3:
    case KEY_4:
        // While closing the tick alone counts: a key must not cut the released-keys ticks short.
        if (closeCount == 0)
            timerCallback();
        return true;
    case KEY_5:
        if (cycles()) {
            bool second, link900;
            {
                ModelAccessGuard access;
                second = (config.model.modelFlags & MODEL_HF_DOUBLE) != 0;
                link900 = (config.model.radioFlags & RADIO_RX900) != 0;
            }
            const uint8_t module
                = nextModule(uint8_t((state & MODULE_MASK) >> MODULE_SHIFT), second, link900);
            state = uint8_t((state & ~MODULE_MASK) | (module << MODULE_SHIFT));
            setKeyLabel();
            return true;
        }
        [[fallthrough]];
    case KEY_ESC:
        // A repeated press must not set the count back to 1, which would prolong the closing.
        if (closeCount == 0)
            closeCount = 1;
        return true;
    default:
        return false;
    }
}

void FormVandrel::printLine(DisplayAdapter* adapter, String& work, const char* line, int x0, int top)
{
    // The zeroed extra byte terminates the copy. CELLS bytes are read whatever they hold, so the
    // source buffer must be at least that long.
    char bytes[CELLS + 1] = {};
    std::memcpy(bytes, line, CELLS);  // a line without its terminator stops at 16 bytes
    loadStringFromVandrel(work, bytes);
    const Font_Enum font = Font::getFont(TEXT_FONT);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const char* p = work.text;
    for (int cell = 0; cell < CELLS && p && *p; ++cell) {
        int codePoint = 0;
        // After conversion a character may take several bytes, so the loop advances by code point
        // and gives each one a cell. An undecodable sequence ends the line.
        const char* next = String::utf8_decode(p, &codePoint);
        if (!next)
            return;
        char glyph[5] = {};
        std::memcpy(glyph, p, size_t(std::min<long>(next - p, 4)));
        // Centres each glyph in its fixed cell, so columns line up in a proportional font: a glyph
        // 12 wide in a cell of 20 moves right by 4.
        const int x = x0 + cell * CELL_WIDTH + (CELL_WIDTH - Font::getFontWidth(font, codePoint)) / 2;
        adapter->string(o.x + x, o.y + top, glyph, font);
        p = next;
    }
}

void FormVandrel::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    const char* const lines[3][2]
        = {{vandrelText1, vandrelText2}, {vandrelText3, vandrelText4}, {vandrelText900a, vandrelText900b}};
    const int module = (state & MODULE_MASK) >> MODULE_SHIFT;
    // The module field can hold more than the table has rows, so this check guards the index
    // below.
    if (module > MODULE_900)
        return;
    const int x0 = (adapter->getWidth() - CELLS * CELL_WIDTH) / 2;
    const int y0 = (adapter->getHeight() - 2 * LINE_HEIGHT) / 2;
    const int inset = (LINE_HEIGHT - Font::getFontHeight(Font::getFont(TEXT_FONT))) / 2;
    for (int line = 0; line < 2; ++line)
        printLine(adapter, work, lines[module][line], x0, y0 + line * LINE_HEIGHT + inset);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    // The frame stands FRAME_MARGIN outside the text grid on each side, hence twice the margin in
    // both sizes. The filled bar sits directly on its top edge.
    const int boxWidth = CELLS * CELL_WIDTH + 2 * FRAME_MARGIN;
    adapter->rectangle(o.x + x0 - FRAME_MARGIN, o.y + y0 - FRAME_MARGIN, boxWidth,
                       2 * LINE_HEIGHT + 2 * FRAME_MARGIN);
    adapter->filledRectangle(o.x + x0 - FRAME_MARGIN, o.y + y0 - FRAME_MARGIN - BAR_HEIGHT, boxWidth,
                             BAR_HEIGHT);
}
