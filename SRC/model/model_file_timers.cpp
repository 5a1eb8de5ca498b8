// The model-file records of the model's time-based items and derived
// inputs, both ways: "Seq", "Timer", "Log-Sw" and "Command", with the
// members that hold them. Keys are written in the order below; the reader
// finds them by name.

#include "model/config.h"
#include "model/model_file_records.h"

using namespace ModelFile;

namespace {

// The loaders here return 0 for a record they take and also for one they skip on purpose; a
// nonzero code is kept for a record that lacks a needed part or that the model could not add.
constexpr int LOAD_REJECTED = 1;
constexpr int LOAD_REFUSED = 5;  // a record the model could not take
constexpr int SEQUENCER_COUNT = 10;
// 36000 tenths are 3600 s, one hour. The limit also fits uint16_t (65535), so the cast that stores
// a lap in loadTimer loses nothing.
constexpr int LAP_MAX = 36000;  // 0.1 s
// Nine integers and then a text, so COMMAND_ITEMS - 1 is both the number of integers and the index
// of the text.
constexpr int COMMAND_ITEMS = 10;

// "Points" / "PointsB": [time, value] pairs inserted into one of the
// sequencer's curves; a pair lacking a number is skipped, and the reading
// stops at the first element that is not an array.
void readPoints(JsonObject* o, const char* key, Sequencer& s,
                void (Sequencer::*insert)(unsigned short, signed char))
{
    // Without the key the loop does not run and nothing is inserted.
    JsonArray* points = Json::findArray(key, o);
    for (unsigned i = 0; points && i < points->count; i++) {
        JsonArray* pair = Json::findArray(static_cast<int>(i), points);
        if (!pair)
            return;
        const int* time = Json::findInt(0, pair);
        int value;
        // The limits of -125 and 125 keep the value within a signed char, so the cast below does
        // not change it.
        if (!time || !readElement(pair, 1, -125, 125, &value))
            continue;
        (s.*insert)(static_cast<unsigned short>(*time), static_cast<signed char>(value));
    }
}

// The inverse of readPoints: the curve's parallel times and values become [time, value] pairs. The
// second loop bound keeps the index inside the arrays even if count is larger.
void writePoints(Json& json, JsonLiteral key, const SequencerCurve& c)
{
    json.openObjectVar(key);
    json.openArray();
    for (unsigned i = 0; i < c.count && i < SEQ_MAX_POINTS; i++) {
        json.openArray();
        json.addInt(c.times[i]);
        json.addInt(c.values[i]);
        json.closeArray();
    }
    json.closeArray();
    json.closeObjectVar();
}

// Tests only that each key holds an integer, not its range. Callers rely on it to dereference a
// later findInt of the same key without a null test.
bool allPresent(JsonObject* o, const char* const* keys, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        if (!Json::findInt(keys[i], o))
            return false;
    }
    return true;
}

}  // namespace

// ---- "Seq" --------------------------------------------------------------------------------------

int Model::loadSequence(JsonObject* o)
{
    const int* id = Json::findInt("ID", o);
    if (!id)
        return LOAD_REFUSED;
    // IDs in the file count from 1: ID 1 is sequence[0] and ID 10 is sequence[9]. An ID outside
    // that range skips the record, while a missing one is reported.
    if (*id < 1 || *id > SEQUENCER_COUNT)
        return 0;
    Sequencer& s = sequence[*id - 1];
    readSwitch(o, "Switch", s.sw);
    readString(o, "Label", s.label);
    readClamped(o, "Override", 0, config.channelCount, s.override);
    readFlagBit(o, "Asymm", s.flags, SEQ_ASYMM);
    readFlagBit(o, "Cycle", s.flags, SEQ_CYCLE);
    readFlagBit(o, "Finish", s.flags, SEQ_FINISH);
    // The member pointer picks the curve that receives the points. Both curves and the flags must
    // be read before the rest position is worked out below, which depends on SEQ_ASYMM and on the
    // back curve's count.
    readPoints(o, "Points", s, &Sequencer::insertPoint);
    readPoints(o, "PointsB", s, &Sequencer::insertPointBack);
    // An asymmetric sequencer starts at rest at the end of its way back.
    if ((s.flags & SEQ_ASYMM) && s.back.count > 0) {
        s.flags &= ~(SEQ_FORWARD | SEQ_RUNNING);
        // The count is capped before 1 is taken off, so the index stays inside times; the test for
        // count > 0 keeps the subtraction from wrapping around.
        const unsigned last = (s.back.count < SEQ_MAX_POINTS ? s.back.count : SEQ_MAX_POINTS) - 1;
        // The running time is 100 times finer than a point's time: a last point at 25 gives 2500.
        // The cast comes first, so the product is formed in 32 bits.
        s.time = static_cast<int32_t>(s.back.times[last]) * 100;
    }
    return 0;
}

