#include "runtime/statusline.h"

#include "runtime/stringcpp.h"

#include "platform/firmware_clock.h"

#include <cstring>

namespace StatusLine {

namespace {

// Copies text into the line, cut at a character boundary when it is longer than the line holds
// (the line's String refuses, rather than cuts, a text that does not fit).
void setMessageText(const char* text)
{
    const size_t room = statusMessage.capacity ? statusMessage.capacity - 1u : 0u;
    const size_t n = utf8CutLength(text, std::strlen(text), room);
    char cut[256];
    std::memcpy(cut, text, n);
    cut[n] = 0;
    statusMessage.assign(cut);
}

// Text and expiry; an empty or null text clears the line.
void setMessageTextAndExpiry(const char* text, int seconds)
{
    if (text && *text) {
        setMessageText(text);
        messageNew = 1;
    } else {
        statusMessage.clear();
        messageNew = 0;
    }
    messageTimeout = txGetTime() + uint32_t(seconds) * 1000u;
}

}  // namespace

void setStatusMessage(const char* text, int seconds)
{
    setMessageTextAndExpiry(text, seconds);
    messageClass = 0;
    messageType = 0;
    messageVoiceWaiting = 0;
}

void setStatusMessage(const String* text, int seconds)
{
    if (!text)
        setStatusMessage(static_cast<const char*>(nullptr), 0);
    else
        setStatusMessage(text->text, seconds);
}

void setStatusMessage(const char* text, uint8_t cls, uint8_t type, int seconds)
{
    setMessageTextAndExpiry(text, seconds);
    // The same announcement is not repeated while it stands.
    if (cls != messageClass || type != messageType) {
        messageClass = cls;
        messageType = type;
        messageVoiceWaiting = 1;
    }
}

void setStatusMessage(const String* text, uint8_t cls, uint8_t type, int seconds)
{
    if (!text)
        setStatusMessage(static_cast<const char*>(nullptr), 0);
    else
        setStatusMessage(text->text, cls, type, seconds);
}

void clearStatusMessage()
{
    statusMessage.clear();
    messageClass = 0;
    messageTimeout = 0;
    messageType = 0;
    messageVoiceWaiting = 0;
    messageNew = 0;
}

void getNewVoiceMessage(uint8_t* cls, uint8_t* type)
{
    if (!messageVoiceWaiting)
        return;
    if (type)
        *type = messageType;
    if (cls)
        *cls = messageClass;
    messageVoiceWaiting = 0;
}

}  // namespace StatusLine
