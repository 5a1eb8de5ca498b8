// The single voice announcements in the harness on virtual time: an empty list and its first
// entry, a full list, deleting the middle entry, the fixed choices and their matching, and an
// entry on a sensor the model no longer has, which keeps its id through a switch edit.

#include <gtest/gtest.h>

#include "audio/formvoicesingleoutput.h"
#include "formharness.h"
#include "gui/frame.h"
#include "gui/telemetryselectbox.h"
#include "model/config.h"
#include "model/inputbox.h"
#include "runtime/globals.h"
#include "screentext.h"
#include "soundformfiles.h"

#include <string>

namespace test_formvoicesingleoutput {

using formharness::Harness;
using formharness::tap;

namespace {

// Entry n of the model with the given source.
void seedEntry(uint32_t id, uint8_t param, uint8_t kind)
{
    // Appends an entry and fills in the last one. The kind is shifted above the announced bit, and
    // the shift binds tighter than the "or", so no brackets are needed. Reading it back takes the
    // opposite shift and a mask of 7.
    Model& m = config.model;
    m.addVoiceTelemetry();
    VoiceTelemetry& v = m.telemVoice.data[m.telemVoice.count - 1];
    v.deviceId = id;
    v.param = param;
    v.flags = uint8_t(VOICE_ITEM_ANNOUNCED | kind << VOICE_ITEM_KIND_SHIFT);
}

}  // namespace

// The frame at 60 ms shows the empty list, KEY_3 at 100 adds the entry, and the frame at 300 shows
// it. The delete key changes from a plain image to an active icon once there is something to
// delete.
TEST(FormVoiceSingleOutput, AnEmptyListAddsItsFirstEntryFocusedAndNumbered)
{
    Harness h;
    FormVoiceSingleOutput* form = new FormVoiceSingleOutput(nullptr);
    EXPECT_EQ(form->body->componentCount(), 0);
    EXPECT_EQ(form->softButtons[3].type, SOFTKEY_IMAGE);  // nothing to delete
    EXPECT_EQ(form->softButtons[2].type, SOFTKEY_ICON_ALT);
    bool empty = false, added = false;
    // Starts at a value that no check expects, so the test fails if the callback does not reach
    // its 300 ms branch.
    int focused = -2;
    h.onPause = [&] {
        if (h.now() == 60)
            empty = screentext::showsTitle(h.frame(), MSG_VOICE_OUTPUT)
                && screentext::showsText(h.frame(), MSG_SENSOR) && !screentext::showsText(h.frame(), "1)");
        if (h.now() == 300) {
            h.saveFrame("voicesingle_added");
            added = screentext::showsRow(h.frame(), "1)", "...");
            focused = form->body->focusedIndex;
            EXPECT_EQ(form->softButtons[3].type, SOFTKEY_ICON_ALT);
        }
    };
    tap(h, 100, {KEY_3});
    tap(h, 400, {KEY_5});
    h.run(form, 50);
    EXPECT_TRUE(empty);
    EXPECT_TRUE(added);
    EXPECT_EQ(focused, 0);
    ASSERT_EQ(config.model.telemVoice.count, 1);
    // A new entry has neither a source nor a switch, which is why its row reads "...".
    EXPECT_EQ(config.model.telemVoice.data[0].deviceId, 0u);
    EXPECT_FALSE(config.model.telemVoice.data[0].sw.isAssigned());
}

// Ten entries are the limit. The key press still returns true, so it counts as handled even though
// nothing is added.
TEST(FormVoiceSingleOutput, AFullListLooksInactiveAndAddsNothing)
{
    Harness h;
    for (int i = 0; i < 10; ++i)
        seedEntry(0, 4, 3);
    FormVoiceSingleOutput form(nullptr);
    EXPECT_EQ(form.softButtons[2].type, SOFTKEY_IMAGE);
    EXPECT_TRUE(form.buttonClicked(KEY_3, 0));
    EXPECT_EQ(config.model.telemVoice.count, 10);
    EXPECT_EQ(form.body->componentCount(), 10);
}

// The parameters 4, 2 and 3 are receiver voltage, antenna 1 and antenna 2. Deleting row 1 leaves 4
// and 3, so "Antenna 2" moves up to number 2 and the focus stays on index 1, now on that entry.
TEST(FormVoiceSingleOutput, DeletingTheMiddleEntryRenumbersAndKeepsTheFocus)
{
    Harness h;
    seedEntry(0, 4, 3);
    seedEntry(0, 2, 3);
    seedEntry(0, 3, 3);
    FormVoiceSingleOutput* form = new FormVoiceSingleOutput(nullptr);
    bool renumbered = false;
    int focused = -2;
    h.onPause = [&] {
        // The focus has to be on the middle row before KEY_4 arrives at 100 ms, because the
        // deletion applies to the focused entry.
        if (h.now() == 60)
            form->body->setFocus(true, 1);
        if (h.now() == 300) {
            h.saveFrame("voicesingle_deleted");
            const QImage frame = h.frame();
            renumbered = screentext::showsRow(frame, "1)", MSG_VOLTAGE_RX)
                && screentext::showsRow(frame, "2)", "Antenna 2") && !screentext::showsText(frame, "3)");
            focused = form->body->focusedIndex;
        }
    };
    tap(h, 100, {KEY_4});
    tap(h, 400, {KEY_5});
    h.run(form, 50);
    EXPECT_TRUE(renumbered);
    EXPECT_EQ(focused, 1);
    ASSERT_EQ(config.model.telemVoice.count, 2);
    EXPECT_EQ(config.model.telemVoice.data[1].param, 3);
}

// Checks which row of the choice a stored source opens on. For receiver values, id 0, kinds 2 and
// 3 lead to the same row: parameter 4 gives index 1 with either. Kind 1 matches nothing and falls
// back to index 0, as does an unknown sensor.
TEST(FormVoiceSingleOutput, StoredEntriesFindTheirChoiceWithAValueKindAsATelemetryKind)
{
    struct Case {
        const char* name;
        uint32_t id;
        uint8_t param, kind;
        int shown;
    };
    const Case cases[] = {
        {"empty", 0, 0, 0, 0},
        {"voltage, kind 3", 0, 4, 3, 1},
        {"voltage, kind 2", 0, 4, 2, 1},
        {"antenna 1", 0, 2, 3, 2},
        {"signal quality", 0, 12, 3, 4},
        {"missing sensor", 0x7000, 5, 2, 0},
        {"a timer kind for a receiver value", 0, 4, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        seedEntry(c.id, c.param, c.kind);
        FormVoiceSingleOutput form(nullptr);
        ASSERT_EQ(form.valueBoxes.count, 1);
        EXPECT_EQ(form.valueBoxes.data[0]->index, c.shown);
    }
    // Ties the table to the cases above: index 1 of the choice stands for parameter 4.
    EXPECT_EQ(FormVoiceSingleOutput::ParamList[1], 4);
}

// The value box shows index 0 for the missing sensor, so a switch edit that also stored the box's
// choice would wipe the id 0x7000. The comparison of the saved models allows a change of the
// switch alone.
TEST(FormVoiceSingleOutput, ASwitchEditKeepsTheIdOfAMissingSensorAndAChoiceWritesTheSource)
{
    Harness h;
    seedEntry(0x7000, 5, 2);  // no such sensor in the model
    const auto before = soundformfiles::savedModel();
    FormVoiceSingleOutput form(nullptr);
    form.switchBoxes.data[0]->item.setSwitchFunc(8, config.control.items[8].id, 4000);
    form.selectedIndexChanged(form.switchBoxes.data[0]);
    // The reference stays good through both edits because no entry is added or removed meanwhile.
    const VoiceTelemetry& v = config.model.telemVoice.data[0];
    EXPECT_EQ(v.deviceId, 0x7000u);
    EXPECT_EQ(v.param, 5);
    const auto afterSwitch = soundformfiles::savedModel();
    soundformfiles::expectOnlyChanged(before, afterSwitch, {"Telem-Voice/Data/0/Sw"});
    // Choosing "Antenna 2" writes id, parameter and kind.
    form.valueBoxes.data[0]->setIndex(3);
    form.selectedIndexChanged(form.valueBoxes.data[0]);
    EXPECT_EQ(v.deviceId, 0u);
    EXPECT_EQ(v.param, 3);
    EXPECT_EQ((v.flags >> VOICE_ITEM_KIND_SHIFT) & 7, 3);
    // The switch assigned by the first edit must outlast the change of source.
    EXPECT_EQ(v.sw.id, config.control.items[8].id);
}

}  // namespace test_formvoicesingleoutput
