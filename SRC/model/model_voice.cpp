// Voice output of values: once per cycle the model picks at most one value to speak (besides a
// timer whose switch turned on) and has the voice composer turn it into sound files. Values are
// spoken when the timer switch turns on, one after another when the trigger switch turns on
// ("Trig" marks), every few seconds ("Rep" marks), and when a voice item's switch turns on.
//
// The announcement items of a sequence, in order: the receiver voltage, A1, A2, then the sensor
// list. The desktop has no sound output, so each composed list is noted in the sound record and
// released.

#include "audio/voice.h"
#include "model/config.h"
#include "model/model.h"
#include "model/model_record.h"
#include "model/model_timer.h"
#include "runtime/radiolink.h"
#include "runtime/stringcpp.h"
#include "runtime/telemetry_units.h"
#include "runtime/utils.h"

namespace {

constexpr unsigned MAX_VOICE_ITEMS = 10;
constexpr int BUILTIN_ITEMS = 3;
constexpr int ITEM_RX_VOLTAGE = 0;
constexpr int ITEM_A1 = 1;
constexpr int ITEM_A2 = 2;
constexpr uint8_t SENSOR_TRIG = 0x08;
constexpr uint8_t SENSOR_REP = 0x10;
constexpr uint8_t BUILTIN_REP_MARKS = 0x02 | 0x20 | 0x80;
constexpr uint8_t AGE_NONE = 255;
constexpr uint8_t TYPE_PLAIN = 1;
constexpr uint8_t TYPE_TIME_OF_DAY = 5;
constexpr uint32_t CODE_A1 = 2;
constexpr uint32_t CODE_A2 = 3;
constexpr uint32_t CODE_RX_VOLTAGE = 4;
constexpr uint32_t CODE_RX_QUALITY = 12;
constexpr uint8_t VOICE_KIND_TIMER = 1;
constexpr uint8_t VOICE_KIND_SENSOR = 2;

Telemetry builtinValue(int value, uint8_t decimals, const char* label, const char* unit)
{
    Telemetry t(0, 0);
    t.dataType = TYPE_PLAIN;
    t.value = value;
    t.decimals = decimals;
    copyString(t.label, label, sizeof t.label - 1);
    copyString(t.unit, unit, sizeof t.unit - 1);
    return t;
}

// The level of the signal the receiver reports receiving (A2), 0..9.
uint8_t receiverSignal()
{
    const int8_t raw = rxRecvIntensity.load(std::memory_order_relaxed);
    return getSignalFromRaw(static_cast<uint8_t>(raw < 0 ? 0 : raw));
}

void speak(Telemetry& value)
{
    Vector<Filestr> files(0, false);
    if (globalVoice.processVoiceOutput(&value, files) == 0)
        recordVoiceList(files);
}

// A time as hours, minutes and seconds; the first value spoken carries the label.
void speakTime(const RTC_t& time, const char* label)
{
    const bool withSeconds = time.hour == 0 && time.minute == 0;
    const char* nextLabel = label;
    const struct {
        int value;
        uint8_t decimals;
        const char* unit;
        bool spoken;
    } parts[] = {
        {time.hour, 0, "h", time.hour != 0},
        {time.minute, 0, "min", time.minute != 0},
        {withSeconds ? time.second * 10 + time.reservedWord / 100 : time.second,
         withSeconds ? uint8_t(1) : uint8_t(0), "s", true},
    };
    for (const auto& part : parts) {
        if (!part.spoken)
            continue;
        Telemetry t = builtinValue(part.value, part.decimals, nextLabel, part.unit);
        speak(t);
        nextLabel = "";
    }
}

const char* labelOr(const char* label, const char* fallback)
{
    return label[0] ? label : fallback;
}

}  // namespace

// One announcement item of the sequence order.
struct Model::VoiceItem {
    int position = -1;  // 0..2 the built-in items, 3 + n sensor n
    int priority = 0;
    bool trig = false;
    bool rep = false;
    bool live = false;  // takes part (a sensor: has a fresh value)
};

