#include "telemetry/telemetryparser.h"

#include "platform/firmware_clock.h"
#include "runtime/system.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t TYPE_NO_GRAPH_A = 5;
constexpr uint8_t TYPE_NO_GRAPH_B = 9;
constexpr int LABEL_BYTES = 44;
constexpr int UNIT_BYTES = 4;
constexpr int ID_DIGITS = 10;
constexpr int HALF_DIGITS = 5;
constexpr int MAX_DECIMALS = 10;
constexpr uint32_t BISECT_STOP = 4096;
constexpr int STEP_EVENTS = 10;

// Walks the ';'-separated fields of one row. Numbers are the leading digits of a field, summed
// in wrapping 32-bit arithmetic, so the unsigned form of a negative value reads back negative.
class FieldReader {
public:
    FieldReader(const char* text, int length, int position = 0) : text(text), length(length), pos(position) {}

    bool atEnd() const { return pos >= length; }
    int position() const { return pos; }

    // The bounds of the next field, the read position moved past its ';'.
    void next(int* begin, int* end)
    {
        *begin = pos;
        while (pos < length && text[pos] != ';')
            ++pos;
        *end = pos;
        if (pos < length)
            ++pos;
    }

    uint32_t number()
    {
        int b, e;
        next(&b, &e);
        return digits(b, e);
    }

    // A 10-character identifier is its low half (5 digits) and its high half (5 digits).
    uint32_t identifier()
    {
        int b, e;
        next(&b, &e);
        if (e - b != ID_DIGITS)
            return digits(b, e);
        const uint32_t low = digits(b, b + HALF_DIGITS);
        const uint32_t high = digits(b + HALF_DIGITS, e);
        return (high << 16) + low;
    }

    // The next field's first `max` bytes into `out` (terminated; out holds max + 1).
    void copy(char* out, int max)
    {
        int b, e;
        next(&b, &e);
        const int n = e - b < max ? e - b : max;
        std::memcpy(out, text + b, size_t(n));
        out[n] = 0;
    }

    void skip(int fields)
    {
        int b, e;
        for (int i = 0; i < fields; ++i)
            next(&b, &e);
    }

private:
    uint32_t digits(int b, int e) const
    {
        uint32_t v = 0;
        for (int i = b; i < e && text[i] >= '0' && text[i] <= '9'; ++i)
            v = v * 10u + uint32_t(text[i] - '0');
        return v;
    }

    const char* text;
    int length;
    int pos;
};

// Rows this far past the window's end cannot bring a sample of it any more.
bool wellPast(uint32_t t, uint32_t end)
{
    return uint64_t(t) > uint64_t(end) + TelemetryParser::PAST_END_MS;
}

bool isTransmitterId(uint32_t id)
{
    return id == 0 || id == TRANSMITTER_ID;
}

void emptyBuffer(Buffer128* buffer)
{
    buffer->position = 0;
    buffer->length = 0;
    buffer->eof = 0;
}

// The file position of the next byte the buffered reader hands out.
uint32_t readPosition(FILE** file, const Buffer128* buffer)
{
    const uint32_t ahead
        = uint32_t(buffer->length > buffer->position ? buffer->length - buffer->position : 0);
    const uint32_t at = fTell(file);
    return at > ahead ? at - ahead : 0;
}

// One line of at most `maxBytes` bytes through the read-ahead; a longer one reads as no further
// line (5), so that it is never read through.
int readRow(String* line, FILE** file, Buffer128* buffer, int maxBytes = TelemetryParser::LONGEST_LINE)
{
    const int r = readLineBuffered(line, file, buffer, true, maxBytes);
    if (r != 0 || maxBytes <= 0 || buffer->position <= 0
        || (buffer->eof && buffer->position >= buffer->length))
        return r;
    const uint8_t last = buffer->data[buffer->position - 1];
    return last == '\n' || last == '\r' ? 0 : 5;  // else it stopped inside the line
}

// Seeks to `offset` and drops the partial line there; false when the seek was refused or the
// file ends inside that line.
bool seekToNextLine(uint32_t offset, FILE** file, Buffer128* buffer, String* line)
{
    if (fSeek(offset, file) != 0)
        return false;
    emptyBuffer(buffer);
    return readRow(line, file, buffer) == 0 && !(buffer->eof && buffer->position >= buffer->length);
}