// The ID is passed in because it is the sequencer's place in the array plus one, the number
// loadSequence turns back into an index.
void Model::saveSequence(Json& json, const Sequencer& s, int id)
{
    beginSection(json, "Seq");
    writeInt(json, "ID", id);
    writeSwitch(json, "Switch", s.sw);
    writeString(json, "Label", s.label.text);
    writeInt(json, "Override", s.override);
    writeFlag(json, "Asymm", s.flags & SEQ_ASYMM);
    writeFlag(json, "Cycle", s.flags & SEQ_CYCLE);
    writeFlag(json, "Finish", s.flags & SEQ_FINISH);
    writePoints(json, "Points", s.forward);
    writePoints(json, "PointsB", s.back);
    json.closeObject();
}

void Model::saveSequences(Json& json) const
{
    json.openArray();
    // Each of the ten sequencers is written, even one without points.
    for (int i = 0; i < SEQUENCER_COUNT; i++)
        saveSequence(json, sequence[i], i + 1);
    json.closeArray();
}

// ---- "Timer" ------------------------------------------------------------------------------------

int Model::loadTimer(JsonObject* o)
{
    // A timer lacking one of these is dropped; the file still loads.
    static const char* const required[]
        = {"Init-Time", "Dest-Time", "Tim-Type", "Report-Type", "Reset-Type", "All-Modes"};
    const String* label = Json::findString("Label", o);
    // "Vib", "ID", the two switches, the running time and the laps are optional and so are not
    // tested here.
    if (!label || !allPresent(o, required, sizeof required / sizeof required[0]))
        return 0;

    int type = 0, report = 0, reset = 0, vibration = 0;
    readInt(o, "Tim-Type", 0, 2, &type);
    readInt(o, "Report-Type", 0, 4, &report);
    readInt(o, "Reset-Type", 0, 1, &reset);
    readInt(o, "Vib", 0, 2, &vibration);
    Timer t;
    SwitchItem start = t.startSwitch;
    SwitchItem resetSwitch = t.resetSwitch;
    readSwitch(o, "Switch", start);
    readSwitch(o, "Sw-Rst", resetSwitch);
    // The findInt results can be dereferenced because allPresent has found these keys. "All-Modes"
    // keeps its low byte as a signed number: 255 becomes -1.
    t.setValues(*label, *Json::findInt("Init-Time", o), *Json::findInt("Dest-Time", o),
                static_cast<TimerType>(type), static_cast<ReportType>(report), start,
                static_cast<ResetType>(reset), static_cast<VibrationReportType>(vibration),
                static_cast<signed char>(*Json::findInt("All-Modes", o) & 0xFF), resetSwitch);
    readRaw(o, "ID", t.id);

    // The running time and the laps survive a load only as "Time-Reset" allows.
    if (timeReset == 0 || (timeReset == 1 && reset == RESET_LONG)) {
        // With timeReset 0 each timer gets its time and laps back, with 1 only those whose reset
        // type is RESET_LONG, and with another value none.
        readRaw(o, "Time", t.time);
        // Without "Round-Val" the lap list stays unopened.
        if (JsonArray* laps = Json::findArray("Round-Val", o)) {
            int n = 0;
            // n is both the index and the count, so the laps stay contiguous: reading ends at the
            // first element that gives no number or when the array is full. [120, 45000] is stored
            // as 120 and 36000 with a lapCount of 2; an empty array gives 0, an opened list
            // without laps.
            for (int v; n < TIMER_MAX_LAPS && readElement(laps, n, 0, LAP_MAX, &v); n++)
                t.laps[n] = static_cast<uint16_t>(v);
            t.lapCount = static_cast<int8_t>(n);
        }
    }
    timers.append(t);  // an eleventh timer does not fit and is ignored
    return 0;
}

