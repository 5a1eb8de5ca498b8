// The firmware's global objects as they stand when main starts.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/firmwareservices.h"
#include "audio/formalarmmorse.h"
#include "audio/voice.h"
#include "audio/voicerecognition.h"
#include "forms/curveeditor.h"
#include "forms/finetuning.h"
#include "forms/formbasicproperties.h"
#include "forms/formbluetooth.h"
#include "forms/formdigitaltrim.h"
#include "forms/forminputs.h"
#include "forms/formlogicswitchecedit.h"
#include "forms/formlogicswitches.h"
#include "forms/formoutputpower.h"
#include "forms/formservoassignment.h"
#include "forms/formswitches.h"
#include "forms/menutables.h"
#include "forms/string2.h"
#include "forms/txhelp.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/formservices.h"
#include "gui/formtextboxjp.h"
#include "gui/formtextboxzh.h"
#include "gui/media.h"
#include "gui/theme.h"
#include "lua/luaapps.h"
#include "lua/luaengine.h"
#include "lua/luaforms.h"
#include "lua/serialportwrapper.h"
#include "model/config.h"
#include "model/freesiximu.h"
#include "model/model_curve.h"
#include "model/saveall.h"
#include "platform/firmware_clock.h"
#include "platform/hostfiles.h"
#include "runtime/globals.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"
#include "runtime/radiolink.h"
#include "runtime/standinlog.h"
#include "telemetry/devicestruct.h"
#include "telemetry/vkmtelemetry.h"
#include "telemetry/ztlog.h"

