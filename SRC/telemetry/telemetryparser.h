#pragma once

// The telemetry log reader. A log (./Log/YYYYMMDD/HH-MM-SS.log) is ';'-separated text: a '#'
// header line with the model name, description rows (time 0) naming each logged sensor, then data
// rows of time-stamped groups "parameter;type;decimals;value". The reader lists the sensors of a
// log and gives the graph one sensor's points inside a time window, thinned to a fixed number by
// keeping each time bucket's minimum and maximum. It never loads a log whole: it seeks, so a log of
// many megabytes costs a few hundred lines per window and a fixed amount of memory.

#include "runtime/ioc.h"
#include "runtime/stringcpp.h"
#include "runtime/telemetry.h"
#include "runtime/vector.h"

#include <cstdint>
#include <cstdio>

// One graph point: the physical value and the milliseconds since the sensor's origin (the time
// of the first data row holding one of its samples).
struct Coord {
    float value;
    uint32_t time;
};

// One alarm or message text of the transmitter, at milliseconds since the sensor's origin.
struct AlarmCoord {
    uint32_t time = 0;
    String text;
};

class TelemetryParser {
public:
    static constexpr int LINE_BYTES = 128;            // a row's 127 bytes and the terminator
    static constexpr int NAME_BYTES = 70;             // a model name of 70 bytes or more is not taken
    static constexpr int ALARM_TEXT_BYTES = 60;       // an alarm text of 60 bytes or more is kept empty
    static constexpr uint32_t ORIGIN_SEARCH = 50000;  // bytes read for a first sample before giving up
    static constexpr uint32_t PAST_END_MS = 10000;    // foreign rows read past the window's end
    static constexpr uint32_t MIN_STEP = 511;         // sampling seeks start above this many bytes
    // No writer makes a line this long (a file padded with zeros has one): the log ends there.
    static constexpr int LONGEST_LINE = int(ORIGIN_SEARCH);
    // The description block of any log the writers make is far smaller; a file that keeps
    // describing past this is not read further.
    static constexpr uint32_t HEADER_LIMIT = 65536;
    static constexpr uint8_t PARAM_ALARM = 15;
    static constexpr uint8_t TYPE_ALARM = 16;

    String modelName{NAME_BYTES};
    FILE* logFile = nullptr;
    bool fileOpen = false;
    uint32_t largestStep = 0;  // the largest sampling step of the last getCoordinates, 0 without
    uint32_t linesRead = 0;    // lines the last getCoordinates took from the file

    TelemetryParser() = default;
    ~TelemetryParser();
    TelemetryParser(const TelemetryParser&) = delete;
    TelemetryParser& operator=(const TelemetryParser&) = delete;

    // The header's model name and the described sensors, sorted; the log stays open. 0, or the
    // file API's code when the log cannot be opened.
    int getSensors(const char* path, Vector<Telemetry>* sensors);
    // Adds the sensor one description row describes: 0 handled, 1 at a data row, -1 for null.
    int parseLine(String* line, Vector<Telemetry>* sensors);
    // Up to *count points (in: the capacity, at least 2) of `sensor` in the window [start, end]
    // (ms since its origin), with the transmitter's alarm texts. 0, the open failure code, 6 for a
    // data row that ends after its time, 7 for a missing sensor, buffer or too small capacity.
    int getCoordinates(const char* path, Coord* points, int* count, uint32_t start, uint32_t end,
                       Telemetry* sensor, Buffer128* buffer, Vector<AlarmCoord>& alarms);
    // Moves the read position close to, and not past, the first row `start` ms after `origin`;
    // the first whole line there into *line (readLineBuffered's result).
    int findOrigin(uint32_t start, uint32_t origin, FILE** file, Buffer128* buffer, String* line);
    // Adds the alarm text of a transmitter row whose first group begins at `position`.
    int checkTxTelemetry(String* line, int position, uint32_t time, uint32_t window,
                         Vector<AlarmCoord>& alarms, bool* isAlarm);

    void close();

private:
    int openLog(const char* path);
    int rewindLog(const char* path);
};