void Model::saveTimer(Json& json, const Timer& t)
{
    beginSection(json, "Timer");
    writeString(json, "Label", t.label.text);
    writeInt(json, "ID", t.id);
    writeInt(json, "Init-Time", t.initTime);
    writeInt(json, "Dest-Time", t.destTime);
    // One byte field holds two values: the timer type in the masked low bits and the report type
    // above them. The vibration and reset types share flags in the same way.
    writeInt(json, "Tim-Type", t.type & TIMER_TYPE_MASK);
    writeInt(json, "Report-Type", t.type >> TIMER_REPORT_SHIFT);
    writeInt(json, "Vib", (t.flags & TIMER_VIB_MASK) >> TIMER_VIB_SHIFT);
    writeSwitch(json, "Switch", t.startSwitch);
    writeSwitch(json, "Sw-Rst", t.resetSwitch);
    writeInt(json, "Reset-Type", t.flags & TIMER_RESET_MASK);
    writeInt(json, "All-Modes", t.modeBinding);
    writeInt(json, "Time", t.time);
    // loadTimer does not read this key; it counts the elements of "Round-Val" instead.
    writeInt(json, "Round-Len", t.lapCount);
    // A timer whose lap list was never opened (-1) has no "Round-Val": an
    // empty array would read back as an opened list.
    if (t.lapCount >= 0) {
        // Limits the length to the size of the laps array, so writeIntArray does not read beyond
        // it.
        const int n = t.lapCount < TIMER_MAX_LAPS ? t.lapCount : TIMER_MAX_LAPS;
        writeIntArray(json, "Round-Val", t.laps, static_cast<size_t>(n));
    }
    json.closeObject();
}

void Model::saveTimers(Json& json) const
{
    beginSection(json, "Timers");
    beginData(json);
    // loadTimer appends, so the order written here is the order of the list after a load.
    for (unsigned i = 0; i < timers.count; i++)
        saveTimer(json, timers.data[i]);
    endSection(json);
}

// ---- "Log-Sw" -----------------------------------------------------------------------------------

int Model::loadLogSwitch(JsonObject* o)
{
    const int* index = Json::findInt("Index", o);
    if (!index || *index < 0)
        return LOAD_REJECTED;
    // The record fills an existing switch and never adds one: with a count of 8, index 7 is the
    // last one used and index 8 is skipped without an error.
    if (*index >= logSwitches.count)
        return 0;
    LogicSwitch& l = logSwitches.data[*index];
    readFlagBit(o, "Enabled", l.flags, LOGIC_ENABLED);
    readString(o, "Label", l.label);
    readSwitch(o, "Switch1", l.input1);
    readSwitch(o, "Switch2", l.input2);
    // Both conditions share one byte, the first in the low four bits and the second in the high
    // four. Conditions 3 and 5 are kept as 0x53; the limit of 6 fits either half.
    readBitField(o, "Cond1", 0, 6, l.conditions, 0x0F, 0);
    readBitField(o, "Cond2", 0, 6, l.conditions, 0xF0, 4);
    readRaw(o, "Value1", l.value1);
    readRaw(o, "Value2", l.value2);
    readClamped(o, "Log-Type", 0, 8, l.logicType);
    // The two delay types are packed like the conditions, so 1 and 1 give 0x11.
    readBitField(o, "Up-Type", 0, 1, l.delayTypes, 0x0F, 0);
    readBitField(o, "Dn-Type", 0, 1, l.delayTypes, 0xF0, 4);
    // The delay times keep their low byte.
    readRaw(o, "Up-Time", l.upTime);
    readRaw(o, "Dn-Time", l.downTime);
    return 0;
}

void Model::saveLogSwitch(Json& json, const LogicSwitch& l, int index)
{
    beginSection(json, "Log-Sw");
    writeInt(json, "Index", index);
    writeFlag(json, "Enabled", l.flags & LOGIC_ENABLED);
    writeString(json, "Label", l.label.text);
    writeSwitch(json, "Switch1", l.input1);
    writeSwitch(json, "Switch2", l.input2);
    writeInt(json, "Cond1", l.conditions & 0x0F);
    // Undoes the packing of loadLogSwitch: 0x53 is written as "Cond1" 3 and "Cond2" 5.
    writeInt(json, "Cond2", l.conditions >> 4);
    writeInt(json, "Value1", l.value1);
    writeInt(json, "Value2", l.value2);
    writeInt(json, "Log-Type", l.logicType);
    writeInt(json, "Up-Type", l.delayTypes & 0x0F);
    writeInt(json, "Dn-Type", l.delayTypes >> 4);
    writeInt(json, "Up-Time", l.upTime);
    writeInt(json, "Dn-Time", l.downTime);
    json.closeObject();
}

void Model::saveLogSwitches(Json& json) const
{
    beginSection(json, "LogSwitch");
    beginData(json);
    // Disabled switches are written too. The position becomes "Index", by which loadLogSwitch
    // finds its target.
    for (unsigned i = 0; i < logSwitches.count; i++)
        saveLogSwitch(json, logSwitches.data[i], static_cast<int>(i));
    endSection(json);
}