// What one cycle speaks, composed once the model access is closed.
struct VoiceAnnouncement {
    enum Kind { NONE, VALUE, TIME } kind = NONE;
    Telemetry value;
    RTC_t time{};
    char label[45] = {};
};

// One cycle of the voice output: the voice items' switches as read before the model access, and
// the announcements chosen.
struct Model::VoiceCycle {
    uint16_t switchesOn = 0;  // bit i: voice item i's switch is on
    VoiceAnnouncement timer;
    VoiceAnnouncement item;
};

namespace {

void announceTime(VoiceAnnouncement& a, const Timer& timer, signed char lap, bool labelled)
{
    a.kind = VoiceAnnouncement::TIME;
    timer.getTime(&a.time, lap);
    copyString(a.label, labelled ? labelOr(timer.label.text, "T") : "", sizeof a.label - 1);
}

void announceValue(VoiceAnnouncement& a, const Telemetry& t)
{
    if (t.dataType == TYPE_TIME_OF_DAY && t.decimals == 0) {
        // Sent as bytes, not as a count: seconds low, minutes next, hours in the third's low bits.
        a.kind = VoiceAnnouncement::TIME;
        a.time.hour = static_cast<uint8_t>((t.value >> 16) & 0x1F);
        a.time.minute = static_cast<uint8_t>((t.value >> 8) & 0xFF);
        a.time.second = static_cast<uint8_t>(t.value & 0xFF);
        a.time.reservedWord = 0;
        copyString(a.label, labelOr(t.label, "T"), sizeof a.label - 1);
        return;
    }
    a.kind = VoiceAnnouncement::VALUE;
    a.value = t;
}

void compose(VoiceAnnouncement& a)
{
    if (a.kind == VoiceAnnouncement::TIME)
        speakTime(a.time, a.label);
    else if (a.kind == VoiceAnnouncement::VALUE)
        speak(a.value);
}
}  // namespace

VoiceTelemetry* Model::getVoiceTelemetry(int index)
{
    return entryAt(telemVoice, index);
}

int Model::addVoiceTelemetry()
{
    return appendUpTo(telemVoice, MAX_VOICE_ITEMS, VoiceTelemetry());
}

void Model::deleteVoiceTelemetry(int index)
{
    if (index >= 0)
        removeAt(telemVoice, static_cast<unsigned>(index));
}

bool Model::voiceItemAt(int position, VoiceItem* item)
{
    item->position = position;
    const uint8_t marks = voice.builtinMarks;
    const uint8_t prios = voice.builtinPriorities;
    switch (position) {
    case ITEM_RX_VOLTAGE:
        *item = {position, marks >> 2 & 3, (marks & 0x01) != 0, (marks & 0x02) != 0, true};
        return true;
    case ITEM_A1:
        *item = {position, prios & 3, (marks & 0x10) != 0, (marks & 0x20) != 0, true};
        return true;
    case ITEM_A2:
        *item = {position, prios >> 2 & 3, (marks & 0x40) != 0, (marks & 0x80) != 0, true};
        return true;
    default:
        break;
    }
    const int n = position - BUILTIN_ITEMS;
    if (n < 0 || static_cast<unsigned>(n) >= telemDetect.count)
        return false;
    const Telemetry& t = telemDetect.data[n];
    *item = {position, t.priority, (t.flags & SENSOR_TRIG) != 0, (t.flags & SENSOR_REP) != 0,
             t.age != AGE_NONE};
    return true;
}

// The item to announce: the first of the highest marked priority (`start`), or the next one after
// the current item at its level, else the first of the highest level below it.
bool Model::nextVoiceItem(bool start, VoiceItem* found)
{
    int from = -1;
    int level = 4;
    if (!start) {
        int index = -1;
        if (voice.currentId != 0)
            getTelemetryByIdPtr(voice.currentId, voice.currentParam, &index);
        VoiceItem current;
        const int position
            = voice.currentId != 0 ? (index < 0 ? -1 : index + BUILTIN_ITEMS) : voice.currentParam - 1;
        if (position < 0 || !voiceItemAt(position, &current))
            return false;
        from = position;
        level = current.priority;
    }
    const int count = BUILTIN_ITEMS + telemDetect.count;
    const bool periodic = voice.periodicMode != 0;
    VoiceItem item;
    for (int p = from + 1; !start && p < count; p++) {
        if (voiceItemAt(p, &item) && item.live && (periodic ? item.rep : item.trig)
            && item.priority == level) {
            *found = item;
            return true;
        }
    }
    int best = -1;
    for (int p = 0; p < count; p++) {
        if (voiceItemAt(p, &item) && item.live && (periodic ? item.rep : item.trig) && item.priority < level
            && item.priority > best) {
            best = item.priority;
            *found = item;
        }
    }
    return best >= 0;
}