// A data row's time and identifier, or false for an empty, header or description row.
struct RowHead {
    uint32_t time;
    uint32_t id;
    int groups;  // position of the first group
    bool timeOnly;
};

bool readRowHead(const String& line, RowHead* head)
{
    if (line.length == 0 || line.text[0] == '#')
        return false;
    FieldReader f(line.text, line.length);
    head->time = f.number();
    if (head->time == 0)
        return false;
    head->timeOnly = f.atEnd();
    head->id = f.identifier();
    head->groups = f.position();
    return true;
}

// The min/max bucket of the decimation and the points it has emitted.
struct Bucketing {
    Coord* points;
    int capacity;
    int count = 0;
    uint32_t start;
    uint32_t end;
    uint32_t bucketStart;
    uint32_t width;
    bool open = false;
    Coord min{0, 0};
    Coord max{0, 0};
    uint32_t minSample = 0;
    uint32_t maxSample = 0;
    uint32_t samples = 0;

    bool full() const { return count >= capacity; }

    void emit(const Coord& c)
    {
        if (full())
            return;
        points[count++] = c;
        if (count == 1)
            end += c.time - start;  // the window keeps its length from the first point found
    }

    void flush()
    {
        if (!open)
            return;
        open = false;
        if (minSample == maxSample) {
            emit(min);
        } else if (minSample < maxSample) {
            emit(min);
            emit(max);
        } else {
            emit(max);
            emit(min);
        }
    }

    void begin(const Coord& c, uint32_t sample)
    {
        open = true;
        min = max = c;
        minSample = maxSample = sample;
        if (c.time > end)
            flush();
    }

    void add(const Coord& c, uint32_t sample)
    {
        if (c.value < min.value) {
            min = c;
            minSample = sample;
        }
        if (c.value > max.value) {
            max = c;
            maxSample = sample;
        }
        if (c.time > end)
            flush();
    }

    // One sample; true when it closed a bucket (a byte-span event of the sampling seek).
    bool take(const Coord& c)
    {
        // The window's first sample may lie buckets past its start (after a gap in the log): the
        // buckets start at the one holding it, or every later sample would stand alone and the
        // points run out early in the window.
        if (++samples == 1 && width > 0 && c.time >= bucketStart)
            bucketStart += (c.time - bucketStart) / width * width;
        if (uint64_t(c.time) >= uint64_t(bucketStart) + width) {
            flush();
            bucketStart += width;
            begin(c, samples);
            return true;
        }
        if (open)
            add(c, samples);
        else
            begin(c, samples);
        return false;
    }
};

// The byte spans between bucket ends measured over the first ten, and the seek step from them.
struct SamplingSeek {
    bool marked = false;
    uint32_t last = 0;
    uint32_t sum = 0;
    int events = 0;
    uint32_t step = 0;

    void bucketEnded(uint32_t position)
    {
        if (events >= STEP_EVENTS)
            return;
        if (!marked) {
            marked = true;
            last = position;
            return;
        }
        sum += position - last;
        last = position;
        if (++events == STEP_EVENTS)
            step = 2 * sum / (STEP_EVENTS * 3);
    }
};

}  // namespace

TelemetryParser::~TelemetryParser()
{
    close();
}

void TelemetryParser::close()
{
    if (fileOpen)
        closeFile(&logFile);
    logFile = nullptr;
    fileOpen = false;
}

int TelemetryParser::openLog(const char* path)
{
    close();
    const int r = openFileRead(path, &logFile);
    if (r != 0) {
        logFile = nullptr;
        return r;
    }
    fileOpen = true;
    return 0;
}

int TelemetryParser::rewindLog(const char* path)
{
    if (fileOpen && fSeek(0, &logFile) == 0)
        return 0;
    return openLog(path);
}

int TelemetryParser::getSensors(const char* path, Vector<Telemetry>* sensors)
{
    modelName.clear();
    const int r = openLog(path ? path : "");
    if (r != 0)
        return r;
    String line(LINE_BYTES);
    bool described = false;
    bool atEnd = false;
    while (!atEnd && fTell(&logFile) < HEADER_LIMIT) {
        // The limit holds inside a line too: a file without line ends is never read through.
        readLine(&line, &logFile, &atEnd, true, int(HEADER_LIMIT - fTell(&logFile)) + LINE_BYTES);
        if (line.length == 0)
            continue;
        if (line.text[0] == '#') {
            if (!described) {
                const char* name = line.text + 1;
                while (*name == ' ')
                    ++name;
                modelName.clear();
                modelName.assign(name);  // refused (kept empty) at 70 bytes or more
            }
            continue;
        }
        described = true;
        if (parseLine(&line, sensors) != 0)
            break;
    }
    if (sensors && !(sensors->flags & VECTOR_SORTED))
        sensors->sort();
    return 0;
}