namespace test_globals {

namespace {

// Pins down the values that static initialisation leaves in the process-wide objects, along with
// lookup tables whose entry order matters. The cases read the live globals directly and no fixture
// resets them, so a case run earlier in the same process that leaves a global changed can make a
// later one fail. expectVector and allZero carry the repeated checks for containers and raw
// records, and StringState is the expected row for a String. The case on the lower layers changes
// state itself: it opens model editing and has to close it again. Counts that guard a later index
// use ASSERT, so a wrong size stops the case before the access.
struct StringState {
    const char* text;
    uint8_t capacity;  // checked for fixed Strings only
    // Chooses the capacity rule in the strings case: exact for a fixed String, merely larger than
    // the length for an owned one.
    bool fixed;
};

// Checks one container through its public fields and changes nothing. The checks are EXPECTs, so
// one call reports every field that differs instead of stopping at the first.
template<class T>
void expectVector(const Vector<T>& v, uint16_t capacity, uint16_t limit, bool fixed, const char* name)
{
    // Many calls share these lines, so the trace adds the container's name to each failure
    // message.
    SCOPED_TRACE(name);
    EXPECT_EQ(v.count, 0);
    EXPECT_EQ(v.capacity, capacity);
    EXPECT_EQ(v.limit, limit);
    EXPECT_EQ((v.flags & VECTOR_FIXED) != 0, fixed);
    // The flag is masked out on its own because VECTOR_FIXED shares the same word and may rightly
    // be set.
    EXPECT_EQ(v.flags & VECTOR_ALLOC_FAILED, 0);
    // Storage has to exist although count is 0: empty is told by the count, not by a null pointer.
    EXPECT_NE(v.data, nullptr);
}

// Looks at the raw bytes, padding included, so it suits objects with static storage, which are
// zeroed whole before any constructor runs. A local object could fail on padding alone. It stops
// at the first byte that is not zero, and a size of 0 gives true.
bool allZero(const void* p, size_t n)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

}  // namespace

// The messages are there from the start, while the lists of language codes and names are still
// empty. Other cases compare against English texts obtained from Locale::get and so depend on this
// state.
TEST(Globals, LocaleAndConfigStartEnglish)
{
    EXPECT_EQ(locale.messages.count, MESSAGE_COUNT);
    EXPECT_EQ(Locale::get(0)->text, Messages[0]);
    EXPECT_EQ(Locale::get(759)->text, Messages[759]);
    // The pair runs against the message numbers: index 0 takes message 9 and index 1 takes message
    // 8, so a 0 or 1 value can index it directly.
    EXPECT_EQ(locale.noYes[0], Locale::get(9));
    EXPECT_EQ(locale.noYes[1], Locale::get(8));
    EXPECT_EQ(locale.codes.count, 0);
    EXPECT_EQ(locale.names.count, 0);
    EXPECT_EQ(locale.bufferUsed, 0);
    EXPECT_STREQ(config.language, "en");
    // The language is set by name only; -1 lies outside any list, which fits the empty code and
    // name lists above.
    EXPECT_EQ(config.languageIndex, -1);
    EXPECT_EQ(locale.languageChanged, 0);
    // 255 is the value that leaves the lock open, as the next check shows; a lock code cleared to
    // 0 would not match this start state.
    EXPECT_EQ(config.lockCode, 255);
    EXPECT_FALSE(config.isLocked());
}

// The input view's axis arrows: a double-headed arrow draws 15 of its 16 lines, the vertical
// one down its rows, the horizontal one across its columns, both the same shape turned.
TEST(Globals, InputViewArrowsDrawFifteenOfSixteenLines)
{
    // One byte holds one row, with the leftmost pixel in the highest bit. For 0x20, column 2
    // shifts right by 5 and gives 1, and the other columns give 0.
    auto vertical = [](int row, int column) { return (ARROW_VERTICAL[row] >> (7 - column)) & 1; };
    // A row takes two bytes here because it is wider than eight pixels. Row 3, column 10 reads
    // byte 3 * 2 + 1 = 7 and shifts it right by 7 - 2 = 5.
    auto horizontal = [](int row, int column) {
        return (ARROW_HORIZONTAL[row * 2 + column / 8] >> (7 - column % 8)) & 1;
    };
    int rowsDrawn = 0, columnsDrawn = 0;
    for (int line = 0; line < ARROW_LONG; ++line) {
        bool rowInk = false, columnInk = false;
        for (int across = 0; across < ARROW_SHORT; ++across) {
            // Ink is gathered over the whole line: one set pixel anywhere across it is enough to
            // count the line as drawn.
            rowInk = rowInk || vertical(line, across);
            columnInk = columnInk || horizontal(across, line);
            // The indexes swap places, so pixel (3, 2) of one picture must equal pixel (2, 3) of
            // the other. Changing one table alone breaks this check.
            EXPECT_EQ(vertical(line, across), horizontal(across, line)) << line << "," << across;
        }
        // A bool adds 0 or 1, so the sum is the number of lines with at least one pixel.
        rowsDrawn += rowInk;
        columnsDrawn += columnInk;
    }
    EXPECT_EQ(rowsDrawn, 15);
    EXPECT_EQ(columnsDrawn, 15);
    // Only the tips and the shaft run through the middle line.
    EXPECT_EQ(ARROW_VERTICAL[0], 0x20);
    EXPECT_EQ(ARROW_VERTICAL[7], 0x20);
}

TEST(Globals, StringsStartAsTheTableGivesThem)
{
    struct Case {
        const char* name;
        // A reference, so each row looks at the live global. A copy could have a capacity and
        // flags of its own, and the checks below would then test the copy.
        const String& s;
        StringState expect;
    };
    const Case cases[] = {
        {"Form::statusMessage", Form::statusMessage, {"", 60, true}},
        {"BT", BT, {"BT", 0, false}},
        {"Mic", Mic, {"MIC", 0, false}},
        {"MP3", MP3, {"MP3", 0, false}},
        {"Vibr", Vibr, {"Bzzz", 0, false}},
        {"telemetryBuffer", telemetryBuffer, {"", 128, true}},
        {"MsgNoPorts", MsgNoPorts, {"Not enough EXT ports of parent device", 0, false}},
        {"Lua::immediateForm.label", Lua::immediateForm.label, {"", 32, true}},
        {"Media::errorText", Media::errorText, {"", 40, true}},
        {"ModelImagePath", ModelImagePath, {"", 0, false}},
        {"BgImagePath", BgImagePath, {"", 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is built from the stored length, not up to the terminator, so this checks both
        // together: "MIC" passes only with a length of exactly 3.
        EXPECT_EQ(std::string(c.s.text, c.s.length), c.expect.text);
        EXPECT_EQ((c.s.flags & STRING_FIXED) != 0, c.expect.fixed);
        if (c.expect.fixed) {
            EXPECT_EQ(c.s.capacity, c.expect.capacity);
        } else {
            // The capacity must exceed the length, which leaves room for the terminating zero:
            // "MIC" with length 3 needs at least 4. The empty paths have length 0 and still need
            // storage.
            EXPECT_GT(c.s.capacity, c.s.length);  // owned
        }
    }
}

// Two shapes occur. A growable container starts with room for 8 and limit 0; a fixed one has its
// capacity equal to its limit, such as 16 and 16, and carries the fixed flag.
TEST(Globals, ContainersStartEmptyWithTheirStorage)
{
    expectVector(formVec, 8, 0, false, "formVec");
    expectVector(deviceSettings.devices, 16, 16, true, "deviceSettings.devices");
    expectVector(Lua::luaScriptData, 10, 10, true, "Lua::luaScriptData");
    expectVector(Lua::luaLoggedData, 24, 24, true, "Lua::luaLoggedData");
    expectVector(Lua::luaCurrentScript, 8, 0, false, "Lua::luaCurrentScript");
    expectVector(THEME.profiles, 8, 0, false, "THEME.profiles");
    expectVector(THEME.names, 8, 0, false, "THEME.names");
}

TEST(Globals, SoundListsAndTheVoiceStartEmptyWithTheirStorage)
{
    // Config::load fills the four timer lists; the voice loads with the UI language.
    expectVector(config.timerListB1, 80, 80, true, "config.timerListB1");
    expectVector(config.timerListB2, 80, 80, true, "config.timerListB2");
    expectVector(config.timerListV, 80, 80, true, "config.timerListV");
    expectVector(config.timerListV2, 80, 80, true, "config.timerListV2");
    expectVector(globalVoice.numbers, 128, 128, true, "globalVoice.numbers");
    expectVector(globalVoice.units, 150, 150, true, "globalVoice.units");
    expectVector(globalVoice.labels, 128, 128, true, "globalVoice.labels");
    expectVector(globalVoice.composition, 16, 16, true, "globalVoice.composition");
    // The lists above already have their storage while this is still 0, so a data pointer that is
    // not null says nothing about whether a voice has been loaded.
    EXPECT_EQ(globalVoice.loaded, 0);
}

TEST(Globals, PicturesStartEmpty)
{
    EXPECT_EQ(THEME.loaded, 0);
    EXPECT_EQ(THEME.ownsProfiles, 0);
    // No profile is selected; 0 would name the first entry of a list that starts empty.
    EXPECT_EQ(THEME.currentIndex, -1);
    EXPECT_EQ(BgImage.pixels, nullptr);
    EXPECT_EQ(BgImage.width, 0);
    EXPECT_EQ(BgImage.height, 0);
    EXPECT_EQ(BgImage.bpp, 0);
    // This is the exact capacity of an empty growable path. The strings case asks only that it be
    // larger than the length.
    EXPECT_EQ(ModelImagePath.capacity, 8);
    EXPECT_EQ(BgImagePath.capacity, 8);
}

TEST(Globals, RecordsStartIdle)
{
    EXPECT_EQ(voiceRecognition.enabled, 0);
    EXPECT_EQ(voiceRecognition.initialised, 0);
    // The servo telemetry decoder: empty, watching for status bits, no status cycle.
    EXPECT_STREQ(vkmtelemetrydb.language, "");
    EXPECT_EQ(vkmtelemetrydb.deviceName.length, 0);
    EXPECT_EQ(vkmtelemetrydb.params, nullptr);
    EXPECT_EQ(vkmtelemetrydb.statuses, nullptr);
    EXPECT_EQ(vkmtelemetrydb.discovery, VKM_STATUS_WATCH);
    EXPECT_EQ(vkmtelemetrydb.statusCursor, -1);
    EXPECT_EQ(vkmtelemetrydb.statusHoldOff, 0);
    EXPECT_EQ(vkmtelemetrydb.silenceScore, 0);
    EXPECT_EQ(vkmtelemetrydb.sinceShortPacket, 0);
    // The whole record is compared, so a new member with a default other than zero makes this fail
    // even if no line here names it.
    EXPECT_TRUE(allZero(&imu, sizeof imu));
    EXPECT_FALSE(imu.initialised);  // the first model cycle initialises the filter
    // The engine closed, the console ring empty.
    EXPECT_FALSE(Lua::isActive());
    EXPECT_EQ(Lua::luaState, 0);
    EXPECT_FALSE(Lua::luaAppsInitialized);
    // sizeof covers the whole ring as long as lines is an array; for a pointer it would measure
    // just the pointer.
    EXPECT_TRUE(allZero(Lua::lines, sizeof Lua::lines));
    EXPECT_EQ(Lua::currentLine, 0);
    EXPECT_EQ(Lua::currentChar, 0);
    EXPECT_EQ(Lua::getCurrentApp(), nullptr);
    EXPECT_EQ(Lua::immediateForm.index, 0);
    EXPECT_EQ(Lua::immediateForm.menu, 0);
    // The four callback references are compared with the named marker instead of 0, so an unset
    // callback is recognised by NO_REF.
    for (int32_t ref : {Lua::immediateForm.initRef, Lua::immediateForm.keyRef, Lua::immediateForm.printRef,
                        Lua::immediateForm.closeRef})
        EXPECT_EQ(ref, Lua::NO_REF);
    EXPECT_EQ(serial.configured, 0);
    EXPECT_EQ(serial.ownerKind, 0);
    EXPECT_STREQ(serial.portName, "");
    // The parser's alarm letters and the VKM feed's counter; the Morse code of every letter.
    EXPECT_EQ(morseAlarm, 0);
    EXPECT_STREQ(MorseCodes[0], ".-");
    // The table is indexed by distance from 'A': 'S' - 'A' is 18, so entry 18 must hold the three
    // dots of S.
    EXPECT_STREQ(MorseCodes['S' - 'A'], "...");
    EXPECT_STREQ(MorseCodes[MORSE_LETTER_COUNT - 1], "--..");
    // strspn gives the length of the leading run of dots and dashes. It equals the full length
    // only if no other character occurs: ".x-" would give 1 against 3.
    for (const char* code : MorseCodes)
        EXPECT_EQ(std::strspn(code, ".-"), std::strlen(code)) << code;
    EXPECT_EQ(varioAlarm, 0);
    EXPECT_EQ(varioAlarmTimeout, 0);
    EXPECT_EQ(vkmSimulationCount, 0);
}

TEST(Globals, TheDeviceLinkStartsWithAnEmptyRingAndAutomaticTraffic)
{
    // Two slots of the ring and the separate VKM slot must start alike. The retry limit of 15 is
    // the one value checked here that is not zero, so clearing a slot to zeros does not restore
    // its start state.
    for (const RequestSlot* slot :
         {&deviceSettings.requestSlots[0], &deviceSettings.requestSlots[9], &deviceSettings.vkmBuffer}) {
        EXPECT_EQ(slot->length, 0);
        EXPECT_EQ(slot->sent, 0);
        EXPECT_EQ(slot->retryLimit, 15);
        EXPECT_EQ(slot->state, 0u);
        EXPECT_EQ(slot->code, 0u);
    }
    EXPECT_EQ(deviceSettings.queuedCount(), 0);
    EXPECT_EQ(deviceSettings.head, 0);
    EXPECT_EQ(deviceSettings.sequence, 0);
    EXPECT_EQ(deviceSettings.pollIndex, 0);
    EXPECT_EQ(deviceSettings.pollTime, 0);
    EXPECT_EQ(deviceSettings.packetCounter, 0);
    EXPECT_TRUE(deviceSettings.autoPoll);
    EXPECT_FALSE(deviceSettings.codeAnswers);
    EXPECT_EQ(deviceSettings.devices.count, 0);
    EXPECT_EQ(zt_log_file, nullptr);  // no trace open
    Device published[MAX_DEVICES];
    // The published list is read through its own function and checked apart from
    // deviceSettings.devices. Only the returned count is used, because the local array holds
    // nothing meaningful when it is 0.
    EXPECT_EQ(readPublishedDevices(published, MAX_DEVICES), 0);
}

TEST(Globals, HostObjectsStartUnused)
{
    EXPECT_TRUE(fileName.isEmpty());
    EXPECT_FALSE(fileOpenRequest.load());
    // The model list answers from the desktop's placeholders until a source is set.
    int total = 0;
    ModelListItem before;
    ModelListItem after;
    // The returned object belongs to the caller and is deleted at once, since only the count
    // matters. total starts at 0, so the 123 below can only have been written by this call.
    delete getModels(0, &total, &before, &after, true);
    EXPECT_EQ(total, 123);
    EXPECT_EQ(linkHost, nullptr);
    // The radio link's globals before any link step.
    for (const auto* timeout : {&packetTimeout1, &packetTimeout2, &packetTimeout900})
        EXPECT_EQ(timeout->load(), 0);
    EXPECT_EQ(txPercent1.load(), 0);
    EXPECT_EQ(txPercent2.load(), 0);
    EXPECT_EQ(rxVoltage1.load(), 0);
    EXPECT_EQ(rxVoltage2.load(), 0);
    EXPECT_EQ(rxPowerStatus.load(), 0);
    EXPECT_EQ(USB_Connected.load(), 0);
    EXPECT_EQ(PPMInputsAccepted.load(), 0);
    EXPECT_EQ(studentInputsAccepted.load(), 0);
    EXPECT_EQ(txRecvIntensity.load(), 0);
    EXPECT_EQ(rxRecvIntensity.load(), 0);
}

TEST(Globals, PowerChoiceTablesStartAsListed)
{
    // Copying into std::string makes the comparison go by characters instead of pointers, and
    // taking the length from the count constant makes an added or dropped entry fail too.
    const std::vector<std::string> rf(powerOptions, powerOptions + POWER_OPTION_COUNT);
    EXPECT_EQ(rf,
              (std::vector<std::string>{"Low Power", "Medium Power", "High Power", "High Power 2.4&900"}));
    const std::vector<std::string> bt(BTC_POWER, BTC_POWER + BTC_POWER_COUNT);
    EXPECT_EQ(
        bt,
        (std::vector<std::string>{"-12dbm", "-9dbm", "-6dbm", "-3dbm", "0dbm", "+3dbm", "+6dbm", "+9dbm"}));
    // Four of the eight positions read "Idle", so a text does not identify its state. Removing the
    // repeats would move "Connecting..." away from position 5.
    std::vector<std::string> states;
    for (LocaleMessages id : FormBluetooth::STATUS_NAMES)
        states.push_back(Locale::get(id)->text);
    EXPECT_EQ(states,
              (std::vector<std::string>{"Idle", "Idle", "Searching...", "Idle", "Idle", "Connecting...",
                                        "Connected", "Disconnecting..."}));
}

TEST(Globals, UsbAndPowerLedStartOff)
{
    EXPECT_EQ(USB_Connected.load(), 0);
    EXPECT_EQ(USB_HIDStarted.load(), 0);
    EXPECT_STREQ(JoystickModes[0], "-100% ... +100%");
    EXPECT_STREQ(JoystickModes[1], "0% ... +100%");
    EXPECT_FALSE(config.isLocked());
    // Kind, first and second value, changed: entry 3 holds nothing, 4..7 the colours and intensity.
    const uint8_t table[PwrControl::ENTRIES][4]
        = {{1, 0, 0, 0},  {2, 0, 0, 0},  {2, 1, 0, 0},  {0, 2, 2, 0},
           {2, 11, 5, 0}, {2, 12, 2, 0}, {2, 13, 1, 0}, {2, 20, 255, 0}};
    // The table takes its row count from ENTRIES. With more entries than the eight rows listed,
    // the extra rows would be expected as zeros; with fewer, it would not compile.
    for (int i = 0; i < PwrControl::ENTRIES; ++i) {
        const PwrControl::Entry& e = config.pwrControl.entries[i];
        // Each entry is compared as one vector of ints, so a failure prints all four fields
        // together and as numbers instead of characters.
        EXPECT_EQ((std::vector<int>{e.kind, e.first, e.second, e.changed}),
                  (std::vector<int>{table[i][0], table[i][1], table[i][2], table[i][3]}))
            << i;
    }
    EXPECT_EQ(config.pwrLedAuto, 0);
}

TEST(Globals, FormFrameworkStartsAtRest)
{
    EXPECT_EQ(formVec.count, 0);
    EXPECT_EQ(header, nullptr);
    EXPECT_EQ(buttonStates.load(), 0u);
    // Unlike the other timeouts in this case, this one starts loaded, so clearing all of them to 0
    // would not give the start state.
    EXPECT_EQ(displayTimeout, 10000);
    EXPECT_EQ(powerFormDisabled, 0);
    EXPECT_EQ(powerFormBtnPressed, 0);
    EXPECT_EQ(powerFormRequest, 0);
    EXPECT_EQ(rejectTimeout, 0);
    const PeriodicChecks& checks = firmwareServices.periodicChecks();
    EXPECT_EQ(checks.notifyRXTimeout, 0);
    EXPECT_EQ(checks.powerRXTimeout, 0);
    EXPECT_EQ(checks.warningPowerRxTimeout, 0);
    EXPECT_EQ(checks.screenshotLatch, 0);
    // The flag and the file pointer have to agree: not opened goes with no file.
    EXPECT_EQ(telemOpened, 0);
    EXPECT_EQ(telemFile, nullptr);
    EXPECT_EQ(telemetryBuffer.length, 0);
    EXPECT_EQ(telemetryBuffer.capacity, 128);
    EXPECT_EQ(voltageTimeout, 0);
    EXPECT_EQ(txAlmTimeout, 0);
    EXPECT_EQ(telemWriteFailed, 0);
    EXPECT_EQ(alarmSoundTimeout, 0);
    EXPECT_EQ(alarmSoundIndex, 0);
    EXPECT_EQ(lastMorse, 0);
    EXPECT_EQ(Lua::formPtr, nullptr);
    EXPECT_EQ(helpTimeout, 0);
    EXPECT_EQ(Form::messageNew, 0);
    EXPECT_EQ(Form::statusMessage.length, 0);
    EXPECT_EQ(USB_Connected.load(), 0);
    // The start-up screen's notices: nothing on the desktop sets them.
    EXPECT_EQ(service.buffer, nullptr);
    EXPECT_EQ(service.idsChanged, 0);
    EXPECT_EQ(bldrOverwritten, 0);
    EXPECT_EQ(resetSource, 0);
}

TEST(Globals, MenuRowsStartForgotten)
{
    // The counter is a uint8_t, so MENU_LEVELS must stay at 255 or below for the loop to end. The
    // message casts it to int because a uint8_t would be streamed as a character.
    for (uint8_t level = 0; level < MENU_LEVELS; ++level)
        EXPECT_EQ(MenuLevels[level], 255) << "level " << int(level);
}

TEST(Globals, MainScreenStateStartsStopped)
{
    EXPECT_TRUE(allZero(txTelemetryBuffered, sizeof txTelemetryBuffered));
    EXPECT_EQ(timerButtonState, 0);
}

TEST(Globals, TerminalTextLinesStartAsSixteenBlanks)
{
    // The lines must be filled, not merely empty: EXPECT_STREQ needs sixteen spaces and then the
    // terminator, so "" would fail.
    for (const char* line :
         {vandrelText1, vandrelText2, vandrelText3, vandrelText4, vandrelText900a, vandrelText900b})
        EXPECT_STREQ(line, "                ");
}

// With no terminal screen open the radio side sees released keys and the forwarding off.
TEST(Globals, TerminalKeysStartReleasedWithNoScreenOpen)
{
    // The rest value is not 0: the upper four bits are set and the lower four are clear. Code that
    // resets this must write 0xF0 again.
    EXPECT_EQ(VDButtons.load(), 0xF0);
}

TEST(Globals, HelpPageTableNamesEveryUsedNumber)
{
    // 92 numbers: 0 no page, 39 and 42 unused, every other a relative .htm path.
    EXPECT_EQ(TxHelp::PAGE_COUNT, 92);
    // Unused numbers hold an empty string, not a null pointer; EXPECT_STREQ treats the two as
    // different.
    for (int page : {0, 39, 42})
        EXPECT_STREQ(TxHelp::HTML_FILES[page], "") << page;
    EXPECT_STREQ(TxHelp::HTML_FILES[1], "mainmenu/advprops/wlessmod.htm");
    EXPECT_STREQ(TxHelp::HTML_FILES[34], "index.htm");
    EXPECT_STREQ(TxHelp::HTML_FILES[91], "mainmenu/finetun/vtailmix.htm");
    for (int page = 1; page < TxHelp::PAGE_COUNT; ++page) {
        if (page == 39 || page == 42)
            continue;
        const std::string path = TxHelp::HTML_FILES[page];
        // The size test must come first: for a shorter path, size() - 4 would wrap to a huge
        // position and compare would throw. For "index.htm" the size is 9 and the last four
        // characters start at 5. The remaining tests keep the path relative and without "..".
        EXPECT_TRUE(path.size() > 4 && path.compare(path.size() - 4, 4, ".htm") == 0 && path[0] != '/'
                    && path.find("..") == std::string::npos)
            << page << " " << path;
    }
}

TEST(Globals, FineTuningStartsSymmetric)
{
    EXPECT_TRUE(SymmetricDisplay);
}

TEST(Globals, CurveMenuStartsInItsOrder)
{
    const std::vector<uint16_t> ids(curveMenuMessages, curveMenuMessages + CURVE_MENU_COUNT);
    EXPECT_EQ(ids, (std::vector<uint16_t>{154, 301, 161, 162, 163, 164, 155, 156, 157, 158, 159, 160}));
    // The curve kind at each menu position, to be kept in step with the message list above.
    // Position 2 shows message 161 and means kind 8; position 6 shows message 155 and means kind
    // 2.
    const int kinds[CURVE_MENU_COUNT] = {0, 1, 8, 9, 10, 11, 2, 3, 4, 5, 6, 7};
    for (int position = 0; position < CURVE_MENU_COUNT; position++) {
        // Both directions are checked, so the two functions must be exact inverses: position 2
        // gives 8, and 8 must give 2 again.
        EXPECT_EQ(indexToCurve(int16_t(position)), kinds[position]) << position;
        EXPECT_EQ(curveToIndex(CurveType(kinds[position])), position) << position;
    }
}

TEST(Globals, ModelStartsWithoutMixes)
{
    const Model& m = config.model;
    EXPECT_EQ(m.mixesMain.count, 0);
    for (int i = 0; i < MAX_FLIGHT_MODES; i++)
        EXPECT_EQ(m.flightModes[i].mixValues.count, 0) << i;
}

TEST(Globals, DigitalTrimsOfferTheSpecialTrimFunctionsAndFiveModes)
{
    // The function list ends with the four special trim functions, after "..." and the model's.
    std::unique_ptr<FormDigitalTrim> form(new FormDigitalTrim());
    ASSERT_NE(form, nullptr);
    const int n = form->functionCount;
    // One entry for "...", one for each model function and four special ones. This is an ASSERT
    // because the indexes below count back from n and would leave the list if it were shorter.
    ASSERT_EQ(n, 1 + int(config.model.functions.count) + 4);
    EXPECT_STREQ(form->functionTexts[0].text, Locale::get(25)->text);
    EXPECT_EQ(form->functionCodes[0], 0);
    // The order is that of the list, not of the codes: 42 comes before 41.
    const struct {
        uint32_t message;
        int16_t code;
    } special[] = {{602, 35}, {603, 36}, {254, 42}, {252, 41}};
    // With two model functions n is 7, so the special entries are 3 to 6, right behind the model's
    // own at 1 and 2.
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(form->functionTexts[n - 4 + i].text, Locale::get(special[i].message)->text) << i;
        EXPECT_EQ(form->functionCodes[n - 4 + i], special[i].code) << i;
    }
    // The mode texts of page 2.
    EXPECT_STREQ(Locale::get(533)->text, "Centered");
    // Messages 533 to 537 make five in a row; the first and the last are checked.
    EXPECT_STREQ(Locale::get(537)->text, "Thro-High");
}

TEST(Globals, HtmlLayerStartsWithoutMemoryOrFaults)
{
    // The HTML layer owns nothing until a page loads, and its fault injection is off.
    EXPECT_FALSE(html_failureArmed());
    EXPECT_FALSE(HtmlCreationScope::active());
    EXPECT_EQ(html_liveBlocks(), 0);
}

TEST(Globals, TextEntryTablesAreBuilt)
{
    // The Str and Repl tables of a pair must have the same number of entries, 25 or 10, so that a
    // position in one is also valid in the other.
    const struct {
        const char* name;
        const String* table;
        size_t entries;
        size_t expected;
    } tables[] = {
        {"HiraganaChars", HiraganaChars, std::size(HiraganaChars), 59},
        {"KatakanaChars", KatakanaChars, std::size(KatakanaChars), 59},
        {"HiraganaDakutenStr", HiraganaDakutenStr, std::size(HiraganaDakutenStr), 25},
        {"HiraganaDakutenRepl", HiraganaDakutenRepl, std::size(HiraganaDakutenRepl), 25},
        {"KatakanaDakutenStr", KatakanaDakutenStr, std::size(KatakanaDakutenStr), 25},
        {"KatakanaDakutenRepl", KatakanaDakutenRepl, std::size(KatakanaDakutenRepl), 25},
        {"HiraganaHandakutenStr", HiraganaHandakutenStr, std::size(HiraganaHandakutenStr), 10},
        {"HiraganaHandakutenRepl", HiraganaHandakutenRepl, std::size(HiraganaHandakutenRepl), 10},
        {"KatakanaHandakutenStr", KatakanaHandakutenStr, std::size(KatakanaHandakutenStr), 10},
        {"KatakanaHandakutenRepl", KatakanaHandakutenRepl, std::size(KatakanaHandakutenRepl), 10},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        // Stops the case on a wrong size, before the fixed index 49 is used below.
        ASSERT_EQ(t.entries, t.expected);
        for (size_t i = 0; i < t.entries; ++i)
            EXPECT_GT(t.table[i].length, 0) << i;
    }
    // Entry 49 is a filler that still needs a text, because the loop above rejects empty entries.
    // The skip tables checked below name this same position first, so moving the filler means
    // changing both.
    EXPECT_STREQ(HiraganaChars[49].text, "X");
    EXPECT_STREQ(KatakanaChars[49].text, "X");
    EXPECT_EQ(HiraganaSkips[0], 49);
    EXPECT_EQ(KatakanaSkips[0], 49);
    EXPECT_EQ(FormTextboxZh::lastActiveCharIndex, 0);
}

TEST(Globals, SystemAlarmsStartQuiet)
{
    EXPECT_EQ(txVoltage, 380);  // a healthy battery before the first reading
    EXPECT_EQ(txTestStatus, 0);
    EXPECT_EQ(lowTxVoltageCounter, 0);
    EXPECT_EQ(VibrationPWM, 0);
    // The OR of two values is 0 only if both are, so one check covers the pair.
    EXPECT_EQ(vibrationState1 | vibrationState2, 0);
    EXPECT_EQ(vibrationTimer1 | vibrationTimer2, 0);
    EXPECT_TRUE(alarmFirstCall);
    EXPECT_FALSE(alarmTimersRunning);
    EXPECT_EQ(lowSignalTmr, 0);
    EXPECT_EQ(inactivityTimeout, 0);
    for (int8_t v : inactivityValues)
        EXPECT_EQ(v, 0);
    for (const McuIdRecord& r : mcuIdRecords)
        EXPECT_EQ(r.hardware | r.bootloader | r.serialLow | r.serialHigh | r.software, 0);
    EXPECT_EQ(config.voiceReady, 0);
    EXPECT_EQ(config.voiceRecognition.loaded, 0);
}

TEST(Globals, ChannelOutputsStartAtRest)
{
    const Model& m = config.model;
    // Without this, an empty servo list would skip the loop and the case would pass without
    // checking any output.
    ASSERT_GT(m.servos.count, 0);
    for (unsigned i = 0; i < m.servos.count; i++) {
        const ModelServo& s = m.servos.data[i];
        // An output carries its own position, so inserting or reordering entries means renumbering
        // them.
        EXPECT_EQ(s.outputIndex, i);
        // No code is assigned yet; the marker is -1, not 0.
        EXPECT_EQ(s.servoCode, -1);
        EXPECT_EQ(s.getLastValue(), 0);
        EXPECT_EQ(s.getLastValueNoCurve(), 0);
        EXPECT_EQ(s.testCycle, 0);
        // Only the running bit is tested; the other flags may have any value.
        EXPECT_FALSE(s.flags & SERVO_TEST_RUNNING);
    }
    EXPECT_EQ(m.airbrakeValue, 0);
    EXPECT_EQ(m.airbrakeValue2, 0);
    // The one of these five model values that does not rest at 0, so clearing them all would not
    // restore the start state.
    EXPECT_EQ(m.throttleLimitValue, -4000);
    EXPECT_EQ(m.snapRollState, 0);
    EXPECT_EQ(m.snapRollValue, 0);
}

TEST(Globals, ModelStartsWithoutTelemetryAndWithItsReceiverAlarm)
{
    const Model& m = config.model;
    EXPECT_EQ(m.telemDetect.count, 0);
    EXPECT_EQ(m.telemVoice.count, 0);
    EXPECT_EQ(m.eventSounds.count, 0);
    for (int i = 0; i < MAX_FLIGHT_MODES; i++)
        EXPECT_EQ(m.flightModes[i].displayedItems.count, 0);
    ASSERT_EQ(m.telemControls.count, 16);
    EXPECT_STREQ(m.telemControls.data[0].shortName, "Mx1");
    // The names stay three characters long: "Mx1" has an x that gives way to the second digit in
    // "M16".
    EXPECT_STREQ(m.telemControls.data[15].shortName, "M16");
    for (const VKMParam& slot : m.vkmData)
        EXPECT_EQ(slot.deviceId, 0u);
    for (const LuaControl& c : m.luaCtrl)
        EXPECT_EQ(c.appId, 0u);

    // The receiver-voltage alarm: active at 4.50 V, kind 2, repeated once.
    ASSERT_EQ(m.alarms.count, 1);
    const AlarmSound& rx = m.alarms.data[0];
    EXPECT_EQ(rx.sensorId, 0u);
    EXPECT_EQ(rx.sensorParam, 1);
    // Stored as a whole number with its decimals kept apart: 450 with 2 decimals is 4.50.
    EXPECT_EQ(rx.threshold, 450);
    EXPECT_EQ(rx.decimals, 2);
    // The shift binds tighter than the OR, so this is 2 | 8 = 10: the kind sits in the low bits
    // and the repeat count starts at bit 3.
    EXPECT_EQ(rx.settings, 2 | 1 << 3);
    EXPECT_EQ(rx.state, 0x01 | 0x04);  // active; raised-since-allowed
    EXPECT_STREQ(rx.file, "Low_U.wav");
    EXPECT_FALSE(rx.sw.isAssigned());

    // Neither made by the wizard nor being made by it: the main screen asks nothing.
    EXPECT_EQ(m.creationFlags & (CREATION_WIZARD_NEW | CREATION_WIZARD_CREATED), 0);
}

TEST(Globals, LowerLayersSeeTheFirmwareAboveThem)
{
    // Compares addresses: Locale points at the field itself, so a later change of the configured
    // index is seen there without a further call.
    EXPECT_EQ(Locale::configuredIndex, &config.languageIndex);
    EXPECT_NE(Locale::voiceLanguage, nullptr);
    // An ASSERT, because the next line calls through this pointer.
    ASSERT_NE(firmwareTurningOff, nullptr);
    EXPECT_EQ(firmwareTurningOff(), config.isTurningOff());
    EXPECT_NE(formServices, nullptr);
    ASSERT_NE(StandInLog::modelAccessOpen, nullptr);
    // Opening and finishing must stay paired, or the cases that follow would run with model access
    // still open. The check between them is an EXPECT, so finishEditing runs even if it fails.
    Model::startEditing();
    EXPECT_TRUE(StandInLog::modelAccessOpen());
    config.model.finishEditing(false);
    EXPECT_FALSE(StandInLog::modelAccessOpen());
}

TEST(Globals, ServoCodesAreTheStoredNumbers)
{
    // The model file keeps these numbers: the constants must not move.
    const int16_t spirit[] = {271, 281, 282, 283, 285, 287};
    // The codes are not a plain run: 272 to 280, 284 and 286 are left out, so they cannot be
    // computed from the first one.
    for (int i = 0; i < SPIRIT_OUTPUTS; i++) {
        EXPECT_EQ(SpiritCodes[i], spirit[i]) << i;
    }
    // The function each output drives, in the same order as the codes. Output 4 has code 285,
    // which is SERVO_YAW, and must convert to FUNC_YAW; the three codes 281 to 283 all convert to
    // FUNC_COLLECTIVE.
    const int16_t drives[]
        = {FUNC_THROTTLE, FUNC_COLLECTIVE, FUNC_COLLECTIVE, FUNC_COLLECTIVE, FUNC_YAW, FUNC_GYRO1};
    for (int i = 0; i < SPIRIT_OUTPUTS; i++)
        EXPECT_EQ(Model::convertServoToFunction(SpiritCodes[i]), drives[i]) << i;
    // The numbers are written out on purpose, since comparing the constants with one another would
    // not notice them all moving together. The first codes also bound the groups: 257 to 261
    // leaves four aileron codes before the flaps begin.
    const struct {
        int16_t constant, stored;
    } codes[] = {
        {SERVO_AIL_FIRST, 257},    {SERVO_FLP_FIRST, 261},  {SERVO_RUD_FIRST, 265}, {SERVO_ELE_FIRST, 267},
        {SERVO_THR_FIRST, 271},    {SERVO_GEA_FIRST, 275},  {SERVO_BRK_FIRST, 279}, {SERVO_PIT_FIRST, 281},
        {SERVO_YAW, 285},          {SERVO_GOVERNOR, 286},   {SERVO_GYRO1, 287},     {SERVO_USER_FIRST, 288},
        {SERVO_USER_LAST, 303},    {SERVO_GYRO2, 305},      {SERVO_GYRO3, 306},     {SERVO_GIMBAL_ROLL, 307},
        {SERVO_GIMBAL_PITCH, 308}, {SERVO_GIMBAL_YAW, 309}, {SERVO_MODE, 310},
    };
    for (const auto& c : codes)
        EXPECT_EQ(c.constant, c.stored);
}

TEST(Globals, ControlTypeTablesAndTrainerStateStartAsListed)
{
    const std::vector<int32_t> types(FormSwitches::ControlTypes,
                                     FormSwitches::ControlTypes + FormSwitches::TYPE_OPTIONS);
    EXPECT_EQ(types, (std::vector<int32_t>{8, 0, 3, 4, 5, 2}));
    // The reverse of the table above, indexed by type. Position 2 offers type 3, and entry 3 here
    // is 2; position 0 offers type 8, and entry 8 is 0. Types that are not offered, such as 6,
    // still need an entry and get 1 or 0. A change to one table needs the matching change in the
    // other.
    const std::vector<int> indexes(FormSwitches::ControlIndexes,
                                   FormSwitches::ControlIndexes + FormSwitches::CONTROL_INDEX_COUNT);
    EXPECT_EQ(indexes, (std::vector<int>{1, 1, 5, 2, 3, 4, 1, 1, 0, 0}));
    EXPECT_EQ(config.trainerMode, TRAINER_OFF);
    EXPECT_TRUE(config.isOnline());
    EXPECT_EQ(config.getModuleBlocked(), 0);
}

TEST(Globals, LogicalSwitchTextTablesStartAsListed)
{
    // The latch type draws "A" and "B" with an upwards and a downwards arrow (U+1F82D, U+1F82F).
    const std::string up = "\xF0\x9F\xA0\xAD", down = "\xF0\x9F\xA0\xAF";
    EXPECT_EQ(std::vector<std::string>(LOGSW_CONDITION_NAMES, LOGSW_CONDITION_NAMES + LOGSW_CONDITION_COUNT),
              (std::vector<std::string>{"X<", "X>", "Lin", "|X|<", "|X|>", "X=", "X~"}));
    EXPECT_EQ(std::vector<std::string>(LOGSW_TYPE_NAMES, LOGSW_TYPE_NAMES + LOGSW_TYPE_COUNT),
              (std::vector<std::string>{"...", "AND", "OR", "Multi", "XOR", "A" + up + " B" + down, "A>B",
                                        "A<B", "A=B"}));
    // The same nine types in the same order as the names above, with spaces around them so they
    // can stand between two operands. Entry 0 differs: it is "..." as a name but empty here.
    EXPECT_EQ(
        std::vector<std::string>(LOGSW_COMBINATION_TEXTS, LOGSW_COMBINATION_TEXTS + LOGSW_COMBINATION_COUNT),
        (std::vector<std::string>{"", " AND ", " OR ", " Multi ", " XOR ", " A" + up + " B" + down + " ",
                                  " A>B ", " A<B ", " A=B "}));
}

TEST(Globals, BasicPropertiesChoiceTablesListTheirMessagesInOrder)
{
    // Turns message numbers into their current texts, so the lists below check the choice of
    // message and its wording at once. The count is passed in because an array given as a pointer
    // loses its size.
    auto texts = [](const LocaleMessages* ids, size_t n) {
        std::vector<std::string> out;
        for (size_t i = 0; i < n; i++)
            out.push_back(Locale::get(ids[i])->text);
        return out;
    };
    using F = FormBasicProperties;
    // The padding belongs to the text: "1 Flap " has a trailing space to be as wide as "0 Flaps",
    // which keeps the bars in line.
    EXPECT_EQ(texts(F::WING_TYPES, std::size(F::WING_TYPES)),
              (std::vector<std::string>{"0 Flaps|1 Ail", "0 Flaps|2 Ail", "1 Flap |2 Ail", "2 Flaps|2 Ail",
                                        "2 Flaps|4 Ail", "4 Flaps|2 Ail", "4 Flaps|4 Ail"}));
    EXPECT_EQ(texts(F::TAIL_TYPES, std::size(F::TAIL_TYPES)),
              (std::vector<std::string>{"Normal   1H1V", "V-Tail   2H  ", "Ailvator 2H1V", "Normal   2H2V",
                                        "None - Elevon/Delta", "None"}));
    EXPECT_EQ(texts(F::MOTOR_TYPES, 2), (std::vector<std::string>{"Single direction", "Double direction"}));
    // The two escaped bytes are the degree sign in UTF-8. A hex escape swallows every hex digit
    // that follows it, so it matters that a closing bracket comes next.
    EXPECT_EQ(
        texts(F::SWASH_TYPES, 3),
        (std::vector<std::string>{"3 Servos (def 120\xC2\xB0)", "4 Servos (90\xC2\xB0)", "Mechanical"}));
    EXPECT_EQ(texts(F::FLYBARLESS_SYSTEMS, 2), (std::vector<std::string>{"Default", "Spirit"}));
    EXPECT_EQ(texts(F::SERVO_POSITIONS, 2), (std::vector<std::string>{"Front", "Rear"}));
    EXPECT_EQ(texts(F::GIMBAL_MODES, 3),
              (std::vector<std::string>{"Off", "Basic (2 axes)", "Advanced (3 axes)"}));
    EXPECT_EQ(texts(F::YES_NO, 2), (std::vector<std::string>{"No", "Yes"}));
}

}  // namespace test_globals
