#pragma once

// The status line: the message every screen shows on top while it stands, with the voice
// announcement that goes with it. It lives in the runtime so that the model, the saving and the
// periodic checks report without knowing the screens; `Form` keeps its names for it
// (Form::setStatusMessage, Form::statusMessage, ...) and forwards here.

#include "runtime/stringcpp.h"

#include <cstdint>

namespace StatusLine {

extern String statusMessage;     // capacity 60
extern uint8_t messageNew;       // a message was set
extern uint32_t messageTimeout;  // txGetTime at which it expires
extern uint8_t messageClass;     // the voice announcement that goes with it
extern uint8_t messageType;
extern uint8_t messageVoiceWaiting;  // that announcement is still to be spoken

// Text and expiry; the voice fields are cleared. An empty or null text clears the line; a null
// String clears it as with 0 seconds.
void setStatusMessage(const char* text, int seconds);
void setStatusMessage(const String* text, int seconds);
// With a voice announcement: raised only when class or type differ from the standing one.
void setStatusMessage(const char* text, uint8_t cls, uint8_t type, int seconds);
void setStatusMessage(const String* text, uint8_t cls, uint8_t type, int seconds);
// Empties the line and forgets its announcement.
void clearStatusMessage();
// Hands out a waiting announcement once; leaves both untouched when none waits.
void getNewVoiceMessage(uint8_t* cls, uint8_t* type);

}  // namespace StatusLine
