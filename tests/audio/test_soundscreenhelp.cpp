// A short Menu press on each sound, alarm and voice screen asks for that screen's help page.

#include <gtest/gtest.h>

#include "audio/formalarmedit.h"
#include "audio/formalarmmorse.h"
#include "audio/formalarms.h"
#include "audio/formaudiooptions.h"
#include "audio/formeventsound.h"
#include "audio/formmicrophone.h"
#include "audio/formsoundofcontrol.h"
#include "audio/formsoundvolume.h"
#include "audio/formsystemsound.h"
#include "audio/formvario.h"
#include "audio/formvoiceoutput.h"
#include "audio/formvoicesensors.h"
#include "audio/formvoicesingleoutput.h"
#include "formharness.h"
#include "model/config.h"

#include <functional>

namespace test_soundscreenhelp {

TEST(SoundScreenHelp, AShortMenuPressAsksForTheScreensPage)
{
    // The forms are given as functions, not as ready objects, so that each is built inside the
    // loop once its harness exists. Several screens share a page: the three alarm screens ask for
    // 6 and the three voice screens for 90.
    const struct {
        const char* name;
        std::function<Form*()> open;
        int page;
    } screens[] = {
        {"Alarms", [] { return new FormAlarms(); }, 6},
        {"Alarm", [] { return new FormAlarmEdit(0); }, 6},
        {"Morse", [] { return new FormAlarmMorse(); }, 6},
        {"Vario", [] { return new FormVario(); }, 87},
        {"Audio options", [] { return new FormAudioOptions(); }, 8},
        {"Sounds on Event", [] { return new FormEventSound(); }, 68},
        {"Microphone", [] { return new FormMicrophone(); }, 46},
        {"Sound of Prop. Controls", [] { return new FormSoundOfControl(); }, 69},
        {"Sound Volume", [] { return new FormSoundVolume(); }, 70},
        {"System Sound", [] { return new FormSystemSound(); }, 73},
        {"Voice Output", [] { return new FormVoiceOutput(); }, 90},
        {"Sensors & Variables", [] { return new FormVoiceSensors(&config.model); }, 90},
        {"Single announcements", [] { return new FormVoiceSingleOutput(&config.model); }, 90},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        formharness::Harness h;
        // Page 0 is not expected by any screen, so a Menu press without effect fails the
        // comparison.
        int page = 0;
        // The key goes down at 100 ms and is held for 40, which makes it the short press; the page
        // is read at 400, well after its release.
        h.press(KEY_MENU, 100, 40);
        h.onPause = [&] {
            if (h.now() == 400)
                page = formharness::helpPageAsked();  // no page in the folder: the status box names it
        };
        // These presses close what is open so that the run can end. They start after the page has
        // been read and therefore cannot influence the result.
        h.press(KEY_ESC, 500, 40);
        h.press(KEY_5, 700, 40);
        h.press(KEY_ESC, 900, 40);
        h.run(s.open(), 60);
        EXPECT_EQ(page, s.page);
    }
}

}  // namespace test_soundscreenhelp
