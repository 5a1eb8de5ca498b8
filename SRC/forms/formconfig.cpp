/*
 * Builds the settings list from the configuration and writes each edit straight back to it.
 * buildMenu creates the rows, each filled with its start value before its callback is attached. A
 * change in a choice, text or switch row goes through valueChangedCallback to applyValues, which
 * writes back the whole set of widgets; the date and time rows take their own path through
 * applyTime. A language change just sets a flag, and the next printForm rebuilds the rows. Saving
 * and the follow-up work of a new language wait for the destructor, so the widgets must stay in
 * step with the configuration until then.
 */
#include "forms/formconfig.h"

#include "forms/formoutputpower.h"
#include "forms/formstickmode.h"
#include "forms/menutables.h"
#include "gui/datebox.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/textbox.h"
#include "gui/timebox.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/system.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t HELP_PAGE = 16;
// Counts the components that buildMenu adds: language is 0, user name 1, stick mode 2. A row
// inserted above the stick mode must move this number too, or Enter opens the screen from the
// wrong row.
constexpr int STICK_MODE_ROW = 2;  // Enter on it opens the stick-mode screen
constexpr int STATUS_SECONDS = 3;
constexpr short USER_NAME_CHARS = 16;
constexpr uint8_t VIBRATION_TEST_LEFT = 3;   // one 200 ms pulse on the left motor
constexpr uint8_t VIBRATION_TEST_RIGHT = 7;  // the same on the right one

// Stores the locale's own String pointers, not copies, and does not check the room: the array must
// hold at least as many entries as the list. After a language change the arrays have to be filled
// again, which buildMenu does.
void fillOptions(String** options, std::initializer_list<LocaleMessages> ids)
{
    for (LocaleMessages id : ids)
        *options++ = Locale::get(id);
}

int stickModeIndex()
{
    // The clamp keeps a mode outside the range from picking a message beyond the stick-mode texts
    // in setStickModeText.
    return std::clamp<int>(config.transmitterMode, SENDER_MODE_1, SENDER_MODE_4);
}

}  // namespace

FormConfig::FormConfig()
{
    // Taken before anything can be edited, so the destructor compares the first language with the
    // last one. Switching away and back again therefore counts as no change.
    std::memcpy(startLanguage, config.language, sizeof startLanguage);
    setTitle(Locale::get(MSG_CONFIGURATION));
    helpPage = HELP_PAGE;
    // The five entries stand for F1 to F5: the third opens the stick-mode screen and the fifth
    // closes this one, as buttonClicked handles KEY_3 and KEY_5.
    setSoftKeys({NO_KEY, NO_KEY, iconKey(Images::StickSmall), NO_KEY, textKey(MSG_OK)});
    frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    fillColor = COLOR_PANEL;
    buildMenu();
}

FormConfig::~FormConfig()
{
    // While the model lock holds a code the changes stay in memory only.
    if (!config.isLocked()) {
        // A non-zero result is used as an offset into the result messages: 3 shows the text with
        // the id MSG_RESULT_BASE + 3. The message ids must keep the order of the result codes.
        const int result = config.save();
        if (result != 0)
            setStatusMessage(Locale::get(LocaleMessages(MSG_RESULT_BASE + result)), STATUS_SECONDS);
    }
    // Stands outside the lock test on purpose of effect: a language changed while the model is
    // locked is not written by this screen, yet it is in use and the labels must match it.
    if (std::strncmp(config.language, startLanguage, sizeof startLanguage) != 0) {
        // Telemetry labels and units are taken again in the new language; the menus follow.
        Model::startEditing();
        config.model.localeChanged();
        config.model.finishEditing(false);
        locale.languageChanged = 1;
        TResetMenu();
        FormManager::instance()->returnHome = 1;
    }
}

Row* FormConfig::addCaptionRow(LocaleMessages caption, bool stretch, FormComponent* widget)
{
    // The order of these calls fixes each row's component index, on which STICK_MODE_ROW and the
    // focus kept by buildMenu depend.
    Row* row = new Row();
    Label* label = new Label(Locale::get(caption)->text, false, CAPTION_PADDING, Font::getFont(0));
    if (stretch)
        label->focusFlags |= FOCUS_STRETCH;
    row->addComponent(label);
    row->addComponent(widget);
    addComponent(row);
    return row;
}