void Model::announceVoiceItem(const VoiceItem& item, VoiceCycle& cycle)
{
    if (item.position < BUILTIN_ITEMS) {
        voice.currentId = 0;
        voice.currentParam = static_cast<uint8_t>(item.position + 1);
    } else {
        const Telemetry& t = telemDetect.data[item.position - BUILTIN_ITEMS];
        voice.currentId = t.id;
        voice.currentParam = t.param;
    }
    if (voice.timeout == 0)
        voice.repeatCounter = 0;
    switch (item.position) {
    case ITEM_RX_VOLTAGE:
        announceValue(cycle.item, builtinValue(getRxVoltage(), 2, "U Rx", "V"));
        break;
    case ITEM_A1:
        announceValue(cycle.item, builtinValue(config.getRecvIntenzityNormalized(), 0, "A1", ""));
        break;
    case ITEM_A2:
        announceValue(cycle.item, builtinValue(receiverSignal(), 0, "A2", ""));
        break;
    default:
        announceValue(cycle.item, telemDetect.data[item.position - BUILTIN_ITEMS]);
        break;
    }
}

// What a voice-item entry speaks, by its kind.
void Model::announceListItem(VoiceTelemetry& entry, VoiceCycle& cycle)
{
    entry.flags |= VOICE_ITEM_ANNOUNCED;
    const uint8_t kind = entry.flags >> VOICE_ITEM_KIND_SHIFT & 7;
    if (kind == VOICE_KIND_TIMER) {
        if (Timer* timer = getTimerById(static_cast<short>(entry.deviceId)))
            announceTime(cycle.item, *timer, -1, true);
        return;
    }
    if (kind == VOICE_KIND_SENSOR && entry.deviceId != 0) {
        if (Telemetry* t = getTelemetryByIdPtr(entry.deviceId, entry.param, nullptr))
            announceValue(cycle.item, *t);
        return;
    }
    const uint32_t code = entry.deviceId != 0 ? entry.deviceId : entry.param;
    if (code == CODE_A1) {
        announceValue(cycle.item, builtinValue(config.getRecvIntenzityNormalized(), 0, "A1", ""));
    } else if (code == CODE_A2) {
        announceValue(cycle.item, builtinValue(receiverSignal(), 0, "A2", ""));
    } else if (code == CODE_RX_VOLTAGE) {
        announceValue(cycle.item,
                      builtinValue(rxVoltage1.load(std::memory_order_relaxed) / 10, 1, "U Rx", "V"));
    } else if (code == CODE_RX_QUALITY) {
        announceValue(cycle.item, builtinValue(txPercent1.load(std::memory_order_relaxed), 0, "Q", "%"));
    } else if (entry.deviceId == INNER_DEVICE_VKM && entry.param >= 1 && entry.param <= VKM_SLOTS) {
        Telemetry t = getInnerTelemetry(INNER_DEVICE_VKM, entry.param);
        String label(t.label);
        String unit(t.unit);
        String::toAscii(label, t.label, '?', sizeof t.label - 1);
        String::toAscii(unit, t.unit, '?', sizeof t.unit - 1);
        announceValue(cycle.item, t);
    }
}

void Model::voiceIdleStep(VoiceCycle& cycle)
{
    if (voice.timeout == 0)
        voice.repeatCounter = 0;
    voice.periodicMode = 0;
    voice.currentId = 0;
    voice.currentParam = 0;
    for (unsigned i = 0; i < telemVoice.count; i++) {
        VoiceTelemetry& entry = telemVoice.data[i];
        if (!(cycle.switchesOn >> i & 1)) {
            entry.flags &= static_cast<uint8_t>(~VOICE_ITEM_ANNOUNCED);
        } else if (!(entry.flags & VOICE_ITEM_ANNOUNCED)) {
            announceListItem(entry, cycle);
            return;
        }
    }
}

