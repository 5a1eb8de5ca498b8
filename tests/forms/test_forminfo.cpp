// The Info screen in the harness on virtual time: the module lines by model and trainer mode, the
// wait icons that blink on odd seconds while a link is silent, the processor rows, and the held
// combination that adds the build lines once.

#include <gtest/gtest.h>

#include "formharness.h"
#include "forms/forminfo.h"
#include "gui/buttonbox.h"
#include "gui/label.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/saveall.h"
#include "runtime/globals.h"
#include "runtime/radiolink.h"

#include <algorithm>
#include <string>
#include <vector>

namespace test_forminfo {

using formharness::Harness;
using formharness::tap;

namespace {

// The texts of every label of the screen, row by row ("caption|value").
std::vector<std::string> lines(Form& form)
{
    std::vector<std::string> out;
    for (int i = 0; i < form.componentCount(); ++i) {
        FormComponent* c = form.getComponent(i);
        if (auto* label = dynamic_cast<Label*>(c)) {
            out.push_back(label->text.text);
        } else if (auto* row = dynamic_cast<Row*>(c)) {
            std::string line;
            for (int k = 0; k < row->childCount; ++k)
                if (auto* l = dynamic_cast<Label*>(row->children[k]))
                    line += std::string(line.empty() ? "" : "|") + l->text.text;
            out.push_back(line);
        }
    }
    return out;
}

}  // namespace

TEST(FormInfo, ModuleLinesFollowTheModelAndTheTrainerMode)
{
    const uint32_t id1 = (2u << 16) | 1u, id2 = (4u << 16) | 3u, id900 = (6u << 16) | 5u;
    struct Case {
        const char* name;
        int32_t trainer;
        uint8_t radioFlags;
        std::string txs, txb;
    };
    const Case cases[] = {
        {"no trainer, no 900 MHz link", TRAINER_OFF, 0, "TXS:       -", "TXB:       -"},
        {"teacher", TRAINER_TEACHER, 0, "TXS: 00003:00004", "TXB:       -"},
        {"double path and 900 MHz", TRAINER_DOUBLE_PATH, RADIO_RX900, "TXS: 00003:00004", "TXB: 00005:00006"},
        {"student, 900 MHz", TRAINER_STUDENT, RADIO_RX900, "TXS:       -", "TXB: 00005:00006"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        config.trainerMode = c.trainer;
        config.model.receiverId1 = id1;
        config.model.receiverId2 = id2;
        config.model.rxId900 = id900;
        config.model.radioFlags = c.radioFlags;
        FormInfo* form = new FormInfo();
        EXPECT_STREQ(form->idLabels[FormInfo::MODULE_TXP]->text.text, "TXP: 00001:00002");
        EXPECT_EQ(form->idLabels[FormInfo::MODULE_TXS]->text.text, c.txs);
        EXPECT_EQ(form->idLabels[FormInfo::MODULE_TXB]->text.text, c.txb);
        tap(h, 600, {KEY_5});
        h.onPause = [&] {
            if (h.now() == 560) {
                EXPECT_TRUE(h.saveFrame(std::string("forminfo_") + c.name));
            }
        };
        h.run(form, 100);
        EXPECT_EQ(formVec.count, 0);
    }
}

TEST(FormInfo, WaitIconsBlinkOnOddSecondsWhileALinkIsSilent)
{
    Harness h;
    h.timestampsFollowTheClock(1000);  // even at harness time 0
    config.trainerMode = TRAINER_TEACHER;
    config.model.radioFlags = RADIO_RX900;
    FormInfo* form = new FormInfo();
    std::vector<std::string> seen, expected;  // per 500 ms: the three icons, '1' shown
    h.onPause = [&] {
        packetTimeout1 = 5000;  // silent
        packetTimeout2 = 100;   // packets arrive
        packetTimeout900 = 2000;
        // Every 500 ms the screen's own refresh, read against the second it saw.
        if (h.now() % 500 == 200 && h.now() > 500) {
            form->timerCallback();
            std::string icons;
            for (Buttonbox* icon : form->waitIcons)
                icons += icon->isVisible() ? '1' : '0';
            seen.push_back(icons);
            expected.push_back(Config::getTimestamp() % 2 ? "101" : "000");
        }
    };
    tap(h, 4100, {KEY_ESC});
    h.run(form, 300);
    ASSERT_GE(seen.size(), 6u);
    // TXP and TXB blink with a period of 2 s, shown on odd seconds; TXS, whose link answers, never.
    EXPECT_EQ(seen, expected);
    for (size_t i = 0; i + 4 < seen.size(); ++i) {
        EXPECT_NE(seen[i], seen[i + 2]);
        EXPECT_EQ(seen[i], seen[i + 4]);
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), "101"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "000"), seen.end());
}

TEST(FormInfo, ProcessorRowsComeInTheirOrderWithTheEmptyTable)
{
    Harness h;
    FormInfo form;
    const std::vector<std::string> all = lines(form);
    std::vector<std::string> processors(all.end() - 10, all.end());
    const char* names[] = {"GUI", "COM", "TXP", "TXS", "TXB", "SWR", "SWL", "PWR", "ZTF", "ESP"};
    for (size_t i = 0; i < processors.size(); ++i)
        EXPECT_EQ(processors[i], std::string(names[i]) + "|    0:    0  HW=0.00 SW=0.00");
    EXPECT_EQ(all[0], "Product |ORVA TB-24 II");
    EXPECT_EQ(all[1], "Version |6.03.1949-CJ");
    EXPECT_EQ(all[2], "SD Card Free |512.0MB of 4096.0MB");

    mcuIdRecords[5] = McuIdRecord{0x010A, 0, 123, 45678, 0x0B02};
    FormInfo withFigures;
    EXPECT_EQ(lines(withFigures)[all.size() - 10], "GUI|  123:45678  HW=1.0A SW=B.02");
}

TEST(FormInfo, HeldCombinationAddsTheBuildLinesOnceAndKeepsTheFocus)
{
    Harness h;
    FormInfo* form = new FormInfo();
    size_t before = 0, during = 0, after = 0;
    int focusBefore = -1, focusAfter = -1;
    tap(h, 100, {KEY_UP});  // the version row
    h.press(KEY_1 | KEY_2, 400, 2500);
    h.press(KEY_1 | KEY_2, 3200, 2500);  // a second hold builds them again, still once
    h.onPause = [&] {
        if (h.now() == 300) {
            before = lines(*form).size();
            focusBefore = form->focusedIndex;
        }
        if (h.now() == 3000)
            during = lines(*form).size();
        if (h.now() == 5900) {
            after = lines(*form).size();
            focusAfter = form->focusedIndex;
            EXPECT_TRUE(h.saveFrame("forminfo_build_lines"));
        }
    };
    tap(h, 6000, {KEY_ESC});
    h.run(form, 400);
    EXPECT_EQ(during, before + 2);
    EXPECT_EQ(after, before + 2);
    EXPECT_EQ(focusAfter, focusBefore);
    EXPECT_EQ(formVec.count, 0);
}

}  // namespace test_forminfo