Selectbox* FormConfig::makeChoice(String** options, int count, int index, bool pickList)
{
    // The index is set before onChange, so filling in the start value cannot reach applyValues.
    // That method reads the widgets of nearly all rows, and during a build the later ones do not
    // exist yet.
    Selectbox* box = new Selectbox(options, count, Font::getFont(0), true);
    box->setIndex(index);
    box->picker = pickList ? 1 : 0;
    box->onChange(this, &FormConfig::valueChangedCallback);
    return box;
}

Selectbox* FormConfig::addChoice(LocaleMessages caption, bool stretch, String** options, int count, int index,
                                 bool pickList)
{
    Selectbox* box = makeChoice(options, count, index, pickList);
    addCaptionRow(caption, stretch, box);
    return box;
}

void FormConfig::buildMenu()
{
    // The index is read before clearComponents drops the rows and is used again at the end. It
    // still names the same setting after a language change because the rows are added in the same
    // order.
    const int focused = focusedIndex;
    clearComponents();
    // The position of a text is the value stored in the configuration, so the order here must
    // follow the enums that applyValues casts to. With distanceFeet at 1 the box shows entry 1,
    // MSG_FEET; with transmitInterval at 0 it shows MSG_100HZ.
    fillOptions(soundOptions, {MSG_QUIET, MSG_BEEP_ONLY, MSG_BEEP_VOICE, MSG_VOICE_ONLY});
    fillOptions(distanceOptions, {MSG_METERS, MSG_FEET});
    fillOptions(temperatureOptions, {MSG_CELSIUS, MSG_FAHRENHEIT});
    fillOptions(intervalOptions, {MSG_100HZ, MSG_50HZ});
    fillOptions(ppmOptions,
                {MSG_OFF, MSG_PPM8_POSITIVE, MSG_PPM8_NEGATIVE, MSG_ZT_DATA_STREAM, MSG_PPM16_POSITIVE});
    fillOptions(jackOptions,
                {MSG_AUDIO, MSG_PPM8_POSITIVE, MSG_PPM8_NEGATIVE, MSG_PPM16_POSITIVE, MSG_PPM_INPUT});
    fillOptions(microphoneOptions, {MSG_ALWAYS_ASK, MSG_NO, MSG_YES});
    fillOptions(vibrationOptions, {MSG_LOW, MSG_MEDIUM, MSG_HIGH});
    String** noYes = locale.noYes;
    const Font_Enum font = Font::getFont(0);

    // The list is read anew; the language shown is found in it by its code.
    Vector<String*>* languages = config.listLanguages();
    const int shown = locale.getIndexByCode(config.language);
    languageBox = addChoice(MSG_LANGUAGE, false, languages->data, languages->count, shown, true);
    userNameBox = new Textbox(config.userName, USER_NAME_CHARS, font, false);
    userNameBox->onChange(this, &FormConfig::valueChangedCallback);
    addCaptionRow(MSG_USER_NAME_CAPTION, false, userNameBox);
    stickModeLabel = new Label("", true, 0, font);
    addCaptionRow(MSG_STICK_MODE, true, stickModeLabel);
    setStickModeText();
    soundBox = addChoice(MSG_SOUND_PROFILE, true, soundOptions, 4, config.soundProfile, false);

    RTC_t now{};
    config.getDateTime(&now);
    dateBox = new Datebox(now.year, now.month, now.day, font);
    dateBox->onChange(this, &FormConfig::timeChangedCallback);
    addCaptionRow(MSG_DATE, false, dateBox);
    timeBox = new Timebox(false, false, char(now.hour), char(now.minute), char(now.second), font);
    timeBox->onChange(this, &FormConfig::timeChangedCallback);
    addCaptionRow(MSG_TIME, false, timeBox);

    distanceBox = addChoice(MSG_DISTANCE_UNITS, true, distanceOptions, 2, config.distanceFeet, false);
    temperatureBox
        = addChoice(MSG_TEMPERATURE_UNITS, true, temperatureOptions, 2, config.temperatureFahrenheit, false);
    intervalBox = addChoice(MSG_TRANSMIT_FREQUENCY, true, intervalOptions, 2, config.transmitInterval, false);
    fastStartBox = addChoice(MSG_DISABLE_STARTUP_QUESTION, true, noYes, 2, config.fastStart, false);
    reversedBox = addChoice(MSG_REVERSE_NAVIGATION, true, noYes, 2, config.reversedNavigation, false);
    rolloverBox = addChoice(MSG_ROLLING_MENU, true, noYes, 2, config.rolloverNavigation, false);

    SwitchItem screenshot = config.screenshotSwitch;
    screenshotBox = new Inputbox(&screenshot, font);
    screenshotBox->onChange(this, &FormConfig::valueChangedCallback);
    addCaptionRow(MSG_SCREENSHOT_SWITCH, false, screenshotBox);

    ppmBox = addChoice(MSG_PPM_SETTINGS, false, ppmOptions, 5, config.ppmType, true);
    // Reset first, because on a rebuild the member still holds the box of the former rows.
    // applyValues tests it for null to tell whether the row exists.
    jackBox = nullptr;
    if (!isTA14_G2())
        jackBox = addChoice(MSG_PHONES_PPM_FUNCTION, false, jackOptions, 5, config.ppmJackType, true);
    microphoneBox = addChoice(MSG_USE_EXTERNAL_MIC, false, microphoneOptions, 3, config.microphoneMode, true);
    checkSignalBox = addChoice(MSG_CHECK_SIGNAL, true, noYes, 2, config.checkRxStrength, false);

    addComponent(
        new Label(Locale::get(MSG_VIBRATION_INTENSITY)->text, false, CAPTION_PADDING, Font::getFont(1)));
    Row* vibration = new Row();
    vibration->addComponent(new Label(Locale::get(MSG_LEFT)->text, false, CAPTION_PADDING, font));
    vibrationLeftBox = makeChoice(vibrationOptions, 3, config.vibration1, false);
    vibration->addComponent(vibrationLeftBox);
    vibration->addComponent(new Spacer(-1, -1));
    vibration->addComponent(new Label(Locale::get(MSG_RIGHT)->text, false, CAPTION_PADDING, font));
    vibrationRightBox = makeChoice(vibrationOptions, 3, config.vibration2, false);
    vibration->addComponent(vibrationRightBox);
    addComponent(vibration);

    // A negative index means that nothing had the focus before, as there is then no row to return
    // to. The focus is set after the last row is added, so that the index can be found.
    if (focused >= 0)
        setFocus(true, focused);
    jumpScroll();
}

