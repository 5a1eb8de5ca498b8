// The clock-panel choice of "Servo Setup" in the harness: the four fixed entries before the
// model's sensors, the stored item shown selected (the last match; the default for none, kept
// until a choice), and each choice stored at once as "ClockType", "ClockID" and "ClockPar".

#include "formharness.h"
#include "forms/formservoparams.h"
#include "forms/formservoparamsedit.h"
#include "gui/telemetryselectbox.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace test_formservoparamsedit {

using formharness::Harness;

namespace {

constexpr uint32_t SENSOR = 0x00A40001;

struct Clock {
    uint8_t type;
    uint32_t id;
    uint8_t par;
    bool operator==(const Clock& o) const { return type == o.type && id == o.id && par == o.par; }
};

Clock stored()
{
    return {config.model.clockType, config.model.clockId, config.model.clockPar};
}

void store(const Clock& c)
{
    config.model.clockType = c.type;
    config.model.clockId = c.id;
    config.model.clockPar = c.par;
}

void addSensor(uint8_t param, const char* label)
{
    Telemetry t(SENSOR, param);
    t.flags |= 0x02;
    t.dataType = 1;
    std::strcpy(t.label, label);
    std::strcpy(t.unit, "V");
    ASSERT_EQ(config.model.telemDetect.append(t), 0);
    config.model.telemDetect.sort();
}

// While the picker is open, chooses the first entry for which `wanted` holds, as Enter on its row
// does.
void answerPicker(Harness& h, std::function<bool(const TimerTelemList&)> wanted)
{
    h.onPause = [wanted]() {
        auto* picker = dynamic_cast<FormInputTelemetry*>(Harness::top());
        if (!picker || picker->result)
            return;
        for (unsigned i = 0; i < picker->box->items->count; ++i)
            if (wanted(picker->box->items->data[i])) {
                picker->box->setIndex(int(i));
                picker->result = 1;
                Form::removeForm();
                return;
            }
    };
}

}  // namespace

TEST(ClockChoice, TheStoredItemIsShownSelected)
{
    struct Case {
        const char* name;
        Clock clock;
        int selected;
        bool matched;
    };
    // Entries: the clock, receiver voltage, antenna, model time, then the sensors 1 and 2.
    const Case cases[] = {
        {"the clock", {3, 0, 0}, 0, true},
        {"model time", {3, 0, 10}, 3, true},
        {"a sensor", {2, SENSOR, 2}, 5, true},
        {"kind 0 matches nothing: the clock", {0, 0, 10}, 0, false},
        {"a sensor not in the model: the clock", {2, SENSOR, 7}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        addSensor(1, "Volt");
        addSensor(2, "Curr");
        store(c.clock);
        FormServoParams parent(nullptr);
        auto* form = new FormServoParamsEdit(&parent);
        ASSERT_EQ(form->items.count, 6u);
        ASSERT_EQ(form->labels.count, 6u);
        EXPECT_EQ(form->items.data[1].param, 4);
        EXPECT_EQ(form->items.data[2].param, 2);
        EXPECT_EQ(form->items.data[0].flags, 3);  // the kind only, no other flag
        EXPECT_EQ(form->selectBox->index, c.selected);
        // The last of two equal entries wins.
        form->items.append(form->items.data[c.selected]);
        form->labels.append(new String("again"));
        form->selectBox->setOptions(form->labels.data, form->labels.count);
        form->setValues();
        EXPECT_EQ(form->selectBox->index, c.matched ? 6 : 0);
        QImage frame;
        h.onPause = [&] {
            if (h.now() == 60)
                frame = h.frame();
        };
        h.run(form, ticksFor(schedule(h, "5", 100)));
        EXPECT_TRUE(screentext::showsTitle(frame, MSG_SERVO_SETUP));
        EXPECT_TRUE(screentext::showsText(frame, MSG_CLOCK_PANEL_TELEMETRY, screentext::FORM_BODY));
        // Nothing chosen: what was stored stays, matched or not.
        EXPECT_EQ(stored(), c.clock);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

TEST(ClockChoice, EachChoiceIsStoredAsItsEntry)
{
    struct Case {
        const char* name;
        std::function<bool(const TimerTelemList&)> wanted;
        Clock after;
    };
    const Case cases[] = {
        {"antenna", [](const TimerTelemList& e) { return e.flags == 3 && e.param == 2; }, {3, 0, 2}},
        {"the clock", [](const TimerTelemList& e) { return e.flags == 3 && e.param == 0; }, {3, 0, 0}},
        {"a sensor as listed",
         [](const TimerTelemList& e) { return e.id == int32_t(SENSOR) && e.param == 2; },
         {2, SENSOR, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        addSensor(1, "Volt");
        addSensor(2, "Curr");
        store({0, 77, 99});  // matches nothing
        FormServoParams parent(nullptr);
        auto* form = new FormServoParamsEdit(&parent);
        answerPicker(h, c.wanted);
        h.run(form, ticksFor(schedule(h, "E 5", 100)));
        EXPECT_EQ(stored(), c.after);
        EXPECT_EQ(modelAccessErrors, 0);
    }
}

}  // namespace test_formservoparamsedit
