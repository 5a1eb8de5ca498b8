#pragma once
// The decoder of the servo status stream (VKM). Each packet names a device on the radio link,
// the pin its servo hangs on, the protocol of its telemetry, a byte of status bits and a payload
// of packed values; ./Devices/TELEM.jsn says what the values and the bits mean.
//
// In the status watch (state 0) the decoder shows the texts of set status bits and a
// "Device disconnected" message for devices that send only empty reports. While the servo
// telemetry screen is open it builds a table of the reporting devices (state 1) or of one
// device's values (state 2) for the screen to list.

#include <cstddef>
#include <cstdint>

#include "runtime/json.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"
#include "telemetry/vkmparam.h"

enum VKMDiscovery : uint8_t {
    VKM_STATUS_WATCH = 0,
    VKM_DISCOVER_DEVICES = 1,
    VKM_DISCOVER_ONE = 2,
    VKM_DISCOVER_ALL = 3,
};

// The order of the parameter table: by device id, then pin, then address, except that a
// device-name entry (address 255) is neither before nor after the values of its own device. The
// name entry is appended before its device's values and so stays at the front of their group.
bool operator<(const VKMParam& key, const VKMParam& entry);

// One status code of a device: the text shown while its bit is set.
struct VKMStatus {
    uint8_t bit = 0;  // 0..7
    String label;
    char file[15] = {};               // a status that names a file announces no voice message
    uint8_t meaning = 0;              // voice announcement class of the message
    uint8_t valueAddress = NO_VALUE;  // payload offset of a value quoted in the message

    static constexpr uint8_t NO_VALUE = 255;

    bool operator<(const VKMStatus& o) const
    {
        return bit != o.bit ? bit < o.bit : valueAddress < o.valueAddress;
    }
};

class VKMTelemetry {
public:
    // Results of a load and of the section readers.
    static constexpr int LOAD_FAILED = 19;  // the descriptions could not be read
    static constexpr int SECTION_BAD = 4;   // a malformed section
    static constexpr int NOT_THIS_DEVICE = 6;

    static constexpr int HOLD_OFF_MS = 4000;          // between two status messages
    static constexpr int32_t SILENCE_LIMIT = 6000;    // score that reports a silent device
    static constexpr int32_t SHORT_PACKET_CAP = 500;  // ms counted since the last short packet
    static constexpr uint8_t PACKET_MAX = 30;         // the link's VKM buffer
    static constexpr uint8_t HEADER = 7;              // id, pin, protocol, status byte
    static constexpr uint8_t SHORT_PACKET = 5;        // id and pin: a device without telemetry
    static constexpr int LABEL_BYTES = sizeof(VKMParam::label) - 1;
    static constexpr int UNIT_BYTES = sizeof(VKMParam::unit) - 1;

    char language[3] = {};  // of the descriptions in use; empty = not yet chosen
    String deviceName{LABEL_BYTES + 1};
    Vector<VKMParam>* params = nullptr;     // owned; null while empty
    Vector<VKMStatus>* statuses = nullptr;  // owned; null while empty
    uint8_t discovery = VKM_STATUS_WATCH;
    uint32_t deviceId = 0;  // of the packet handled (status watch: of the status cycle)
    uint8_t pin = 0;
    uint8_t protocol = 0;
    uint8_t statusMask = 0;  // latched at the start of a status cycle
    uint32_t selectedId = 0;
    uint8_t selectedPin = 0;
    int8_t statusCursor = -1;  // bit to report next; -1 = no cycle in progress
    int16_t statusHoldOff = 0;
    int32_t silenceScore = 0;
    int32_t sinceShortPacket = 0;
    uint32_t loads = 0;  // reads of the description file, for the checks of its cost

    VKMTelemetry() = default;
    ~VKMTelemetry();
    VKMTelemetry(const VKMTelemetry&) = delete;
    VKMTelemetry& operator=(const VKMTelemetry&) = delete;

    // Feeds one VKM packet (length 0: none this tick) and the time since the last call; 0, or 19
    // when the descriptions could not be read.
    int updateBuffer(const unsigned char* packet, unsigned char length, unsigned short elapsedMs);
    int checkStatusCode(const unsigned char* packet, unsigned char length, unsigned short elapsedMs);
    // Decodes a payload into the table for the current device and pin; true when a value was.
    bool updateValues(const unsigned char* payload, unsigned char length);
    void findServoParamAndAppend(const VKMParam& record);

    // Index of the entry with this identity, or -1; sorts the table first when needed.
    int findParam(uint32_t id, uint8_t pinNumber, uint8_t address);
    // The first status of a bit, or null; sorts the status table first when needed.
    const VKMStatus* findStatus(uint8_t bit);
    uint16_t paramCount() const { return params ? params->count : 0; }

    int loadVKTelemetryProperties();
    static bool LoadCallback(JsonValue* value, JsonError* error, void* decoder);
    static int loadLanguages(VKMTelemetry* d, Vector<JsonKeyValue*>* section);
    static int checkDevice(VKMTelemetry* d, Vector<JsonKeyValue*>* section);
    static int loadTelem(VKMTelemetry* d, Vector<JsonKeyValue*>* section);
    static int loadStatus(VKMTelemetry* d, Vector<JsonKeyValue*>* section);

    void resetServoStatusFields();
    void reset();
    void setDiscoveryState(VKMDiscovery state);
    void discoverDevice(unsigned int id, unsigned char pinNumber);

private:
    void appendStatus(const VKMStatus& status);
    int disconnectCheck(const unsigned char* packet);
    int statusCycle(const unsigned char* packet, unsigned char length);
    void showStatus(const VKMStatus& status);
    void appendDeviceAndPin(String& text, uint32_t id, uint8_t pinNumber);
};

extern VKMTelemetry vkmtelemetrydb;

// The name the link layer knows a device by, empty when it does not list it; inside a model access.
constexpr size_t VKM_DEVICE_NAME = 14;
void vkmDeviceName(uint32_t id, char (&name)[VKM_DEVICE_NAME]);