void FormConfig::printForm(DisplayAdapter* adapter)
{
    // Rebuilt here, not in the language box's own change callback, which must not delete the box.
    if (rebuild) {
        // The flag is cleared and the rows are replaced before the base class draws, so this same
        // print already shows the new language.
        rebuild = 0;
        buildMenu();
    }
    Form::printForm(adapter);
}

bool FormConfig::timerCallback()
{
    // Not while the user edits the time: the clock would overwrite the edit.
    if (timeBox && !timeBox->isEditing()) {
        RTC_t now{};
        config.getDateTime(&now);
        timeBox->setValue(false, char(now.hour), char(now.minute), char(now.second));
    }
    return true;
}

int FormConfig::boxIndex(const Selectbox* box, int fallback)
{
    // Covers a row that was not built and a box with no selection. Since applyValues writes back
    // the full set, such a setting gets its present value again: with index -1 and a fallback of 1
    // the result is 1, not -1 cast to an enum.
    return box && box->index >= 0 ? box->index : fallback;
}

void FormConfig::valueChangedCallback(FormComponent* sender)
{
    applyValues(sender);
}

// Every change applies all settings again, in one order.
void FormConfig::applyValues(FormComponent* sender)
{
    // The settings the user did not touch are written with the values their widgets already show.
    // The language has no fallback index, as the configuration keeps it as a code, so it is left
    // out when nothing is selected.
    config.userName.assign(userNameBox->text);
    config.setDistanceUnit(DistanceUnit(boxIndex(distanceBox, config.distanceFeet)));
    // Unchanged when the box shows no listed language.
    if (languageBox->index >= 0)
        config.setLanguageIndex(languageBox->index);
    config.setTemperatureUnit(TemperatureUnit(boxIndex(temperatureBox, config.temperatureFahrenheit)));
    config.setFastStartup(boxIndex(fastStartBox, config.fastStart) != 0);
    config.setReversedNavigation(boxIndex(reversedBox, config.reversedNavigation) != 0);
    config.setRolloverNavigation(boxIndex(rolloverBox, config.rolloverNavigation) != 0);
    config.setCheckRxStrength(boxIndex(checkSignalBox, config.checkRxStrength) != 0);
    config.setScreenshotSwitch(screenshotBox->item);
    if (intervalBox)
        config.setTransmitInterval(TransmitInterval(boxIndex(intervalBox, config.transmitInterval)));
    config.setSoundProfile(SoundProfile(boxIndex(soundBox, config.soundProfile)));
    config.setPPMType(PPMType(boxIndex(ppmBox, config.ppmType)));
    if (jackBox)
        config.setPPMJackType(PPMJackType(boxIndex(jackBox, config.ppmJackType)));
    config.setMicrophoneMode(uint8_t(boxIndex(microphoneBox, config.microphoneMode)));
    applyVibration();
    // The captions and option texts depend on the language alone, so other edits need no rebuild.
    if (sender == languageBox)
        rebuild = 1;
}

