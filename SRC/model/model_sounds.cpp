// The model's sound triggers, once per cycle: the flight-mode announcement, the sounds of the
// proportional controls, the event sounds started by switches, and the audio player's next and
// previous switches.
//
// The desktop plays no sound. The triggers keep their state and timing; a due event sound's or
// flight mode's file and a resting control's spoken position go to the sound record, and the
// centre beep shows as a status message.

#include "audio/audiomessage.h"
#include "audio/voice.h"
#include "model/config.h"
#include "model/model.h"
#include "model/model_record.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/statusline.h"
#include "runtime/utils.h"

namespace {

constexpr unsigned MAX_EVENT_SOUNDS = 40;
constexpr int SOUND_PROFILE_BEEP_AND_VOICE = 2;
constexpr int SOUND_PROFILE_VOICE = 3;
constexpr uint8_t FM_SOUND_SWITCH_ON = 0x80;
constexpr uint8_t FM_SOUND_MODE_MASK = 0x3F;
constexpr int8_t NO_POSITION = 127;
constexpr uint8_t NO_REST = 127;
constexpr uint8_t REST_LIMIT = 30;
constexpr int BEEP_MESSAGE_SECONDS = 2;

enum ControlSoundKind : int32_t { CTRL_SOUND_NONE = 0, CTRL_SOUND_BEEP = 1, CTRL_SOUND_VOICE = 2 };

// A control value -4000..4000 in percent: truncated, a positive one rounded up past 20/40.
int8_t controlPercent(int value)
{
    int p = value / 40;
    if (value > 0 && value % 40 > 20)
        p++;
    return static_cast<int8_t>(p);
}

bool passedCentre(int p, int last)
{
    return (p < 0 && last > 0) || (p > 0 && last < 0) || (p == 0 && last != 0);
}

void updateBeepControl(SoundOfControl& s, int8_t p)
{
    s.restCounter = NO_REST;
    if (s.lastPosition < -100 || s.lastPosition > 100)
        s.lastPosition = p;
    if (passedCentre(p, s.lastPosition)) {
        s.lastPosition = 0;
        StatusLine::setStatusMessage(Locale::get(MSG_BEEP_1) /* "Beep 1" */, BEEP_MESSAGE_SECONDS);
    } else if (p > 3 || p < -3) {
        s.lastPosition = static_cast<int8_t>((p + s.lastPosition) / 2);
    }
}

// The control's own file, then its position in percent as the voice composes it.
void recordSpokenPosition(const SoundOfControl& s, int8_t p)
{
    Vector<Filestr> files(0, false);
    Telemetry position(0, 0);
    position.dataType = 1;
    position.value = p;
    copyString(position.unit, "%", sizeof position.unit - 1);
    if (globalVoice.processVoiceOutput(&position, files) != 0)
        files.clear();
    Vector<Filestr> spoken(0, false);
    Filestr own;
    copyString(own.name, s.file, sizeof own.name - 1);
    if (own.name[0])
        spoken.append(own);
    for (unsigned i = 0; i < files.count; i++)
        spoken.append(files.data[i]);
    recordVoiceList(spoken);
}

// A spoken position falls due once the control rests (the rest counter reaching its limit).
void updateVoiceControl(SoundOfControl& s, int8_t p)
{
    if (s.lastPosition == NO_POSITION) {
        s.lastPosition = p;
        s.restCounter = NO_REST;
    } else if (p - s.lastPosition <= 2 && s.lastPosition - p <= 2) {
        if (s.restCounter < REST_LIMIT && ++s.restCounter == REST_LIMIT)
            recordSpokenPosition(s, s.lastPosition);
    } else {
        s.restCounter = 0;
        s.lastPosition = p;
    }
}

// One event sound's cycle; true when its file falls due.
bool eventSoundDue(EventSound& e, short elapsedMs)
{
    const bool on = e.sw.isOn();
    if (on && !e.switchBefore) {
        e.armed = 1;
        e.switchBefore = 1;
        e.countdown = static_cast<int16_t>(e.delay * 100);
        if (e.delay != 0) {
            e.countdown = static_cast<int16_t>(e.countdown - elapsedMs);
            return false;
        }
        return true;
    }
    if (!on) {
        e.switchBefore = 0;
        if (e.repeat) {
            e.armed = 0;
            e.countdown = 0;
            return false;
        }
    }
    if (!e.armed)
        return false;
    if (e.countdown > 0) {
        e.countdown = static_cast<int16_t>(e.countdown - elapsedMs);
        return false;
    }
    return true;
}

}  // namespace

EventSound* Model::getEventSound(int index)
{
    return entryAt(eventSounds, index);
}

int Model::addEventSound()
{
    return appendUpTo(eventSounds, MAX_EVENT_SOUNDS, EventSound());
}

void Model::deleteEventSound(int index)
{
    if (index >= 0)
        removeAt(eventSounds, static_cast<unsigned>(index));
}

void Model::updateEventSounds(short elapsedMs)
{
    if (runState != 4
        || (config.soundProfile != SOUND_PROFILE_BEEP_AND_VOICE
            && config.soundProfile != SOUND_PROFILE_VOICE))
        return;
    bool played = false;
    updateFlighModeSound(&played);
    updateSoundOfControl(&played);
    for (unsigned i = 0; i < eventSounds.count; i++) {
        EventSound& e = eventSounds.data[i];
        if (!eventSoundDue(e, elapsedMs))
            continue;
        recordSoundFile(e.file, 0);
        if (e.repeat) {
            e.countdown = static_cast<int16_t>(e.delay * 100);
        } else {
            e.armed = 0;
            e.countdown = 0;
            played = true;
        }
    }
}

void Model::updateFlighModeSound(bool*)
{
    uint8_t v = static_cast<uint8_t>(actualFlightMode);
    if (fmAnnounceSwitch.isOn())
        v |= FM_SOUND_SWITCH_ON;
    else
        flightModeSoundLast &= static_cast<uint8_t>(~FM_SOUND_SWITCH_ON);
    if (v == flightModeSoundLast)
        return;
    // The mode's sound falls due: with no sound output its file goes to the sound record.
    if (const FlightMode* mode = getFlightMode(v & FM_SOUND_MODE_MASK))
        recordSoundFile(mode->audio, 0);
    flightModeSoundLast = v;
}

void Model::updateSoundOfControl(bool*)
{
    for (SoundOfControl& s : ctrlSound) {
        if (!s.control.isAssigned() || s.kind == CTRL_SOUND_NONE) {
            s.lastPosition = NO_POSITION;
            continue;
        }
        const int8_t p = controlPercent(s.control.getValue());
        if (s.kind == CTRL_SOUND_VOICE)
            updateVoiceControl(s, p);
        else
            updateBeepControl(s, p);
    }
}

void Model::updateAudioPlayer(short)
{
    if (audio.path.length == 0)
        return;
    const bool next = audio.next.isOn();
    const bool prev = audio.prev.isOn();
    audio.flags
        = static_cast<uint8_t>(next ? audio.flags | AUDIO_NEXT_REQUEST : audio.flags & ~AUDIO_NEXT_REQUEST);
    audio.flags
        = static_cast<uint8_t>(prev ? audio.flags | AUDIO_PREV_REQUEST : audio.flags & ~AUDIO_PREV_REQUEST);
}