// The timer announcement of this cycle: the timer switch turned on and the timer (or its last
// completed lap) can be read.
bool Model::voiceTimerDue(bool switchOn, VoiceCycle& cycle)
{
    const bool edge = switchOn && !voice.timerSwitchBefore;
    voice.timerSwitchBefore = switchOn;
    Timer* timer = edge && voice.timerId != 0 ? getTimerById(voice.timerId) : nullptr;
    if (!timer)
        return false;
    if (timer->getType() == TIMER_LAPS && voice.timerPrev) {
        if (timer->lapCount < 1)
            return false;
        // A lap is spoken without a label: it follows the running time's announcement.
        announceTime(cycle.timer, *timer, static_cast<signed char>(timer->lapCount - 1), false);
        return true;
    }
    announceTime(cycle.timer, *timer, -1, true);
    return true;
}

bool Model::hasRepMarks() const
{
    if (voice.builtinMarks & BUILTIN_REP_MARKS)
        return true;
    for (unsigned i = 0; i < telemDetect.count; i++) {
        if (telemDetect.data[i].flags & SENSOR_REP)
            return true;
    }
    return false;
}

void Model::startVoiceSequence(bool periodicStart, VoiceCycle& cycle)
{
    if (periodicStart)
        voice.repeatCounter = 0;
    VoiceItem item;
    if (nextVoiceItem(true, &item))
        announceVoiceItem(item, cycle);
    else
        voiceIdleStep(cycle);
}

void Model::continueVoiceSequence(VoiceCycle& cycle)
{
    VoiceItem item;
    if ((voice.currentId != 0 || voice.currentParam != 0) && nextVoiceItem(false, &item))
        announceVoiceItem(item, cycle);
    else
        voiceIdleStep(cycle);
}

void Model::updateVoiceOutput(short elapsedMs)
{
    if (!globalVoice.loaded)
        return;
    // Switches take the model access themselves: read them before it opens.
    const bool repeatAssigned = voice.repeatSwitch.isAssigned();
    const bool repeatOn = voice.repeatSwitch.isOn();
    const bool timerOn = voice.timerSwitch.isOn();
    const bool trigOn = voice.trigSwitch.isOn();
    VoiceCycle cycle;
    for (unsigned i = 0; i < telemVoice.count; i++)
        cycle.switchesOn |= static_cast<uint16_t>(telemVoice.data[i].sw.isOn() ? 1u << i : 0u);
    if (!voice.periodicMode && (!repeatAssigned || repeatOn))
        voice.repeatCounter += elapsedMs;

    startEditing();
    const bool timerDue = voiceTimerDue(timerOn, cycle);
    if (!hasRepMarks())
        voice.repeatCounter = 0;
    bool periodicDue;
    if (repeatOn && !voice.repeatSwitchBefore)
        periodicDue = !timerDue;
    else
        periodicDue = voice.timeout != 0 && voice.repeatCounter >= voice.timeout * 1000 && !timerDue;
    voice.repeatSwitchBefore = repeatOn;
    if (periodicDue)
        voice.periodicMode = 1;
    const bool trigger = trigOn && !voice.trigSwitchBefore;
    voice.trigSwitchBefore = trigOn;
    const bool running = voice.currentId != 0 || voice.currentParam != 0;

    if (trigger && !running) {
        voice.startPending = timerDue;
        if (timerDue)
            voiceIdleStep(cycle);
        else
            startVoiceSequence(voice.periodicMode != 0, cycle);
    } else if (voice.startPending || periodicDue) {
        voice.startPending = timerDue;
        if (running || timerDue)
            continueVoiceSequence(cycle);
        else
            startVoiceSequence(voice.periodicMode != 0, cycle);
    } else {
        continueVoiceSequence(cycle);
    }
    finishEditing(false);

    compose(cycle.timer);
    compose(cycle.item);
}
