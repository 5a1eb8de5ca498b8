// The telemetry log writer: ages the telemetry values once per cycle and records a log file
// ./Log/YYYYMMDD/HH-MM-SS.log while logging is active. This writer writes the header rows; the
// value rows come from the Lua applications.
//
// A log is never overwritten: each file is created exclusively (a name that exists waits for the
// next second), every batch of rows is one checked write, and after a failed write the file is
// closed with the whole rows it holds and no new log opens until the trigger drops and rises again.

#include "audio/voice.h"
#include "lua/luaengine.h"
#include "model/config.h"
#include "model/model.h"
#include "model/model_timer.h"
#include "platform/firmware_clock.h"
#include "runtime/globals.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/statusline.h"
#include "runtime/system.h"
#include "runtime/utils.h"
#include "telemetry/devicestruct.h"

#include <cstring>

namespace {

constexpr int LOG_MESSAGE_SECONDS = 3;
constexpr uint16_t LUA_ROW_PERIOD = 200;
constexpr uint16_t RX_ROW_PERIOD = 500;
constexpr uint8_t FLAG_LOGGED = 0x01;
constexpr uint8_t FLAG_TRANSLATED = 0x40;
constexpr uint8_t FLAG_USER_LABEL = 0x80;

uint8_t agedBy(uint8_t age, int steps)
{
    const int a = age + steps;
    return static_cast<uint8_t>(a > 255 ? 255 : a);
}

// A fixed slot of n bytes that need not be terminated, as a field in the terminal character set.
template<size_t N> void appendAsciiField(String& s, const char (&slot)[N])
{
    char text[N + 1] = {};
    std::memcpy(text, slot, N);
    String src(text);
    appendLogAsciiField(s, src);
}

void showFileCorrupted()
{
    StatusLine::setStatusMessage(Locale::get(MSG_FILE_CORRUPTED) /* "File corrupted" */, LOG_MESSAGE_SECONDS);
}

// The last buffered bytes go out on closing: a failed close is a failed write.
void closeLog()
{
    if (closeFile(&telemFile) != 0)
        showFileCorrupted();
    telemOpened = 0;
}

// Rows reach the disk whole: each batch goes out at once, and one that the disk took only in part
// is cut back to the rows before it (`start`), as a torn row would read as a wrong sample.
int commitRows(uint32_t start, int written)
{
    if (written == 0 && flushFile(&telemFile) == 0)
        return 0;
    cutFile(start, &telemFile);
    return 2;
}

// The row in telemetryBuffer, ended by a line feed, as one checked write: a full disk shows at
// this row, and the file keeps every row before it.
int writeRow()
{
    const uint32_t start = fTell(&telemFile);
    telemetryBuffer.append('\n');
    const int r = writeFile(telemetryBuffer.text, telemetryBuffer.length, &telemFile);
    telemetryBuffer.clear();
    return commitRows(start, r);
}

void failWrite()
{
    closeLog();
    telemWriteFailed = 1;
    showFileCorrupted();
}

void appendTxRow(String& s)
{
    // Low half first, as every other row and the log reader have it.
    appendLogRowHeader(s, 0, TRANSMITTER_ID);
}

int writeControlRows(Model& model)
{
    for (int j = 0; j < 4; j++) {
        const SwitchItem item = model.saveCtrl[j];
        if (!item.isAssigned())
            continue;
        appendTxRow(telemetryBuffer);
        telemetryBuffer.int2string(j + 1, 0, 0, '.', false);
        telemetryBuffer.append(';');
        appendLogAsciiField(telemetryBuffer, *Locale::get(MSG_CONTROL) /* "Control" */);
        telemetryBuffer.append(' ');
        appendLogField(telemetryBuffer, item.getLabel(), 44);
        telemetryBuffer.append("; ");
        if (writeRow())
            return 2;
    }
    return 0;
}

struct ReceiverSet {
    const char* name;     // "Rx", "Rx1", "Rx2", "RxB"
    const char* voltage;  // row 1
    bool withQuality;     // row 4
};

const ReceiverSet RX{"Rx", "1;U Rx;V", true};
const ReceiverSet RX1{"Rx1", "1;U Rx1;V", true};
const ReceiverSet RX2{"Rx2", "1;U Rx2;V", true};
const ReceiverSet RXB{"RxB", "1;U Rx;V", false};

int writeReceiverRows(Model& model, uint32_t id, const ReceiverSet& set)
{
    if (id == 0)
        return 0;
    char deviceName[14] = {};
    if (Device* d = model.getDeviceStruct()->getDeviceById(id))
        std::memcpy(deviceName, d->name, sizeof d->name);
    const char* rows[4] = {nullptr, set.voltage, "2;A1; ", "3;A2; "};
    for (int row = 0; row < (set.withQuality ? 5 : 4); row++) {
        appendLogRowHeader(telemetryBuffer, 0, id);
        if (row == 0) {
            telemetryBuffer.append("0;");
            telemetryBuffer.append(set.name);
            telemetryBuffer.append(' ');
            appendLogField(telemetryBuffer, deviceName, sizeof deviceName);
            telemetryBuffer.append("; ");
        } else {
            telemetryBuffer.append(row == 4 ? "4;Q;%" : rows[row]);
        }
        if (writeRow())
            return 2;
    }
    return 0;
}

int writeAllReceiverRows(Model& model)
{
    if (!(model.modelFlags & MODEL_LOG_RX))
        return 0;
    const bool dual = model.modelFlags & MODEL_HF_DOUBLE;
    if (writeReceiverRows(model, model.receiverId1, dual ? RX1 : RX))
        return 2;
    if (dual && writeReceiverRows(model, model.receiverId2, RX2))
        return 2;
    if ((model.radioFlags & RADIO_RX900) && writeReceiverRows(model, model.rxId900, RXB))
        return 2;
    return 0;
}

int writeVKMRows(Model& model)
{
    for (int i = 0; i < VKM_SLOTS; i++) {
        Model::startEditing();
        const VKMParam slot = model.vkmData[i];
        model.finishEditing(false);
        if (slot.deviceId == 0 || slot.pin == 0)
            continue;
        appendLogRowHeader(telemetryBuffer, 0, slot.deviceId);
        telemetryBuffer.uint2string(200 + i, 0, 0, '.', false);
        telemetryBuffer.append(';');
        telemetryBuffer.uint2string(slot.pin, 0, 0, '.', false);
        telemetryBuffer.append(") ");
        appendAsciiField(telemetryBuffer, slot.label);
        telemetryBuffer.append(';');
        appendAsciiField(telemetryBuffer, slot.unit);
        if (writeRow())
            return 2;
    }
    return 0;
}

// One sensor record per model access; the row is written outside it.
int writeSensorRows(Model& model)
{
    for (int i = 0;; i++) {
        Model::startEditing();
        const bool present = i < model.telemDetect.count;
        Telemetry t;
        if (present)
            t = model.telemDetect.data[i];
        model.finishEditing(false);
        if (!present)
            return 0;
        if (!(t.flags & FLAG_LOGGED))
            continue;
        appendLogRowHeader(telemetryBuffer, 0, t.id);
        telemetryBuffer.uint2string(t.param, 0, 0, '.', false);
        telemetryBuffer.append(';');
        appendLogField(telemetryBuffer, t.label, sizeof t.label);
        telemetryBuffer.append(';');
        appendLogField(telemetryBuffer, t.unit, sizeof t.unit);
        if (writeRow())
            return 2;
    }
}

int writeHeader(Model& model)
{
    Model::startEditing();
    FixedString<61> name = model.name;
    model.finishEditing(false);
    telemetryBuffer.append("# ");
    appendLogField(telemetryBuffer, name.text, 61);
    if (writeRow())
        return 2;
    appendTxRow(telemetryBuffer);
    telemetryBuffer.append("0;Tx; ");
    if (writeRow() || writeControlRows(model))
        return 2;
    const uint32_t start = fTell(&telemFile);
    const int lua = Lua::runSaveLogfileHeader(telemetryBuffer, &telemFile);
    telemetryBuffer.clear();
    if (commitRows(start, lua))
        return 2;
    if (writeAllReceiverRows(model) || writeVKMRows(model) || writeSensorRows(model))
        return 2;
    return 0;
}

void appendTwoDigits(String& s, unsigned v)
{
    s.uint2string(v, 0, 2, '.', true);
}

// 0 open, 4 the name is taken (try again next second), else the open failed.
int openLog()
{
    RTC_t t{};
    config.getDateTime(&t);
    String path(40);
    path.append("Log/");
    path.uint2string(t.year, 0, 4, '.', true);
    appendTwoDigits(path, t.month);
    appendTwoDigits(path, t.day);
    if (createDirRecursive(path.text, false))
        return 5;
    path.append('/');
    appendTwoDigits(path, t.hour);
    path.append('-');
    appendTwoDigits(path, t.minute);
    path.append('-');
    appendTwoDigits(path, t.second);
    path.append(".log");
    const int r = openFileCreate(path.text, &telemFile);
    if (r == 0)
        telemOpened = 1;
    return r;
}

bool loggingActive(bool trigger)
{
    return config.loggingStatus == LOGGING_ON && !config.loggingSuppressed && !config.isLocked() && trigger
        && Lua::isActive() && config.isOnline();
}

// The per-cycle counters; the Lua applications write their value rows every 200 ms.
void writeCycle(short elapsedMs)
{
    if (txAlmTimeout >= LUA_ROW_PERIOD) {
        txAlmTimeout -= LUA_ROW_PERIOD;
        const uint32_t start = fTell(&telemFile);
        const int r = Lua::runSaveLogfile(telemetryBuffer, &telemFile, txGetTime());
        telemetryBuffer.clear();
        // Out at once: the analyzer may read the log while it grows, and finds whole rows only.
        if (commitRows(start, r > 3 ? 2 : 0)) {
            failWrite();
            return;
        }
    } else {
        txAlmTimeout += elapsedMs;
    }
    if (voltageTimeout >= RX_ROW_PERIOD)
        voltageTimeout -= RX_ROW_PERIOD;
    else
        voltageTimeout += elapsedMs;
}

}  // namespace