int TelemetryParser::parseLine(String* line, Vector<Telemetry>* sensors)
{
    if (!line || !sensors)
        return -1;
    FieldReader f(line->text, line->length);
    if (f.number() != 0)
        return 1;
    const uint32_t id = f.identifier();
    const uint32_t param = f.number();
    if (param > 255)
        return 0;  // no sensor has such a number
    for (unsigned i = 0; i < sensors->count; ++i)
        if (sensors->data[i].id == id && sensors->data[i].param == param)
            return 0;  // the first description stands
    Telemetry sensor(id, uint8_t(param));
    f.copy(sensor.label, LABEL_BYTES);
    if (param != 0)
        f.copy(sensor.unit, UNIT_BYTES);
    if (sensors->append(sensor) == 0)
        sensors->flags &= uint8_t(~VECTOR_SORTED);
    return 0;
}

int TelemetryParser::checkTxTelemetry(String* line, int position, uint32_t time, uint32_t window,
                                      Vector<AlarmCoord>& alarms, bool* isAlarm)
{
    bool dummy = false;
    bool& alarm = isAlarm ? *isAlarm : dummy;
    alarm = false;
    if (alarms.limit != 0 && alarms.count >= alarms.limit)
        return 0;
    if (!line || position < 0 || position >= line->length)
        return 6;
    FieldReader f(line->text, line->length, position);
    const uint32_t param = f.number();
    if (alarms.count > 0) {
        const int64_t d = int64_t(time) - int64_t(alarms.data[alarms.count - 1].time);
        if ((d < 0 ? -d : d) < int64_t(window / 30))
            return 0;  // too close to the previous one to tell apart on the graph
    }
    if (param != PARAM_ALARM) {
        f.skip(2);
        if (f.atEnd())
            return 6;
        f.skip(1);
        return 0;
    }
    if (f.number() != TYPE_ALARM)
        return 0;
    alarm = true;
    f.skip(1);
    if (f.atEnd())
        return 6;
    int b, e;
    f.next(&b, &e);
    AlarmCoord entry;
    entry.time = time;
    entry.text = String(ALARM_TEXT_BYTES);
    if (e - b < ALARM_TEXT_BYTES) {
        char text[ALARM_TEXT_BYTES];
        std::memcpy(text, line->text + b, size_t(e - b));
        text[e - b] = 0;
        entry.text.assign(text);
    }
    alarms.append(entry);
    return 0;
}

int TelemetryParser::findOrigin(uint32_t start, uint32_t origin, FILE** file, Buffer128* buffer, String* line)
{
    const uint32_t pos = readPosition(file, buffer);
    const uint32_t size = fSize(file);
    uint32_t half = size > pos ? (size - pos) / 2 : 0;
    uint32_t advance = 0;
    bool searching = half > BISECT_STOP;
    while (searching) {
        if (!seekToNextLine(pos + advance + half, file, buffer, line))
            break;
        // The first row of a time after the partial line; the last one when the file ends first.
        uint32_t time = 0;
        bool found = false;
        RowHead head;
        while (readRow(line, file, buffer) == 0) {
            ++linesRead;
            if (readRowHead(*line, &head)) {
                time = head.time;
                found = true;
                break;
            }
            if (line->length > 0 && line->text[0] != '#') {
                time = 0;  // a description row in the middle reads as time 0
                found = true;
                break;
            }
        }
        if (!found)
            break;
        // The log's times are the clock's low 32 bits, so a long log may pass its wrap: a row after
        // the origin is told as the clock tells it. Time 0 (a description row) reads as 0.
        const uint32_t offset = time != 0 && !txTimeReached(origin, time) ? time - origin : 0;
        if (offset < start)
            advance += half;
        half /= 2;
        searching = half > BISECT_STOP;
    }
    // From the chosen place, only whole lines: the partial line there is dropped, so no torn row
    // is ever read as a row of its own.
    if (advance == 0) {
        fSeek(pos, file);
        emptyBuffer(buffer);
    } else if (!seekToNextLine(pos + advance, file, buffer, line)) {
        return 5;
    }
    return readRow(line, file, buffer);
}

