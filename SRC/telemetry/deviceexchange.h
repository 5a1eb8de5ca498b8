#pragma once
// The parameter exchange of the device page editor, free of the form: how parameters are
// merged into the blocks of one read or write request, the bytes a write carries, and how the
// blocks of an answer are taken into the description's parameters.

#include <cstdint>

class DeviceSettings;
struct DevParam;

namespace DeviceExchange {

constexpr uint8_t REQUEST_LIMIT = 22;        // bytes of a request (a write) or its answer (a read)
constexpr uint8_t SHORT_REQUEST_LIMIT = 20;  // once a device answered with nothing we know
constexpr uint8_t BLOCK_HEADER = 3;          // address u16, count u8

// The low `size` bytes of the parameter's stored value, little-endian; size 3 gives three zeros.
// Writes the parameter's size in bytes (at most 4) to out.
void valueBytes(const DevParam& p, uint8_t* out);

// One request under construction: blocks {address, count[, data]} of parameters with
// consecutive addresses.
class RequestBuilder {
public:
    // A read counts its expected answer against the limit, a write the request itself.
    void start(bool write, uint8_t limit);
    // Adds the parameter to the last block or a new one; false when it no longer fits.
    bool add(const DevParam& p);
    bool empty() const { return length == 0; }
    const uint8_t* data() const { return bytes; }
    uint8_t size() const { return length; }
    // Bytes counted against the limit: for a read the expected answer's length.
    uint8_t counted() const { return countedBytes; }

private:
    uint8_t bytes[REQUEST_LIMIT] = {};
    uint8_t length = 0;
    uint8_t countedBytes = 0;
    uint8_t limit = REQUEST_LIMIT;
    uint8_t blockStart = 0;  // position of the last block's header
    uint16_t blockEnd = 0;   // the address that would extend the last block
    bool write = false;
};

// What an answer's walk met.
struct AnswerResult {
    uint16_t taken = 0;           // parameters read or confirmed
    bool unknownAddress = false;  // the walk stopped at an address that is no parameter
};

// Takes in the blocks of one answer payload (after its mode byte). A read answer (verify false)
// stores the values; a write answer (verify true) confirms the values that match. The walk never
// reads past `length` and stops at the first address that is no parameter.
AnswerResult takeAnswer(DeviceSettings& settings, const uint8_t* data, uint8_t length, bool verify);

}  // namespace DeviceExchange
