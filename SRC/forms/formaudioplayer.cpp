/*
 * Puts up a status line, a framed list and five soft keys. The constructor makes the list frame
 * first and then lets buildMenu fill it with three navigation rows, whose visibility follows
 * pageOffset and the number of entries. Keys go to the base form first; what it leaves over opens
 * the options or closes the screen.
 */
#include "forms/formaudioplayer.h"

#include "audio/formaudiooptions.h"
#include "gui/formmanager.h"
#include "gui/frame.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

constexpr uint8_t HELP_PAGE = 8;
constexpr uint8_t MAX_VOLUME = 16;
constexpr uint8_t BACK_PADDING = 30;
constexpr int STATUS_FONT = 3;

}  // namespace

FormAudioPlayer::FormAudioPlayer()
{
    setTitle(Locale::get(MSG_AUDIO_PLAYER));
    helpPage = HELP_PAGE;
    frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    fillColor = COLOR_PANEL;
    padding = 0;
    setSoftKeys({iconKey(Images::Options), iconKey(Images::PlayButton), iconKey(Images::StopButton)});
    // Supplies F4 and F5, which the list of three keys above leaves out.
    setVolumeKeys();

    Row* statusRow = new Row();
    statusLabel = new Label("", false, 0, Font::getFont(STATUS_FONT));
    statusRow->addComponent(statusLabel);
    statusRow->disableFocus(true);
    addComponent(statusRow);
    list = new Frame(-1, LIST_PADDING, true, false);
    addComponent(list);
    buildMenu();
}

FormAudioPlayer::~FormAudioPlayer() = default;

// The volume keys look usable only where they could act: not while a switch sets the volume, and
// not past either end.
void FormAudioPlayer::setVolumeKeys()
{
    const SwitchItem* control = config.getVolumeControl(VOLUME_MAIN);
    SoftButtonType down = SOFTKEY_IMAGE;
    SoftButtonType up = SOFTKEY_IMAGE;
    // SOFTKEY_ICON_ALT is the usable look. With no switch assigned and sound on, volume 5 makes
    // both keys usable and volume 16 just the lower one. With sound off or volume 0, just the
    // upper one is usable.
    if (!control || !control->isAssigned()) {
        const bool audible = config.soundEnabled && config.soundVolume > 0;
        down = audible ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
        up = audible && config.soundVolume >= MAX_VOLUME ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;
    }
    softKey(F4) = iconKey(Images::DecVol, down);
    softKey(F5) = iconKey(Images::IncVol, up);
}

// The caption stretches, so the arrow ends up at the right edge. The row is returned for buildMenu
// to show or hide.
Row* FormAudioPlayer::addPageRow(LocaleMessages caption, const char* arrow, uint8_t padding_)
{
    Row* row = new Row();
    String text("... ");
    text.append(Locale::get(caption)->text);
    Label* label = new Label(text.text, false, padding_, Font::getFont(1));
    label->focusFlags |= FOCUS_STRETCH;
    row->addComponent(label);
    row->addComponent(new Label(arrow, true, ARROW_PADDING, Font::getFont(1)));
    list->addComponent(row);
    return row;
}

void FormAudioPlayer::buildMenu()
{
    entries.clear();
    // Drops the rows of an earlier call; upRow, backRow and nextRow are set anew below and must
    // not be used in between.
    list->clearComponents();
    upRow = new Row();
    upRow->addComponent(new Label(Locale::get(MSG_UP_DIRECTORY)->text, false, 0, Font::getFont(1)));
    list->addComponent(upRow);
    upRow->setVisible(false);
    backRow = addPageRow(MSG_BACK, "<<", BACK_PADDING);
    // The first page starts at offset 0 and has nothing before it.
    backRow->setVisible(pageOffset > 0);
    nextRow = addPageRow(MSG_NEXT, ">>", 0);
    nextRow->setVisible(entries.count >= PAGE_SIZE && pageOffset < -int32_t(PAGE_SIZE));
}

bool FormAudioPlayer::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
        FormManager::instance()->addForm(new FormAudioOptions(), true);
        return true;
    case KEY_ESC:
        removeForm();
        return true;
    default:
        return false;
    }
}