// ---- "Command" ----------------------------------------------------------------------------------

int Model::loadCommand(JsonObject* o)
{
    // Commands past the list's 24 are ignored: the writer never makes them,
    // and the rest of a user's model still loads.
    if (commands.count >= commands.limit)
        return 0;
    static const char* const required[] = {"InputType", "Ch", "Const"};
    String* control = Json::findString("Control", o);
    JsonArray* cmd = Json::findArray("Cmd", o);
    // The required parts are checked before a command is built, and the command is added last, so
    // a rejected record leaves the list as it was.
    if (!control || !cmd || !allPresent(o, required, sizeof required / sizeof required[0]))
        return LOAD_REJECTED;
    // In order: device id, address, command id, size, the enable-switch, proportional and confirm
    // flags, interval and value. saveCommand must write the same order, since these are found by
    // position.
    int items[COMMAND_ITEMS - 1];
    for (int i = 0; i < COMMAND_ITEMS - 1; i++) {
        const int* v = Json::findInt(i, cmd);
        if (!v)
            return LOAD_REJECTED;
        items[i] = *v;
    }
    const String* text = Json::findString(COMMAND_ITEMS - 1, cmd);
    if (!text)
        return LOAD_REJECTED;

    DeviceControlCommand c;
    c.deviceId = static_cast<uint32_t>(items[0]);
    c.addr = static_cast<uint16_t>(items[1]);
    c.id = static_cast<uint8_t>(items[2]);
    int size = items[3];
    // Brings the size into 1 to 4 before it is narrowed to a byte: 0 becomes 1 and 9 becomes 4.
    checkLimits(&size, 1, 4);
    c.size = static_cast<uint8_t>(size);
    // Any nonzero number sets its flag; saveCommand writes it back as 1.
    c.flags = static_cast<uint8_t>((items[4] != 0 ? COMMAND_ENABLE_SWITCH : 0)
                                   | (items[5] != 0 ? COMMAND_PROPORTIONAL : 0)
                                   | (items[6] != 0 ? COMMAND_CONFIRM : 0));
    c.interval = static_cast<uint8_t>(items[7]);
    c.value = items[8];
    c.text = *text;  // a text longer than its 40 bytes is refused and stays empty

    const bool proportional = (c.flags & COMMAND_PROPORTIONAL) != 0;
    // The control is built for the command's kind, so c.flags must be complete by this point;
    // loadSwitch then fills it from the text.
    c.control = SwitchItem(proportional, false);
    Model::loadSwitch(control, c.control);
    // Done after loadSwitch, so a command that is not proportional ends up without these bits
    // whatever the "Control" text set.
    if (!proportional)
        c.control.flags &= ~(SWITCH_PROPORTIONAL | SWITCH_PROP_ALLOWED);
    readClamped(o, "InputType", 0, 10, c.inputType);
    readRaw(o, "Ch", c.channel);
    readClamped(o, "Const", -125, 125, c.constant);
    // The capacity was tested at the start, so a nonzero result here is a refusal by
    // addDeviceCommand itself, and it is passed on as an error.
    return addDeviceCommand(c) != 0 ? LOAD_REFUSED : 0;
}

void Model::saveCommand(Json& json, const DeviceControlCommand& c)
{
    beginSection(json, "Command");
    writeInt(json, "InputType", c.inputType);
    writeInt(json, "Ch", c.channel);
    writeInt(json, "Const", c.constant);
    writeSwitch(json, "Control", c.control);
    // The member opened here is closed by closeObjectVar below, after its array and before the
    // record's own object.
    openMember(json, "Cmd");
    json.openArray();
    json.addInt(static_cast<int>(c.deviceId));
    json.addInt(c.addr);
    json.addInt(c.id);
    json.addInt(c.size);
    // The three flags take places 4 to 6 as separate numbers, 0 or 1, and not as the packed byte.
    json.addInt((c.flags & COMMAND_ENABLE_SWITCH) ? 1 : 0);
    json.addInt((c.flags & COMMAND_PROPORTIONAL) ? 1 : 0);
    json.addInt((c.flags & COMMAND_CONFIRM) ? 1 : 0);
    json.addInt(c.interval);
    json.addInt(c.value);
    json.addString(c.text.text);
    json.closeArray();
    json.closeObjectVar();
    json.closeObject();
}

void Model::saveCommands(Json& json) const
{
    beginSection(json, "Commands");
    beginData(json);
    for (unsigned i = 0; i < commands.count; i++)
        saveCommand(json, commands.data[i]);
    endSection(json);
}