// Ages the values, translates labels and evaluates the trigger, all inside one model access.
bool Model::ageTelemetry(short elapsedMs)
{
    const int steps = (elapsedMs + 19) / 20;
    const bool translate = globalVoice.loaded != 0;
    startEditing();
    for (unsigned i = 0; i < telemDetect.count; i++) {
        Telemetry& t = telemDetect.data[i];
        if (t.param == 0)
            continue;
        t.age = agedBy(t.age, steps);
        if (translate && !(t.flags & (FLAG_TRANSLATED | FLAG_USER_LABEL))) {
            globalVoice.translateLabel(t.label);
            t.flags |= FLAG_TRANSLATED;
        }
    }
    for (VKMParam& slot : vkmData)
        slot.dataMarker = agedBy(slot.dataMarker, steps);
    // Ageing is no edit: the model stays unchanged.
    finishEditing(false);
    // The switch takes the model access itself.
    return (alarmFlags & ALARM_LOG_MODE) ? loggingSwitch.getValue() > 0 : timerButtonState == 1;
}

void Model::checkSaveTelemetry(short elapsedMs)
{
    checkVKMTelemetry(elapsedMs);
    const bool trigger = ageTelemetry(elapsedMs);
    if (!trigger)
        telemWriteFailed = 0;
    if (!loggingActive(trigger)) {
        if (telemOpened)
            closeLog();
        return;
    }
    if (!telemOpened && !telemWriteFailed) {
        const int r = openLog();
        if (r == 0 && writeHeader(*this)) {
            failWrite();
            return;
        }
        if (r != 0 && r != 4) {
            StatusLine::setStatusMessage(Locale::get(MSG_ERROR_OPENING_FILE) /* "Error opening file" */,
                                         LOG_MESSAGE_SECONDS);
            config.setLogStatus(LOGGING_RECEIVE);
            return;
        }
    }
    if (telemOpened)
        writeCycle(elapsedMs);
}

bool Model::isTelemetrySaving()
{
    return config.loggingStatus == LOGGING_ON && !config.loggingSuppressed && telemOpened
        && ((alarmFlags & ALARM_LOG_MODE) ? loggingSwitch.getValue() > 0 : timerButtonState == 1);
}

void Model::stopTelemetry()
{
    timerButtonState = 0;
    if (telemOpened)
        closeLog();
}
