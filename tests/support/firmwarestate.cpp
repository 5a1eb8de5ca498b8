#include "firmwarestate.h"

#include "app/firmwareservices.h"
#include "audio/soundrecord.h"
#include "audio/voice.h"
#include "audio/voicerecognition.h"
#include "forms/finetuning.h"
#include "forms/formdevices.h"
#include "forms/formload.h"
#include "forms/menutables.h"
#include "forms/string2.h"
#include "gui/bformcomponent.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/fontfile.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/formservices.h"
#include "gui/formtextboxzh.h"
#include "gui/media.h"
#include "gui/theme.h"
#include "lua/formluaapp.h"
#include "lua/luaapps.h"
#include "lua/luaengine.h"
#include "lua/luaforms.h"
#include "lua/luaoperation.h"
#include "lua/luaserial.h"
#include "lua/serialportwrapper.h"
#include "model/config.h"
#include "model/control.h"
#include "model/freesiximu.h"
#include "model/model.h"
#include "model/model_switches.h"
#include "model/model_timer.h"
#include "model/saveall.h"
#include "platform/driver_display.h"
#include "platform/firmware_clock.h"
#include "platform/hostfiles.h"
#include "runtime/bluetooth.h"
#include "runtime/globals.h"
#include "runtime/hostcontrols.h"
#include "runtime/ioc.h"
#include "runtime/json_fs.h"
#include "runtime/localecpp.h"
#include "runtime/radiolink.h"
#include "runtime/sdram_allocator.h"
#include "runtime/standinlog.h"
#include "runtime/statusline.h"
#include "runtime/vector.h"
#include "telemetry/devicestruct.h"
#include "telemetry/vkmtelemetry.h"
#include "telemetry/ztlog.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace firmwarestate {

