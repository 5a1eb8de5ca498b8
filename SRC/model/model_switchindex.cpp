// Model::buildSwitches: the index of every switch assignment of the model, each with a text
// naming where it is used.

#include "model/model.h"
#include "model/switchitemtext.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"

namespace {

// Appends the entries of one model walk; texts are a message, a "|" and a name.
class SwitchIndexBuilder {
public:
    // Keeps only a reference, so the vector must outlive the builder. buildSwitches meets this by
    // creating the builder as a local over the vector it returns.
    explicit SwitchIndexBuilder(Vector<SwitchItemText>& index_) : index(index_) {}

    // For texts that need no name added: the entry gets the localized string itself, and the false
    // marks it as not belonging to the entry.
    void shared(SwitchItem& item, LocaleMessages message)
    {
        addSwitchItem(index, SwitchItemText(&item, Locale::get(message), false));
    }
    void owned(SwitchItem& item, const String& text)
    {
        // The caller's text is usually a local that ends with its scope, so the entry gets a heap
        // copy, and the true marks that copy as its own. The item goes in by address, so the entry
        // refers to the model's own switch.
        addSwitchItem(index, SwitchItemText(&item, new String(text), true));
    }
    // message + "|" + name
    void named(SwitchItem& item, LocaleMessages message, const char* name)
    {
        // Works on a copy of the localized string; appending to the string behind the pointer
        // would change the text for its other users.
        String text(*Locale::get(message));
        text.append("|");
        text.append(name);
        owned(item, text);
    }
    // message + "|" + n
    void numbered(SwitchItem& item, LocaleMessages message, int n)
    {
        String text(*Locale::get(message));
        text.append("|");
        text.int2string(n, 0, 0, 0, false);
        owned(item, text);
    }

private:
    Vector<SwitchItemText>& index;
};

// The model-wide switches.
void addGlobalSwitches(SwitchIndexBuilder& b, Model& m)
{
    // Each of these switches exists once in the model, so the message alone identifies it. Nothing
    // here tests isAssigned; unassigned items are handed to addSwitchItem as well.
    b.shared(m.rcSwitch, MSG_RELLIX);
    b.shared(m.autotrimSwitch, MSG_AUTO_TRIM_SWITCH);
    b.shared(m.trainerSwitch, MSG_TRAINER_SWITCH);
    b.shared(m.loggingSwitch, MSG_START_LOGGING_SWITCH);
    b.shared(m.throttleCutSwitch, MSG_THROTTLE_CUT_SWITCH);
    b.shared(m.throttleIdleSwitch, MSG_THROTTLE_IDLE_SWITCH);
    b.shared(m.menuLeftSwitch, MSG_SWITCH_TO_PREVIOUS_PAGE);
    b.shared(m.menuRightSwitch, MSG_SWITCH_TO_FOLLOWING_PAGE);
    b.shared(m.fmAnnounceSwitch, MSG_ANNOUNCE_FLIGHT_MODE);
    b.shared(m.audio.next, MSG_PLAY_NEXT);
    b.shared(m.audio.prev, MSG_PLAY_PREVIOUS);
    b.shared(m.voiceRec.ptt, MSG_PUSH_TO_TALK);
}

void addFunctionSwitches(SwitchIndexBuilder& b, Model& m)
{
    for (unsigned i = 0; i < m.functions.count; i++) {
        ModelFunction& f = m.functions[i];
        // Both entries of a function end in the same label, and only the message tells its control
        // from its trim control.
        b.named(f.control, MSG_FUNCTION, f.label.text);
        b.named(f.trimControl, MSG_TRIM, f.label.text);
    }
    // The entries of this list all carry the same text, as do those of the trainer list below;
    // neither shows the position.
    for (SwitchItem& s : m.saveCtrl)
        b.shared(s, MSG_LOG_INPUT_CONTROLS);
    for (TrainerSwitch& t : m.trSwitches)
        b.shared(t.sw, MSG_EMULATED_CONTROLS);
}
// name + "|" + label + " (" + role + ")": timers ("T01" by list position), telemetry controls.
// name + "|" + label + " (" + role + ")", as timers ("T01" by list position) and telemetry controls read.
String usedAsText(const char* name, const String& label, LocaleMessages role)
{
    String text(name);
    text.append("|");
    text.append(label);
    text.append(" (");
    text.append(*Locale::get(role));
    text.append(")");
    return text;
}

void addListSwitches(SwitchIndexBuilder& b, Model& m)
{
    for (Sequencer& q : m.sequence)
        b.named(q.sw, MSG_SEQUENCER, q.label.text);
    // TIMER_NAMES has ten labels, so the second bound keeps the index inside the table whatever
    // the list's count.
    for (unsigned i = 0; i < m.timers.count && i < 10; i++) {
        Timer& t = m.timers[i];
        b.owned(t.startSwitch, usedAsText(TIMER_NAMES[i], t.label, MSG_TIMER));
        b.owned(t.resetSwitch, usedAsText(TIMER_NAMES[i], t.label, MSG_RESET_SWITCH));
    }
    // Numbers shown are one-based: element 0 reads "|1" after the message.
    for (unsigned i = 0; i < m.telemVoice.count; i++)
        b.numbered(m.telemVoice[i].sw, MSG_VOICE_OUTPUT, i + 1);
    for (unsigned i = 0; i < m.telemControls.count; i++) {
        TelemetryControl& c = m.telemControls[i];
        b.owned(c.sw, usedAsText(c.shortName, c.label, MSG_TELEMETRY_CONTROLS));
    }
}

void addSoundSwitches(SwitchIndexBuilder& b, Model& m)
{
    for (unsigned i = 0; i < m.eventSounds.count; i++)
        b.named(m.eventSounds[i].sw, MSG_SOUNDS_ON_EVENT, m.eventSounds[i].file);
    for (SoundOfControl& c : m.ctrlSound)
        b.named(c.control, MSG_SOUND_OF_PROP_CONTROLS, c.file);
    for (unsigned i = 0; i < m.alarms.count; i++) {
        String text(*Locale::get(MSG_ALARM));  // "Alarm2|file": no blank before the number
        text.int2string(i + 1, 0, 0, 0, false);
        text.append("|");
        text.append(m.alarms[i].file);
        b.owned(m.alarms[i].sw, text);
    }
    for (unsigned i = 0; i < m.logSwitches.count; i++) {
        LogicSwitch& l = m.logSwitches[i];
        // Each logical switch yields two entries that differ in the digit after the bar: input 2
        // gives the short name, "|2 " and the label.
        for (int input = 1; input <= 2; input++) {
            String text(l.shortName);
            text.append(input == 1 ? "|1 " : "|2 ");
            text.append(l.label);
            b.owned(input == 1 ? l.input1 : l.input2, text);
        }
    }
}

void addFlightModeSwitches(SwitchIndexBuilder& b, Model& m, FlightMode& fm)
{
    // Only this entry names the flight mode. The texts below are built without its label, so the
    // same slot reads alike in every mode.
    String modeText(*Locale::get(MSG_FLIGHT_MODES));
    modeText.append("| ");
    modeText.append(fm.label);
    b.owned(fm.sw, modeText);
    b.shared(fm.aDiffSwitch, MSG_AILERON_DIFFERENTIAL);
    b.shared(fm.brakeSwitch, MSG_BUTTERFLY);  // a helicopter's throttle limiter shares it
    // The two trim slots are shown as 5 and 6, so the number is the array index plus 5.
    b.numbered(fm.trimControls[0], MSG_DIGITAL_TRIM, 5);
    b.numbered(fm.trimControls[1], MSG_DIGITAL_TRIM, 6);
    for (int g = 0; g < 3; g++) {
        for (int k = 1; k <= 3; k++) {
            String text(*Locale::get(MSG_GYRO_SENS));
            text.append(" ");
            text.int2string(g + 1, 0, 0, 0, false);
            text.append("|");
            text.int2string(k, 0, 0, 0, false);
            // The nine controls lie in three groups of three, with g counted from 0 and k from 1.
            // For g = 1 and k = 3 the text ends in " 2|3" and the index is 1 * 3 + 3 - 1 = 5.
            b.owned(fm.gyroControls[g * 3 + k - 1], text);
        }
    }
    for (int k = 1; k <= 3; k++)
        b.numbered(fm.governorControls[k - 1], MSG_GOVERNOR, k);
    for (unsigned i = 0; i < fm.functionSpecs.count; i++) {
        const char* label = i < m.functions.count ? m.functions[i].label.text : "??";
        b.named(fm.functionSpecs[i].drSwitch, MSG_DUAL_RATE_EXPO, label);
    }
    for (unsigned i = 0; i < fm.mixValues.count; i++)
        b.numbered(fm.mixValues[i].sw, MSG_MIX, i + 1);
}

}  // namespace

Vector<SwitchItemText>* Model::buildSwitches(unsigned char)
{
    // Allocated anew on each call and not kept by the model, so releasing it falls to the caller.
    // Its entries are built from the addresses of the model's switches, so they must not be used
    // after those lists move or shrink.
    auto* index = new Vector<SwitchItemText>();
    SwitchIndexBuilder b(*index);
    addGlobalSwitches(b, *this);
    addFunctionSwitches(b, *this);
    addListSwitches(b, *this);
    addSoundSwitches(b, *this);
    // Bounded by the array size as well as by the count, so a count above MAX_FLIGHT_MODES cannot
    // lead past flightModes.
    for (unsigned i = 0; i < flightModeCount && i < MAX_FLIGHT_MODES; i++)
        addFlightModeSwitches(b, *this, flightModes[i]);
    return index;
}
