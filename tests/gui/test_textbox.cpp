// The text field: its drawing with and without the edit mark, and the entry form it opens for the
// active language (checked by its type and its edit line on the drawn frame), the text typed there
// coming back into the field with one change callback.

#include "formharness.h"
#include "gui/display.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/formtextbox.h"
#include "gui/formtextboxjp.h"
#include "gui/formtextboxzh.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/textbox.h"
#include "keyschedule.h"
#include "lcdhost.h"
#include "runtime/globals.h"
#include "testcomponents.h"
#include "textentrytest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace test_textbox {

using formharness::Harness;
using textentry::ActiveLanguage;
using textentry::Kind;

namespace {

Form* formWith(FormComponent* field)
{
    Form* form = new Form();
    Row* row = new Row();
    row->addComponent(new Label("Name", false, 5, FONT_STD));
    row->addComponent(field);
    form->addComponent(row);
    return form;
}

FormTextboxBase* topEntryForm()
{
    if (!formVec.count)
        return nullptr;
    return dynamic_cast<FormTextboxBase*>(formVec.data[formVec.count - 1]);
}

}  // namespace

TEST(Textbox, OpensTheEntryFormOfTheActiveLanguage)
{
    struct Case {
        const char* language;  // null: none chosen
        Kind kind;
    };
    const Case cases[] = {{nullptr, Kind::Latin}, {"jp", Kind::Japanese}, {"zh", Kind::Chinese}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language ? c.language : "none");
        Harness h;
        std::unique_ptr<ActiveLanguage> language(c.language ? new ActiveLanguage(c.language) : nullptr);
        Textbox* box = new Textbox(String("Glider"), 12, FONT_STD, true);
        CallbackLog log;
        log.listen(box);
        int callbacksWhileOpen = -1;
        h.onPause = [&]() {
            if (topEntryForm())
                callbacksWhileOpen = log.count(box);
        };
        h.run(formWith(box), ticksFor(schedule(h, "E")));

        FormTextboxBase* entry = topEntryForm();
        ASSERT_NE(entry, nullptr);
        const bool latin = dynamic_cast<FormTextbox*>(entry) != nullptr;
        const bool japanese = dynamic_cast<FormTextboxJp*>(entry) != nullptr;
        const bool chinese = dynamic_cast<FormTextboxZh*>(entry) != nullptr;
        EXPECT_EQ(latin, c.kind == Kind::Latin);
        EXPECT_EQ(japanese, c.kind == Kind::Japanese);
        EXPECT_EQ(chinese, c.kind == Kind::Chinese);
        EXPECT_STREQ(entry->editText.text, "Glider");
        EXPECT_EQ(entry->maxLength, 12);
        EXPECT_TRUE(entry->countBytes);
        EXPECT_EQ(callbacksWhileOpen, 0);  // not before the entry form closes
        textentry::expectEditLine(h.frame(), textentry::layoutOf(c.kind), *entry);
        h.saveFrame(std::string("textbox_entry_") + (c.language ? c.language : "latin"));
    }
}

TEST(Textbox, TakesTheTypedTextAndCallsBackWhateverTheFormAnswered)
{
    struct Case {
        const char* what;
        const char* keys;
        bool changed;
    };
    const Case cases[] = {
        {"typed and confirmed", "E U E 5", true},
        {"left with Esc", "E X", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        Textbox* box = new Textbox(String("Glider"), 12, FONT_STD, false);
        CallbackLog log;
        log.listen(box);
        h.run(formWith(box), ticksFor(schedule(h, c.keys)) + 20);
        EXPECT_EQ(topEntryForm(), nullptr);
        EXPECT_EQ(std::string(box->text.text) != "Glider", c.changed) << box->text.text;
        EXPECT_EQ(log.count(box), 1);
    }
}

TEST(Textbox, DrawsTheEditMarkOnlyWhenFocusable)
{
    lcdhost::ensureHeap();  // FreeType's memory: before the first font
    testgui::ensureLcd();
    const Font start(FONT_STD);
    const uint32_t screen = 0x808080;  // grey: the text and the mark are black
    const int W = 200;
    const int fh = Font::getFontHeight(FONT_STD);
    const int textWidth = Font::getTextWidth(FONT_STD, "Glider");
    struct Case {
        bool focusable;
        int textRight;  // the right end of the text area
    };
    const Case cases[] = {{true, W - 5 - 16 - 5}, {false, W - 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focusable);
        Textbox box(String("Glider"), 12, FONT_STD, false);
        box.disableFocus(!c.focusable);
        testgui::ensureLcd(0xFF808080);
        DisplayAdapter root(nullptr);
        DisplayAdapter view(&root);
        view.setDimensions(0, 0, W, fh);
        box.printComponent(&view, false);
        int markInk = 0;
        for (int x = c.textRight; x < W; ++x)  // right of the text area: only the mark
            for (int y = 0; y < fh; ++y)
                markInk += testgui::pixel(x, y) != screen;
        EXPECT_EQ(markInk > 0, c.focusable);
        // The text ends at the area's right end: its last inked column is just before it.
        int lastInk = -1;
        for (int x = 0; x < W; ++x)
            for (int y = 0; y < fh; ++y)
                if (testgui::pixel(x, y) != screen && x < c.textRight)
                    lastInk = std::max(lastInk, x);
        EXPECT_LE(lastInk, c.textRight - 1);
        EXPECT_GE(lastInk, c.textRight - 4);
        EXPECT_GE(lastInk, textWidth);
    }
}

}  // namespace test_textbox