namespace {

// One piece of state and the way it goes back.
class Slot {
public:
    explicit Slot(const char* name) : m_name(name) {}
    virtual ~Slot() = default;
    virtual void restore() = 0;
    const char* name() const { return m_name; }

private:
    const char* m_name;
};

// Copied, and assigned back: plain values and the firmware's own String and Vector (whose copies
// own their storage on the process heap).
template<class T> class Value final : public Slot {
public:
    Value(const char* name, T& live) : Slot(name), m_live(live), m_saved(live) {}
    void restore() override { m_live = m_saved; }

private:
    T& m_live;
    const T m_saved;
};

template<class T, size_t N> class ArrayValue final : public Slot {
public:
    ArrayValue(const char* name, T (&live)[N]) : Slot(name), m_live(live)
    {
        for (size_t i = 0; i < N; ++i)
            m_saved[i] = live[i];
    }
    void restore() override
    {
        for (size_t i = 0; i < N; ++i)
            m_live[i] = m_saved[i];
    }

private:
    T (&m_live)[N];
    T m_saved[N];
};

template<class T> class AtomicValue final : public Slot {
public:
    AtomicValue(const char* name, std::atomic<T>& live) : Slot(name), m_live(live), m_saved(live.load()) {}
    void restore() override { m_live.store(m_saved); }

private:
    std::atomic<T>& m_live;
    const T m_saved;
};

template<class T, size_t N> class AtomicArray final : public Slot {
public:
    AtomicArray(const char* name, std::atomic<T> (&live)[N]) : Slot(name), m_live(live)
    {
        for (size_t i = 0; i < N; ++i)
            m_saved[i] = live[i].load();
    }
    void restore() override
    {
        for (size_t i = 0; i < N; ++i)
            m_live[i].store(m_saved[i]);
    }

private:
    std::atomic<T> (&m_live)[N];
    T m_saved[N];
};

// Copied as bytes: the large-buffer heap, and objects whose only resources live on it (their
// blocks come back with the heap), or that own nothing at all but cannot be assigned.
class Bytes final : public Slot {
public:
    Bytes(const char* name, void* live, size_t size)
        : Slot(name), m_live(live), m_saved(static_cast<uint8_t*>(live), static_cast<uint8_t*>(live) + size)
    {
    }
    void restore() override { std::memcpy(m_live, m_saved.data(), m_saved.size()); }

private:
    void* m_live;
    std::vector<uint8_t> m_saved;
};

// Built again as the program built it before main: objects without a copy of their own. They
// are in that state when the state is captured, before the first test.
template<class T> class Rebuilt final : public Slot {
public:
    Rebuilt(const char* name, T& live) : Slot(name), m_live(live) {}
    void restore() override
    {
        m_live.~T();
        new (&m_live) T();
    }

private:
    T& m_live;
};

std::vector<std::unique_ptr<Slot>> kept;

template<class T> void keep(const char* name, T& live)
{
    kept.push_back(std::make_unique<Value<T>>(name, live));
}

template<class T, size_t N> void keep(const char* name, T (&live)[N])
{
    kept.push_back(std::make_unique<ArrayValue<T, N>>(name, live));
}

template<class T> void keep(const char* name, std::atomic<T>& live)
{
    kept.push_back(std::make_unique<AtomicValue<T>>(name, live));
}

template<class T, size_t N> void keep(const char* name, std::atomic<T> (&live)[N])
{
    kept.push_back(std::make_unique<AtomicArray<T, N>>(name, live));
}

template<class T> void keepBytes(const char* name, T& live)
{
    kept.push_back(std::make_unique<Bytes>(name, &live, sizeof live));
}

template<class T> void rebuild(const char* name, T& live)
{
    kept.push_back(std::make_unique<Rebuilt<T>>(name, live));
}

#define KEEP(x) keep(#x, x)
#define KEEP_BYTES(x) keepBytes(#x, x)
#define REBUILD(x) rebuild(#x, x)

// State put back by its own call rather than a slot: file-scope variables without an outside
// name, and what must be closed or deleted rather than forgotten.
const char* const RESET_BY_CALL[] = {
    "current",          // the firmware clock: setFirmwareClock(nullptr), the host's
    "timestampSource",  // Config::setTimestampSource(nullptr), the host's local time
    "logSink",          // setFileLogSink(nullptr), standard error
    "entryRemover",     // setEntryRemover(nullptr), the system's unlinkat
    "modelListSource",  // setModelListSource(nullptr), the placeholder list
    "refuseIn",         // fwRefuseAllocation(0): no refusal pending
    "s_failAfter",      // html_failAfter(-1): the HTML layer's heap fails nothing
    "module",           // ESP32_Reset(): the simulated Bluetooth module off
    "Lua::LuaReloadRequest",
    "StandInLog::calls",  // StandInLog::clear()
    "StandInLog::total",
    "SoundRecord::entries",  // SoundRecord::clear()
    "SoundRecord::added",
    "SoundRecord::lock",
    "pendingHostTask",  // cancelHostTask(nullptr): no desktop task pending
    "formVec",          // its forms are deleted, as the manager's stack owns them
    "rwFile",           // closed when a test left a file open
    "zt_log_file",
    "telemFile",  // a telemetry log a test left open is closed
};

// Writable data that is not state: written once for the program's life, never written, or
// remembering nothing from one use to the next.
const char* const NOT_STATE[] = {
    // The desktop side's copy of the last cycle's channel outputs: rewritten whole by every
    // tick, never read by the firmware.
    "publishedOutputs",
    // The desktop side's copy of the device list: rewritten whole by every link step, never read
    // by the firmware.
    "publishedDevices",
    // The driver the LCD entry points use: the test host's, made once per program, or a
    // window's, which registers itself while it lives (its layers are cleared with the state).
    "DRIVER_INSTANCE",
    "QtPrivate::QMetaTypeInterfaceWrapper::metaType",
    // The desktop's placeholder model list: computed on every call, keeps nothing.
    "placeholderModelList",
    // A fresh default element on every call.
    "Vector::fallback::spare",
    "Vector::fallback::storage",
    // Never written: the text of empty Strings and the object whose destructor releases the font
    // files at exit.
    "emptyText",
    "NO_ENTRY",  // the file chooser's empty entry
    // The console ring's copy for other threads, rewritten whole after every change of the ring;
    // the window the log pane's text goes to, registered by the window while it lives.
    "Lua::published",
    "Lua::publishedLine",
    "Lua::publishedLock",
    "logWindow",
    // Printed text on its way to that window: taken by it on its next pass, dropped when another
    // window registers.
    "pending",
    "pendingLock",
    "s_fontFileRelease",
    "EmbeddedFonts::Fonts",
    // The kana key tables, built from the generated texts at program start and only read after.
    "HiraganaChars",
    "KatakanaChars",
    "HiraganaDakutenStr",
    "HiraganaDakutenRepl",
    "HiraganaHandakutenStr",
    "HiraganaHandakutenRepl",
    "KatakanaDakutenStr",
    "KatakanaDakutenRepl",
    "KatakanaHandakutenStr",
    "KatakanaHandakutenRepl",
    "HiraganaSkips",
    "KatakanaSkips",
    "kanaTables",
    // The attitude filter's last step at rest: a step is skipped only when the filter's whole
    // state still equals this snapshot, so what an earlier test left here changes no result.
    "attitudeRest",
    // The HTML layer's heap: a failure noted within one document's creation only, and a running
    // count of its blocks that tests compare before and after.
    "s_creating",
    "s_failed",
    "s_liveBlocks",
    // The JSON write stream's buffer: holds only the open file's bytes not yet handed on, and
    // the stream is closed with the state (rwFile).
    "streamBuffer",
    // The part of streamBuffer a read has not handed out yet: set anew when a read opens.
    "readStart",
    "readEnd",
    // The list a conversion of saved values is building: null again when it returns.
    "Lua::building",
    // The screens openExternal opens: registered by the firmware's services object for its life.
    "Lua::screenOpeners",
    "Lua::menuReset",
    // Held only while one widget notification runs; released on every way out.
    "Lua::callbackDisabled",
    // The firmware loop's pause count, which the window compares with its own earlier reading:
    // only the difference between two readings means anything.
    "pauses",
    // The applications' time counter: its origin is process-wide on purpose (it outlives engine
    // restarts, so an application's timings never jump back).
    "Lua::getTimeCounter::initialised",
    "Lua::getTimeCounter::origin",
    // The gps library's C number locale: made once, never changed.
    "Lua::cLocale::c",
    // The host clock's zone offset, kept with the minute it holds for: whatever an earlier test
    // left is still the zone's offset for that minute.
    "zoneOffset::offset",
    "zoneOffset::validFrom",
    "zoneOffset::validTo",
};

void keepRunTimeGlobals()
{
    // SRC/app/globals.cpp
    KEEP(StatusLine::statusMessage);
    KEEP(StatusLine::messageNew);
    KEEP(StatusLine::messageTimeout);
    KEEP(StatusLine::messageClass);
    KEEP(StatusLine::messageType);
    KEEP(StatusLine::messageVoiceWaiting);
    KEEP(Form::helpDisplayed);
    KEEP(displayMemory);
    KEEP(TestVar);
    KEEP(helpTimeout);
    KEEP(SymmetricDisplay);
    KEEP(header);
    KEEP(displayTimeout);
    KEEP(powerFormDisabled);
    KEEP(FormLoad::configurationTried);
    KEEP(powerFormBtnPressed);
    KEEP(powerFormRequest);
    KEEP(rejectTimeout);
    KEEP(buttonStates);
    KEEP(txPercent1);
    KEEP(txPercent2);
    KEEP(packetTimeout1);
    KEEP(packetTimeout2);
    KEEP(packetTimeout900);
    KEEP(rxVoltage1);
    KEEP(rxVoltage2);
    KEEP(rxPowerStatus);
    KEEP(USB_Connected);
    KEEP(PPMInputsAccepted);
    KEEP(studentInputsAccepted);
    KEEP(txRecvIntensity);
    KEEP(rxRecvIntensity);
    KEEP(USB_HIDStarted);
    KEEP(BT);
    KEEP(Mic);
    KEEP(MP3);
    KEEP(Vibr);
    KEEP(telemetryBuffer);
    KEEP(MsgNoPorts);
    KEEP_BYTES(voiceRecognition);
    KEEP_BYTES(voiceWordPool);
    KEEP(last_mfcc_ave);
    KEEP(initStage);
    KEEP(costbl_fft);
    KEEP(sintbl_fft);
    KEEP(fft_initialized);
    KEEP(rasta_fir_coeffs);
    KEEP(rasta_iir_coeffs);
    KEEP(deviceSettings);
    REBUILD(vkmtelemetrydb);
    KEEP(fileName);
    KEEP(imu);
    KEEP(Media::errorText);
    KEEP(ModelImagePath);
    KEEP(BgImagePath);
    KEEP_BYTES(Lua::lines);
    KEEP(Lua::currentLine);
    KEEP(Lua::currentChar);
    KEEP(Lua::L);
    KEEP(Lua::luaState);
    KEEP(Lua::instructionsPercent);
    KEEP(Lua::global_lj);
    KEEP(Lua::lcd);
    KEEP(Lua::luaAppsInitialized);
    KEEP(Lua::GCDebugAllowed);
    KEEP(Lua::usedData);
    KEEP(Lua::immediateAppID);
    KEEP(Lua::stopped);
    KEEP(Lua::nesting);
    KEEP(Lua::lastgc);
    KEEP(Lua::openings);
    KEEP_BYTES(Lua::extPath);
    KEEP(Lua::extRequest);
    KEEP(Lua::luaScriptData);
    KEEP(Lua::luaLoggedData);
    KEEP(Lua::luaCurrentScript);
    KEEP(Lua::immediateForm);
    KEEP_BYTES(serial);
    KEEP(Lua::SerialAppID);
    KEEP(Lua::SerialRef);
    // What the firmware's top layer registers with the layers below it, which a test may replace.
    KEEP(formServices);
    KEEP(linkHost);
    KEEP(firmwareTurningOff);
    KEEP(StandInLog::modelAccessOpen);
    KEEP(Locale::configuredIndex);
    KEEP(Locale::voiceLanguage);
}

void keepRadioState()
{
    // SRC/model/config.cpp
    KEEP(ConfigFlags);
    KEEP(ConfigFlags2);
    KEEP(ConfigFlags900);
    KEEP(RFModulesDisabled);
    KEEP(rxIdentifier1);
    KEEP(rxIdentifier2);
    KEEP(rxIdentifier3);
    KEEP(rxIdentifier900);
    KEEP(rxVoltage900);
    KEEP(rxVoltage1MIN);
    KEEP(rxVoltage1MAX);
    KEEP(rxVoltage2MIN);
    KEEP(rxVoltage2MAX);
    KEEP(txTelemetryBuffered);
    KEEP(txAntenna1);
    KEEP(txAntenna2);
    KEEP(txAntenna3);
    KEEP(txAntenna4);
    KEEP(txVoltage);
    KEEP(txCapacity);
    KEEP(txCurrentConsumption);
    KEEP(txPowerStatus);
    KEEP(rxPowerFlags);
    KEEP(rxPowerTimeout);
    KEEP(rxSwitchChannel);
    KEEP(rxVoltStatus);
    KEEP(startCaught);
    KEEP(espEnableRequest);
    KEEP(AUDIO_mute);
    KEEP(AUDIO_beepVolume);
    KEEP(AUDIO_varioVolume);
    KEEP(AUDIO_playbackVolume);
    KEEP(timeOffset);
    KEEP(inactivityTimeout);
    // SRC/model/config_alarms.cpp
    KEEP(txTestStatus);
    KEEP(inactivityValues);
    KEEP(lowTxVoltageCounter);
    KEEP(vibrationState1);
    KEEP(vibrationState2);
    KEEP(vibrationTimer1);
    KEEP(vibrationTimer2);
    KEEP(VibrationPWM);
    KEEP(alarmTimersRunning);
    KEEP(alarmFirstCall);
    KEEP(lowSignalTmr);
}

void keepModelState()
{
    KEEP(inputTypes);
    KEEP(studentInputs);
    KEEP(PPMInputs);
    KEEP(PPMInputsTimeout);
    KEEP(accelInputs);
    KEEP(gyroInputs);
    KEEP(modelEditing);
    KEEP(modelAccessErrors);
    KEEP(telemOpened);
    KEEP(telemWriteFailed);
    KEEP(voltageTimeout);
    KEEP(txAlmTimeout);
    KEEP(alarmSoundTimeout);
    KEEP(alarmSoundIndex);
    KEEP(lastMorse);
    KEEP(MenuLevels);
    KEEP(bldrOverwritten);
    KEEP(resetSource);
    KEEP(vandrelText1);
    KEEP(vandrelText2);
    KEEP(vandrelText3);
    KEEP(vandrelText4);
    KEEP(vandrelText900a);
    KEEP(vandrelText900b);
    KEEP(receiverDifferent);
    KEEP(timerButtonState);
    KEEP(TeacherActive);
    KEEP(morseAlarm);
    KEEP(varioAlarm);
    KEEP(varioAlarmTimeout);
    KEEP(vkmSimulationCount);
}

void keepGuiState()
{
    KEEP(FormComponent::ticksFromLastRollup);
    KEEP(FormComponent::framesDrawn);
    KEEP(FormDevices::randomSource);
    KEEP(Display::s_backlightValue);
    KEEP(Display::s_backLightFadeOffDelay);
    KEEP(DisplayAdapter::useFixedBg);
    KEEP(Current_Color);
    KEEP(CurrentProfile);
    KEEP(Font::s_scale);
}

void keepRuntimeState()
{
    KEEP(hostPositions);
    KEEP(hostControlTypes);
    KEEP(VDButtons);
    KEEP(fileOpenRequest);
    KEEP(hostQuitRequest);
    KEEP(hostQuitSaveResult);
    KEEP(BTEA_FileDate);
    KEEP(BTEA_FileVersion);
    KEEP(ropened);
    KEEP(wopened);
    KEEP_BYTES(LocaleBuffer);
    KEEP(mcuIdRecords);
    KEEP(Lua::formPtr);
    KEEP(FormLuaApp::newest);
    KEEP(Lua::formDisabled);
    KEEP(Lua::lastZTStream);
    KEEP(Lua::lastZTStreamLength);
    KEEP(FormTextboxZh::lastActiveCharIndex);
}

// The large-buffer heap, and what points into it from outside: FreeType's handles, the font
// file records and the pictures. They go back together.
void keepHeap()
{
    KEEP_BYTES(sdram_heap);
    KEEP(Font::s_ftlibrary);
    KEEP(Font::s_ftiniterror);
    KEEP(Font::s_cachemanager);
    KEEP(Font::s_ccache);
    KEEP(Font::s_icache);
    KEEP(FontFile::m_fontFiles);
    KEEP(FontFile::m_loadError);
    KEEP(FontFile::m_fontsLoaded);
    KEEP_BYTES(BgImage);
    KEEP_BYTES(ModelImages);
}

// The one manager: its members are plain values (its key-repeat state among them), kept as bytes.
void keepFormManager()
{
    keepBytes("FormManager::instance::manager", *FormManager::instance());
}

bool isCaptured = false;
bool readsFiles = false;   // rwFile was open at capture
bool reloadAsked = false;  // Lua's reload request at capture

void closeForms()
{
    while (formVec.count) {
        Form* f = formVec.data[formVec.count - 1];
        formVec.removeLast();
        delete f;
    }
    FormManager::instance()->setHeader(nullptr);
}

void closeFiles()
{
    if (rwFile && !readsFiles) {
        std::fclose(rwFile);
        rwFile = nullptr;
    }
    zt_log_finish();
    closeFile(&telemFile);
}

// The layers of the driver in use back to the black of a new one.
void clearLcd()
{
    if (DRIVER_INSTANCE) {
        LCD_Clear(0);
        LCD_SwitchLayer();
    }
}

void resetByCall()
{
    setFirmwareClock(nullptr);
    Config::setTimestampSource(nullptr);
    setFileLogSink(nullptr);
    setEntryRemover(nullptr);
    setModelListSource(nullptr);
    fwRefuseAllocation(0);
    html_failAfter(-1);
    ESP32_Reset();
    if (Lua::isReloadRequest() != reloadAsked) {
        if (reloadAsked)
            Lua::setReloadRequest();
        else
            Lua::clearReloadRequest();
    }
    StandInLog::clear();
    SoundRecord::clear();
    cancelHostTask(nullptr);
}

}  // namespace

