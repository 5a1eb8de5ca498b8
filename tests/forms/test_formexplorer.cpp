// "File Browser" through the form manager: the memory-card row loops the file chooser and opens
// the viewer a chosen file asks for, the device rows list only devices that keep files (and only
// below such devices), and follow the device list tick by tick.

#include "formharness.h"
#include "forms/formexplorer.h"
#include "forms/formhtmlviewer.h"
#include "forms/formimagedata.h"
#include "gui/buttonbox.h"
#include "gui/formselectfile.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/row.h"
#include "keyschedule.h"
#include "model/config.h"
#include "picturefiles.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/utils.h"
#include "screentext.h"
#include "telemetry/devicestruct.h"
#include "telemetry/formfiletransferdialog.h"
#include "timedprobes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace test_formexplorer {

using formharness::Harness;

namespace {

FormExplorer* browser()
{
    return dynamic_cast<FormExplorer*>(Harness::top());
}

// The first Label text of every row of a form, and a link's text.
std::vector<std::string> rowTexts(Form& f)
{
    std::vector<std::string> out;
    for (int i = 0; i < f.componentCount(); i++) {
        FormComponent* c = f.getComponent(i);
        std::string text;
        if (auto* link = dynamic_cast<LinkSmall*>(c)) {
            text = link->text.text;  // the drawn arrow leaves its blank behind
            text.erase(text.find_last_not_of(' ') + 1);
        } else if (auto* row = dynamic_cast<Row*>(c))
            for (int k = 0; k < row->childCount && text.empty(); k++)
                if (auto* label = dynamic_cast<Label*>(row->children[k]))
                    text = label->text.text;
        out.push_back(text);
    }
    return out;
}

// Moves the focus of the top form onto the row whose text starts with `text`.
bool focusRow(const std::string& text)
{
    Form* top = Harness::top();
    if (!top)
        return false;
    const std::vector<std::string> texts = rowTexts(*top);
    for (size_t i = 0; i < texts.size(); i++)
        if (texts[i].rfind(text, 0) == 0)
            return top->setFocus(true, int(i));
    return false;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

struct Screen {
    Harness h;
    timedprobes::TimedProbes probes{h};

    Screen()
    {
        config.model.runState = 1;
        deviceSettings.reset(true);
    }
    void at(uint32_t t, std::function<void()> probe) { probes.at(t, std::move(probe)); }
    int run(uint32_t ms) { return h.run(new FormExplorer(), int(ms / Harness::TICK_MS)); }
};

std::string titleOfTop()
{
    Form* top = Harness::top();
    return top && top->title ? top->title->text : "";
}

}  // namespace

TEST(FormExplorer, ListsOnlyDevicesThatKeepFilesBelowDevicesThatDo)
{
    Screen s;
    deviceSettings.addDevice(0x0A01, 0, 1, 0, 0, 1, 4, "Store", 1, 1, 4);
    deviceSettings.addDevice(0x0A02, 0, 2, 0x0A01, 2, 1, 0, "R", 1, 1, 4);       // port 2
    deviceSettings.addDevice(0x0A03, 0, 3, 0, 0, 1, 2, "Plain", 1, 1, 0);        // no file transfer
    deviceSettings.addDevice(0x0A04, 0, 4, 0x0A03, 1, 1, 0, "Hidden", 1, 1, 4);  // below "Plain"
    deviceSettings.addDevice(0x0A05, 0, 5, 0, 0, 1, 0, "", 1, 1, 4);             // no name
    std::vector<std::string> texts;
    QImage frame;
    s.at(200, [&] {
        texts = rowTexts(*browser());
        frame = s.h.frame();
    });
    s.run(300);
    EXPECT_EQ(
        texts,
        (std::vector<std::string>{Locale::get(MSG_SD_CARD)->text, "Store         ", "R             [2]"}));
    EXPECT_TRUE(screentext::showsTitle(frame, MSG_FILE_BROWSER));
    EXPECT_TRUE(screentext::showsText(frame, MSG_SD_CARD, screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsText(frame, "Store", screentext::FORM_BODY));
    EXPECT_FALSE(screentext::showsText(frame, "Hidden", screentext::FORM_BODY));
}

TEST(FormExplorer, EnterOnADeviceOpensItsFileTransferAndAStateChangeOnlySwitchesTheIcon)
{
    Screen s;
    deviceSettings.addDevice(0x0A01, 0, 1, 0, 0, 1, 0, "Store", 1, 1, 4);
    deviceSettings.devices.data[0].state = DEVICE_ACTIVE;
    FormComponent* rowBefore = nullptr;
    FormComponent* rowAfter = nullptr;
    const Image* iconBefore = nullptr;
    const Image* iconAfter = nullptr;
    bool dialog = false;
    s.at(200, [&] {
        rowBefore = browser()->getComponent(1);
        iconBefore = browser()->rowTable.data[0].icon->image;
        deviceSettings.devices.data[0].state = DEVICE_NOT_ANSWERING;
    });
    s.at(220, [&] {
        rowAfter = browser()->getComponent(1);
        iconAfter = browser()->rowTable.data[0].icon->image;
        deviceSettings.devices.data[0].state = DEVICE_ACTIVE;  // a lost device closes its dialog
    });
    s.at(500, [&] { dialog = dynamic_cast<FormFileTransferDialog*>(Harness::top()) != nullptr; });
    schedule(s.h, "UE", 300);
    s.run(600);
    EXPECT_EQ(iconBefore, &Images::ConfirmSmall);
    EXPECT_EQ(iconAfter, &Images::RejectSmall);
    EXPECT_EQ(rowAfter, rowBefore);
    EXPECT_TRUE(dialog);
}

// The card row: a chosen file opens its viewer on the path as chosen, then the chooser comes
// back at that path; a sound file or a name without an extension opens nothing.
TEST(FormExplorer, TheCardRowLoopsTheChooserAndOpensTheViewerAFileAsksFor)
{
    struct Case {
        const char* file;
        const char* opens;  // "image", "page" or "" (the chooser again)
    };
    const Case cases[]
        = {{"logo.png", "image"}, {"Photo.JPEG", "image"}, {"notes.txt", "page"}, {"page.HTM", "page"},
           {"beep.wav", ""},      {"song.MP3", ""},        {"README", ""},        {"data.bin", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Screen s;
        createDir("./Img");
        const std::string path = std::string("Img/") + c.file;
        writeFile(path, std::string(c.opens) == "image" ? solidPng(8, 8, 255, 0, 0) : "text");
        std::string chooserTitle, viewerPath, again;
        bool image = false, page = false;
        FormExplorer* form = nullptr;
        s.at(200, [&] {
            form = browser();
            form->cardPath.assign("Img");
        });
        s.at(400, [&] {
            chooserTitle = titleOfTop();
            focusRow(c.file);
        });
        s.at(600, [&] {
            if (auto* viewer = dynamic_cast<FormImageData*>(Harness::top())) {
                image = true;
                viewerPath = viewer->currentPath().text;
            }
            page = dynamic_cast<FormHtmlViewer*>(Harness::top()) != nullptr;
        });
        std::string cardPath;
        s.at(900, [&] {
            if (dynamic_cast<FormSelectFile*>(Harness::top()))
                again = titleOfTop();
            cardPath = form->cardPath.text;
        });
        const std::string opens = c.opens;
        // Enter on the card row, Enter on the file, then Esc out of a viewer.
        s.h.press(KEY_ENTER, 300, 40);
        s.h.press(KEY_ENTER, 500, 40);
        if (!opens.empty())
            s.h.press(KEY_ESC, 700, 40);
        if (opens == "image")
            s.h.press(KEY_ESC, 780, 40);  // the first press brings the viewer's keys back
        s.h.press(KEY_ESC, 1000, 40);     // up from Img
        s.h.press(KEY_ESC, 1080, 40);     // out of the chooser: the loop ends
        s.run(1200);
        EXPECT_EQ(chooserTitle, Locale::get(MSG_FILE_BROWSER)->text);
        EXPECT_EQ(image, opens == "image");
        EXPECT_EQ(page, opens == "page");
        if (image) {
            EXPECT_NE(viewerPath.find(c.file), std::string::npos)
                << viewerPath;  // as chosen, not upper-cased
        }
        EXPECT_EQ(again, Locale::get(MSG_FILE_BROWSER)->text);
        EXPECT_EQ(cardPath.rfind("Img", 0), 0u) << cardPath;  // reopened where the file was
        EXPECT_EQ(Harness::top(), form);
    }
}

}  // namespace test_formexplorer