// A changed motor plays its test pattern.
void FormConfig::applyVibration()
{
    // The present strengths serve twice, as fallbacks for the boxes and as the values to compare
    // with. Without the comparison an edit of some other setting would also run the motors, since
    // applyValues calls this each time.
    uint8_t left = 0, right = 0;
    config.getVibrationIntensity(&left, &right);
    const uint8_t newLeft = uint8_t(boxIndex(vibrationLeftBox, left));
    const uint8_t newRight = uint8_t(boxIndex(vibrationRightBox, right));
    if (newLeft == left && newRight == right)
        return;
    // The new strengths are stored before a test starts, so the pulse can be felt at the strength
    // just chosen. Going from 1/1 to 2/1 stores both values but plays the left pattern alone.
    config.setVibrationIntensity(newLeft, newRight);
    if (newLeft != left)
        config.startVibration(VIBRATION_TEST_LEFT);
    if (newRight != right)
        config.startVibration(VIBRATION_TEST_RIGHT);
}

void FormConfig::timeChangedCallback(FormComponent*)
{
    applyTime();
}

// The clock takes the date and time rows together. The host's clock does not move: the
// configuration only counts the change.
void FormConfig::applyTime()
{
    bool negative = false;
    char h = 0, m = 0, s = 0;
    timeBox->getValue(&negative, &h, &m, &s);
    // setDateTime takes a complete record, so an edit of the date also sends the time shown in its
    // row, and the other way round. The sign that the time box reports has no meaning for a clock
    // and is dropped.
    RTC_t t{};
    dateBox->getValue(&t.year, &t.month, &t.day);
    t.hour = uint8_t(h);
    t.minute = uint8_t(m);
    t.second = uint8_t(s);
    config.setDateTime(&t);
}

void FormConfig::setStickModeText()
{
    // Changes the text of the existing label, so no rebuild is needed. The mode is an offset from
    // MSG_STICK_MODE_1, which requires the mode texts to have consecutive ids.
    stickModeLabel->text.assign(*Locale::get(LocaleMessages(MSG_STICK_MODE_1 + stickModeIndex())));
}

void FormConfig::openStickMode()
{
    FormManager::instance()->addForm(new FormStickMode(), false);
    setStickModeText();
}

bool FormConfig::buttonClicked(ButtonCode code, int repeat)
{
    // The base form gets the key first, and what it uses goes no further. The key combination
    // comes next, ahead of this screen's own keys.
    if (Form::buttonClicked(code, repeat))
        return true;
    const ServiceCombination::Step step = combination.step();
    if (step == ServiceCombination::REACHED)
        FormManager::instance()->addForm(new FormOutputPower(), true);
    // While the combination is held, and also when it has just been reached, the key counts as
    // used and cannot trigger an action below.
    if (step != ServiceCombination::NOT_HELD)
        return true;
    if (code == KEY_5 || code == KEY_ESC) {
        // Nothing of this form is touched after removeForm, since closing leads to its
        // destruction.
        removeForm();
        return true;
    }
    if (code == KEY_3 || (code == KEY_ENTER && focusedIndex == STICK_MODE_ROW)) {
        openStickMode();
        return true;
    }
    return false;
}
