// "Other Model Options" in the harness: the throttle section only for a model with a throttle
// output, its channel list, the cut value in percent and back, and a change that writes every
// widget and marks the model changed.

#include "formharness.h"
#include "forms/formadvancedproperties.h"
#include "gui/formmanager.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "keyschedule.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "model/model.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace test_formadvancedproperties {

using formharness::Harness;

namespace {

// Aileron and throttle functions; the throttle drives the given outputs (1-based), the aileron
// output 1 unless a throttle takes it.
void throttleOn(std::initializer_list<int> outputs)
{
    Model& m = config.model;
    m.functions.clear();
    ModelFunction ail;
    ail.code = FUNC_AILERON;
    m.functions.append(ail);
    ModelFunction thr;
    thr.code = FUNC_THROTTLE;
    m.functions.append(thr);
    for (unsigned i = 0; i < m.servos.count; ++i)
        m.servos[i].servoCode = -1;
    m.servos[0].servoCode = SERVO_AIL_FIRST;
    for (int out : outputs)
        m.servos[out - 1].servoCode = SERVO_THR_FIRST;
}

std::string sectionInfo(FormAdvancedProperties& form, int row)
{
    auto* header = static_cast<Row*>(form.getComponent(row));
    return static_cast<Label*>(header->children[1])->text.text;
}

}  // namespace

TEST(OtherOptions, TheThrottleSectionListsTheThrottleOutputs)
{
    struct Case {
        std::initializer_list<int> outputs;
        const char* info;  // null: no throttle section
    };
    const Case cases[] = {
        {{}, nullptr},
        {{3, 7}, "(Channel: 3,7)"},
        {{2, 3, 4, 5}, "(Channel: 2,3,4,5)"},
        {{2, 3, 4, 5, 9, 10}, "(Channel: 2,3,4,5,...)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info ? c.info : "none");
        Harness h;
        throttleOn(c.outputs);
        config.model.throttleCutValue = -4000;
        config.model.throttleIdleValue = 12;
        config.model.modelChanged = 0;
        FormAdvancedProperties form;
        EXPECT_EQ(form.componentCount(), c.info ? 13 : 5);
        EXPECT_EQ(form.cutSwitchBox != nullptr, c.info != nullptr);
        EXPECT_EQ(form.idleValueBox != nullptr, c.info != nullptr);
        if (c.info) {
            EXPECT_EQ(sectionInfo(form, 6), c.info);
            EXPECT_EQ(sectionInfo(form, 10), c.info);
            EXPECT_EQ(form.cutValueBox->value, -100);
            EXPECT_EQ(form.cutValueBox->min, -150);
            EXPECT_EQ(form.cutValueBox->max, 150);
            EXPECT_EQ(form.idleValueBox->value, 12);
        }
        EXPECT_FALSE(config.model.modelChanged);  // opening writes nothing
    }
}

TEST(OtherOptions, AChangeWritesEveryWidgetAndMarksTheModelChanged)
{
    struct Case {
        const char* name;
        bool throttle;
    };
    const Case cases[] = {{"with a throttle", true}, {"a glider", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        if (c.throttle)
            throttleOn({3});
        else
            throttleOn({});
        Model& m = config.model;
        m.throttleCutValue = 1234;
        m.throttleIdleValue = 7;
        m.alarmFlags &= uint8_t(~ALARM_LOG_MODE);
        m.trainerSwitch.setSwitchFunc(8, 9, 1000);  // Sa
        const SwitchItem trainer = m.trainerSwitch;
        FormAdvancedProperties form;
        m.trainerSwitch = SwitchItem();  // rewritten from its widget
        m.modelChanged = 0;
        if (c.throttle)
            form.cutValueBox->setValue(150, true);
        form.logModeChoice->setIndex(1);
        form.changedCallback(form.logModeChoice);
        EXPECT_TRUE(m.modelChanged);
        EXPECT_TRUE(m.alarmFlags & ALARM_LOG_MODE);
        EXPECT_EQ(m.trainerSwitch.id, trainer.id);
        EXPECT_EQ(m.trainerSwitch.threshold, trainer.threshold);
        EXPECT_EQ(m.trainerSwitch.sourceKind, trainer.sourceKind);
        EXPECT_EQ(m.throttleCutValue, c.throttle ? 6000 : 1234);  // a glider's fields stay
        EXPECT_EQ(m.throttleIdleValue, 7);
    }
}

TEST(OtherOptions, KeysEditTheCutValueThroughTheRealScreen)
{
    Harness h;
    throttleOn({3});
    config.model.throttleCutValue = -4000;
    auto* form = new FormAdvancedProperties();
    const uint32_t openSerial = h.manager().formsOpened + 1;
    // Down past the switches, the mode and the cut switch to the cut value; edit it two up.
    const uint32_t end = schedule(h, "U U U U U E U U E");
    QImage frame;
    h.onPause = [&] {
        if (h.now() == end + 100 && Harness::openForm(openSerial)) {
            frame = h.frame();
            h.saveFrame("other_options_cut");
        }
    };
    h.press(KEY_5, end + 200, 40);
    h.run(form, ticksFor(end + 300));
    EXPECT_EQ(config.model.throttleCutValue, -3920);
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(Harness::softKeyTextMismatch(frame, 4, "Ok", true), 0);
}

TEST(OtherOptions, AShortMenuPressOpensItsHelpPage)
{
    Harness h;
    tap(h, 100, {KEY_MENU});
    tap(h, 500, {KEY_ESC});
    h.run(FormAdvancedProperties::instance(nullptr), 60);
    EXPECT_EQ(formharness::helpPageAsked(), 53);
}

}  // namespace test_formadvancedproperties
