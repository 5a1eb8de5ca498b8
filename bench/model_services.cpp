// The model's per-tick sound services on full lists: 80 sensors, 40 alarms (every one met but
// held back, so each tick visits them all), 40 event sounds on switches, six control sounds and
// ten voice items, with voice data loaded and a periodic sequence over the "Rep" sensors. The
// second case adds the log writer with a log open in a temporary folder, every sensor logged.

#include "audio/voice.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "model/model.h"
#include "model/model_timer.h"
#include "runtime/localecpp.h"
#include "runtime/standinlog.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr uint32_t FIRST_DEVICE = 0x0000A821;

SwitchItem switchAt(int index)
{
    SwitchItem s(true, false);
    s.setSwitchFunc(static_cast<int8_t>(index), static_cast<int16_t>(index + 1), 4000);
    return s;
}

void fillModel(Model& m)
{
    m.init(true);
    m.runState = 4;
    for (int i = 0; i < 80; i++) {
        Telemetry t(FIRST_DEVICE + i / 16, static_cast<uint8_t>(i % 16 + 1));
        t.flags |= 0x02 | 0x10;  // a value, "Rep"
        t.priority = i % 3;
        t.value = 340;
        t.decimals = 2;
        t.age = 0;
        std::snprintf(t.label, sizeof t.label, "Value %d", i);
        m.telemDetect.append(t);
    }
    m.telemDetect.sort();
    while (m.alarms.count < 40) {
        AlarmSound a;
        a.sensorId = FIRST_DEVICE + m.alarms.count % 5;
        a.sensorParam = static_cast<uint8_t>(m.alarms.count % 15 + 1);
        a.state |= ALARM_ACTIVE;
        a.settings = 2;  // "Repeat" 0, alarm at or below 3.50 V: met, raised already
        a.threshold = 350;
        a.decimals = 2;
        m.addAlarmSound(a);
    }
    while (m.eventSounds.count < 40) {
        m.addEventSound();
        EventSound& e = m.eventSounds.data[m.eventSounds.count - 1];
        e.sw = switchAt(m.eventSounds.count % 6);
        e.delay = 5;
        e.repeat = 1;
    }
    for (int i = 0; i < 6; i++) {
        m.ctrlSound[i].control = switchAt(i);
        m.ctrlSound[i].kind = i % 3 + 1;
    }
    while (m.telemVoice.count < 10) {
        m.addVoiceTelemetry();
        m.telemVoice.data[m.telemVoice.count - 1].sw = switchAt(m.telemVoice.count % 6);
    }
    m.voice.timeout = 1;
}

void soundServices(Model& m)
{
    m.updateEventSounds(20);
    alarmSoundTimeout = 0;  // every tick evaluates
    m.updateAlarmSounds(20);
    m.updateVoiceOutput(20);
    m.updateAudioPlayer(20);
}

void BM_ModelSoundServices(benchmark::State& state)
{
    Model& m = config.model;
    fillModel(m);
    config.soundProfile = 2;
    config.loggingStatus = LOGGING_RECEIVE;
    globalVoice.loaded = 1;
    for (auto _ : state) {
        soundServices(m);
        StandInLog::clear();
    }
    globalVoice.loaded = 0;
    m.init(true);
}
BENCHMARK(BM_ModelSoundServices);

// A temporary folder made the current directory while the case runs; removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() : previous(std::filesystem::current_path())
    {
        char name[] = "/tmp/orva-bench-XXXXXX";
        if (mkdtemp(name)) {
            path = name;
            std::filesystem::current_path(path);
        }
    }
    ~ScratchFolder()
    {
        std::filesystem::current_path(previous);
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    bool ok() const { return !path.empty(); }

private:
    std::filesystem::path previous;
    std::string path;
};

void BM_ModelServicesWithLogOpen(benchmark::State& state)
{
    ScratchFolder folder;
    Model& m = config.model;
    fillModel(m);
    for (unsigned i = 0; i < m.telemDetect.count; i++)
        m.telemDetect.data[i].flags |= 0x01;  // logged: a header row each
    config.soundProfile = 2;
    config.loggingStatus = LOGGING_ON;
    config.setOnline(true);
    Lua::init();
    timerButtonState = 1;  // the timers run: the log's trigger
    globalVoice.loaded = 1;
    m.checkSaveTelemetry(20);  // opens the log and writes its header
    if (!folder.ok() || !telemOpened)
        state.SkipWithError("no log opened");
    for (auto _ : state) {
        soundServices(m);
        m.checkSaveTelemetry(20);
        StandInLog::clear();
    }
    m.stopTelemetry();
    timerButtonState = 0;
    Lua::close();
    config.setOnline(false);
    globalVoice.loaded = 0;
    m.init(true);
}
BENCHMARK(BM_ModelServicesWithLogOpen);

}  // namespace
