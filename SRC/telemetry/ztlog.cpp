/*
 * Formats packets as text for two outputs: a size-limited trace file and the host's debug log.
 * Both turn bytes into hex through putHex, which stops at the room it is given. The trace
 * functions share one file handle, whose null state makes an append do nothing, so zt_log_init
 * must succeed before lines are kept.
 */
#include "telemetry/ztlog.h"

#include "platform/hostlog.h"
#include "runtime/ioc.h"

#include <cstring>

FILE* zt_log_file = nullptr;

namespace {

constexpr const char TRACE_NAME[] = "zt.log";
constexpr const char TRACE_HEADER[] = "############## ZT_Log ##############\n";

struct Mnemonic {
    uint8_t type;
    const char* text;
};
const Mnemonic MNEMONICS[] = {
    {':', "TEL "}, {'@', "RES "}, {'P', "DET "}, {'Q', "VD  "}, {'R', "VDB "}, {'S', "HSH "}, {'T', "WRI "},
    {'U', "UNL "}, {'V', "LCK "}, {'W', "RDD "}, {'X', "RST "}, {'a', "LST "}, {'b', "RDF "}, {'c', "WRF "},
    {'d', "DAT "}, {'e', "ACK "}, {'f', "ERR "}, {'g', "DEL "}, {'h', "PRG "},
};

// Appends each byte as two upper-case hex digits and a blank, as far as `room` allows; the end.
char* putHex(char* at, const char* end, const uint8_t* data, unsigned length)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    // A byte is written whole or not at all: it needs three free characters. No terminator is
    // added, so the caller must keep room for its own ending.
    for (unsigned i = 0; i < length && end - at >= 3; i++) {
        *at++ = DIGITS[data[i] >> 4];
        *at++ = DIGITS[data[i] & 0x0F];
        *at++ = ' ';
    }
    return at;
}

}  // namespace

const char* zt_log_mnemonic(uint8_t type)
{
    for (const Mnemonic& m : MNEMONICS)
        if (m.type == type)
            return m.text;
    return "??? ";
}

void zt_log_init()
{
    if (zt_log_file || openFileWrite(TRACE_NAME, &zt_log_file) != 0)
        return;
    writeFile(TRACE_HEADER, int(sizeof TRACE_HEADER - 1), &zt_log_file);
}

void zt_log_append(const uint8_t* packet, uint8_t length)
{
    if (!zt_log_file || !packet || length == 0)
        return;
    char line[4 + 3 * 255 + 1];
    std::memcpy(line, zt_log_mnemonic(length > 1 ? packet[1] : 0), 4);
    char* end = putHex(line + 4, line + sizeof line - 1, packet, length);
    *end++ = '\n';
    // No terminator is counted: a 2-byte packet gives 4 + 6 + 1 = 11 bytes.
    const uint32_t bytes = uint32_t(end - line);
    if (fTell(&zt_log_file) + bytes > ZT_LOG_LIMIT) {
        zt_log_finish();
        zt_log_init();
        if (!zt_log_file)
            return;
    }
    writeFile(line, int(bytes), &zt_log_file);
}

void zt_log_finish()
{
    closeFile(&zt_log_file);
}

void printbuffer(const char* label, const uint8_t* data, unsigned length)
{
    // Long dumps (a whole received frame) are cut at the line's room.
    char hex[3 * 256 + 1];
    char* end = data ? putHex(hex, hex + sizeof hex - 1, data, length) : hex;
    *end = 0;
    txDebug("%s%s", label ? label : "", hex);
}
