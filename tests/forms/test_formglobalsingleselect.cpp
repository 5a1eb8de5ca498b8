// The "Select Option" chooser of a digital trim's scope in the harness: the row focused for each
// choice it is opened with (also one past the four rows), and what F1, Esc, F5 and Enter answer.

#include "formharness.h"
#include "forms/formglobalsingleselect.h"
#include "gui/formmanager.h"
#include "keyschedule.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"

#include <gtest/gtest.h>

#include <string>

namespace test_formglobalsingleselect {

using formharness::Harness;

TEST(GlobalSingleSelect, OpensOnTheStoredChoiceAndAnswersByKey)
{
    struct Case {
        int opened;
        const char* keys;
        int focused;  // before the keys
        long answer;
    };
    const Case cases[] = {
        {0, "E", 0, 0},
        {1, "5", 1, 1},
        {2, "U 5", 2, 3},
        {3, "X", 3, 3},
        {3, "E", 3, 3},
        {3, "DDD 5", 3, 0},
        {3, "U 1", 3, 3},
        // A group beyond B: the last row has the focus; Esc answers the stored value, Enter the row.
        {9, "X", 3, 9},
        {9, "E", 3, 3},
        {-1, "5", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.opened) + " " + c.keys);
        Harness h;
        auto* form = new FormGlobalSingleSelect(c.opened);
        int focused = -2;
        QImage frame;
        h.onPause = [&] {
            if (h.now() == 60) {
                focused = form->focusedIndex;
                frame = h.frame();
            }
        };
        h.run(form, ticksFor(schedule(h, c.keys, 100)));
        EXPECT_EQ(focused, c.focused);
        EXPECT_EQ(Harness::top(), nullptr);
        EXPECT_EQ(FormManager::instance()->returnValue, c.answer);
        EXPECT_TRUE(screentext::showsTitle(frame, MSG_SELECT_OPTION));
        const std::string groupB = std::string(Locale::get(MSG_FLIGHT_MODE_GROUP)->text) + " B";
        EXPECT_TRUE(screentext::showsText(frame, groupB.c_str(), screentext::FORM_BODY));
    }
}

}  // namespace test_formglobalsingleselect