void capture()
{
    if (isCaptured)
        return;
    // The firmware as the host starts it: the heap made a pool, FreeType started, the manager
    // built.
    if (get_used_size(sdram_heap) == 0)
        init_memory_pool(SDRAM_HEAP_SIZE, sdram_heap);
    const Font first(FONT_STD);
    (void)first;
    FormManager::instance();

    rebuild("THEME", THEME);
    rebuild("config", config);
    rebuild("locale", locale);
    rebuild("globalVoice", globalVoice);
    rebuild("service", service);
    // The services the firmware's top layer registers: the periodic checks' counters and the
    // last cycle's outputs.
    rebuild("firmwareServices", firmwareServices);
    keepRunTimeGlobals();
    keepRadioState();
    keepModelState();
    keepGuiState();
    keepRuntimeState();
    keepFormManager();
    keepHeap();
    readsFiles = rwFile != nullptr;
    reloadAsked = Lua::isReloadRequest();
    StandInLog::clear();
    isCaptured = true;
}

void restore()
{
    if (!isCaptured)
        return;
    closeForms();
    closeFiles();
    clearLcd();
    // Rebuilt objects first: their constructors write some of the values restored after them,
    // and their destructors may still give blocks back to the heap restored last.
    for (auto& slot : kept)
        slot->restore();
    resetByCall();
}

void printCoverage()
{
    for (const auto& slot : kept)
        std::printf("state %s\n", slot->name());
    for (const char* name : RESET_BY_CALL)
        std::printf("state %s\n", name);
    for (const char* name : NOT_STATE)
        std::printf("not-state %s\n", name);
}

}  // namespace firmwarestate
