// The transmitter's log options through the form manager: "Log alarms & messages" and the four
// logged controls, a control assigned by moving it in the switch picker, every change in the model
// at once, and nothing marked changed by only looking.

#include "formharness.h"
#include "forms/formsensortransmitter.h"
#include "gui/formmanager.h"
#include "keyschedule.h"
#include "model/config.h"
#include "runtime/hostcontrols.h"
#include "runtime/messageids.h"
#include "screentext.h"

#include <gtest/gtest.h>

#include <string>

namespace test_formsensortransmitter {

using formharness::Harness;
using screentext::showsRow;
using screentext::showsTitle;

namespace {

constexpr int P1 = 0;

// Every control at rest and read, as the model cycle leaves them before a field opens the picker.
void settleControls()
{
    for (int i = 0; i < HOST_POSITION_COUNT; ++i)
        setHostPosition(i, 0);
    config.control.getValues(false);
}

}  // namespace

TEST(FormSensorTransmitter, EditsTheModelAtOnceAndOnlyWhenChanged)
{
    struct Case {
        const char* what;
        const char* keys;
        bool movesP1;  // at 500 ms, before the keys from 900 ms on
        const char* then;
        bool logAlarms;
        int assigned;  // the "Save-Ctrl" row assigned, 0 none
    };
    const Case cases[] = {
        {"opened and closed", "", false, "5", false, 0},
        {"Yes logs the alarms", "E U E", false, "5", true, 0},
        {"row 2 takes the control moved in the picker", "UU E", true, "5 5", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        settleControls();
        Model& model = config.model;
        model.logFlags = 0;
        model.modelChanged = 0;
        schedule(h, c.keys);
        const uint32_t end = schedule(h, c.then, 900);
        bool moved = false;
        h.onPause = [&] {
            if (c.movesP1 && !moved && h.now() >= 500) {
                setHostPosition(P1, 4000);
                moved = true;
            }
        };
        auto* form = new FormSensorTransmitter(&model);
        EXPECT_EQ(model.modelChanged, 0);
        h.run(form, ticksFor(end + 200));
        EXPECT_EQ((model.logFlags & LOG_ALMS) != 0, c.logAlarms);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(model.saveCtrl[i].isAssigned(), i + 1 == c.assigned) << i;
        }
        if (c.assigned) {
            EXPECT_EQ(model.saveCtrl[c.assigned - 1].controlIndex, P1);
        }
        EXPECT_EQ(model.modelChanged != 0, c.logAlarms || c.assigned);
        model.saveCtrl[1].reset();
    }
}

TEST(FormSensorTransmitter, ShowsTheModelsChoicesAndItsHelpPage)
{
    Harness h;
    config.model.logFlags = LOG_ALMS;
    h.run(new FormSensorTransmitter(&config.model), 10);
    const QImage frame = h.frame();
    h.saveFrame("formsensortransmitter");
    EXPECT_TRUE(showsTitle(frame, MSG_TRANSMITTER_STATUS_INFO));
    EXPECT_TRUE(showsRow(frame, MSG_LOG_ALARMS_MESSAGES, MSG_YES));
    h.closeAll();
    h.run(new FormSensorTransmitter(&config.model), ticksFor(schedule(h, "M X", h.now() + 100)) + 10);
    EXPECT_EQ(formharness::helpPageAsked(), 60);
}

}  // namespace test_formsensortransmitter