int TelemetryParser::getCoordinates(const char* path, Coord* points, int* count, uint32_t start, uint32_t end,
                                    Telemetry* sensor, Buffer128* buffer, Vector<AlarmCoord>& alarms)
{
    const int capacity = count ? *count : 0;
    if (count)
        *count = 0;
    alarms.clear();
    largestStep = 0;
    linesRead = 0;
    if (!sensor || !buffer || !points || !count || capacity < 2)
        return 7;
    const int opened = rewindLog(path ? path : "");
    if (opened != 0)
        return opened;
    emptyBuffer(buffer);
    if (end < start)
        end = start;

    Bucketing b;
    b.points = points;
    b.capacity = capacity;
    b.start = start;
    b.end = end;
    b.bucketStart = start;
    b.width = uint32_t(2ull * (end - start) / uint32_t(capacity));
    SamplingSeek seek;
    const bool sensorIsTx = isTransmitterId(sensor->id);
    bool originSet = false;
    bool seekOrigin = false;
    uint32_t origin = 0;
    int result = 0;
    String line(LINE_BYTES);

    for (;;) {
        // Before the first sample the search limit holds inside a line too: a file without line
        // ends is never read through.
        const uint32_t at = readPosition(&logFile, buffer);
        int limit = LONGEST_LINE;
        if (!originSet)
            limit = at > ORIGIN_SEARCH ? 0 : std::min(limit, int(ORIGIN_SEARCH - at) + 1);
        const int r = seekOrigin ? findOrigin(start, origin, &logFile, buffer, &line)
                                 : readRow(&line, &logFile, buffer, limit);
        seekOrigin = false;
        if (r != 0)
            break;
        ++linesRead;
        if (!originSet && fTell(&logFile) > ORIGIN_SEARCH)
            break;
        RowHead head;
        if (!readRowHead(line, &head))
            continue;
        if (head.timeOnly) {
            result = 6;
            break;
        }
        uint32_t t = head.time - origin;
        const bool txRow = isTransmitterId(head.id);
        if (!txRow && head.id != sensor->id) {
            if (originSet && wellPast(t, b.end))
                break;
            continue;
        }
        if (txRow) {
            if (!originSet && !sensorIsTx)
                continue;
            if (originSet) {
                bool isAlarm = false;
                if (t > start)
                    checkTxTelemetry(&line, head.groups, t, end - start, alarms, &isAlarm);
                if (!sensorIsTx || isAlarm) {
                    if (wellPast(t, b.end))
                        break;
                    continue;
                }
            }
        }
        // The sensor's group in this row.
        FieldReader f(line.text, line.length, head.groups);
        bool found = false;
        while (!f.atEnd()) {
            if (f.number() == sensor->param) {
                found = true;
                break;
            }
            f.skip(3);
        }
        if (!found)
            continue;
        if (!originSet) {
            originSet = true;
            seekOrigin = true;
            origin = head.time;
            t = 0;
        }
        if (t < start)
            continue;
        const uint32_t type = f.number();
        const uint32_t decimals = f.number();
        const int32_t raw = int32_t(f.number());
        if (type == TYPE_NO_GRAPH_A || type == TYPE_NO_GRAPH_B) {
            *count = b.count;  // such values are never graphed
            return 0;
        }
        float v = float(raw);
        for (uint32_t d = 0; d < decimals && d < MAX_DECIMALS; ++d)
            v /= 10.0f;
        sensor->setValue(uint8_t(type), raw, uint8_t(decimals));
        if (b.take(Coord{v, t}))
            seek.bucketEnded(readPosition(&logFile, buffer));
        if (b.full() || t > b.end)
            break;
        if (seek.step > MIN_STEP) {
            if (seek.step > largestStep)
                largestStep = seek.step;
            if (!seekToNextLine(readPosition(&logFile, buffer) + seek.step, &logFile, buffer, &line))
                break;
        }
    }
    b.flush();  // the bucket still open at the end, while room is left
    *count = b.count;
    return result;
}
