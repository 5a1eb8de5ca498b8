// "Select Model" in the harness: a list source of the test's own (pages, neighbours, swaps,
// deletions and their failures) behind the model-list seam, keys on the virtual clock, the soft
// keys' styles and the focus after each key, the description pop-up in the frame, the lock, the
// receiver-switch recheck, and model files loaded through the file-open hand-off from a
// temporary user-data folder.

#include "cwdfiles.h"
#include "filesizelimit.h"
#include "formharness.h"
#include "forms/formselectmodel.h"
#include "forms/formviolatedinputs.h"
#include "forms/menutables.h"
#include "gui/formmanager.h"
#include "gui/label.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/model_timer.h"
#include "model/saveall.h"
#include "platform/hostfiles.h"
#include "runtime/hostcontrols.h"
#include "runtime/localecpp.h"
#include "runtime/standinlog.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace test_formselectmodel {

using formharness::Harness;
using formharness::ProbeForm;

using cwdfiles::exists;
using cwdfiles::readFile;

namespace {

// A stored list of the test's own: entry i is number i + 1, named by `names[i]`, in file
// "<number><name>.jsn"; swaps exchange the names, deletions remove them.
class TestList final : public ModelListSource {
public:
    std::vector<std::string> names;
    // Runs parallel to names by index, so whatever swaps or removes a name has to do the same
    // here.
    std::vector<std::string> descriptions;  // by name; "" none
    std::vector<std::string> log;
    std::vector<bool> options;  // getModels' last argument, per call
    // Both results are error codes: a non-zero one is returned after the call is logged and leaves
    // the list as it was.
    int swapResult = 0;
    int deleteResult = 0;

    explicit TestList(int count)
    {
        for (int i = 0; i < count; i++)
            names.push_back("M" + std::to_string(i + 1));
        descriptions.assign(size_t(count), "");
    }

    // An index outside the list gives a default item; getModels relies on this for a page without
    // a neighbour, where it asks for index -1 or for one past the end.
    ModelListItem item(int i) const
    {
        ModelListItem it;
        if (i < 0 || i >= int(names.size()))
            return it;
        it.number = uint16_t(i + 1);
        it.name.assign(names[size_t(i)].c_str());
        it.modelType = i % 4 + 1;
        // snprintf returns the length it needed, so a result of the buffer's size or more means a
        // cut name. Such a name would no longer match in deleteModel or as the configured model,
        // hence the failure.
        if (std::snprintf(it.fileName, sizeof it.fileName, "%04d%s.jsn", i + 1, names[size_t(i)].c_str())
            >= int(sizeof it.fileName))
            ADD_FAILURE() << "name too long for a list item's file name: " << names[size_t(i)];
        // A packed date: the years since 1980 from bit 9 up, the month in bits 5 to 8, the day
        // below. 44 gives 2024.
        it.fileDate = uint16_t((44 << 9) | (3 << 5) | 7);  // 2024/03/07
        it.description.assign(descriptions[size_t(i)].c_str());
        return it;
    }
    std::string fileOf(int i) const { return item(i).fileName; }

    // Returns a new page of up to 20 entries and the items on either side of it. With 123 models
    // and first 20 the page holds indexes 20 to 39, before is number 20 and after is number 41. A
    // first at the end of the list gives an empty page, which is what remains when the last page
    // loses its one entry.
    Vector<ModelListItem>* getModels(int first, int* total, ModelListItem* before, ModelListItem* after,
                                     bool option) override
    {
        options.push_back(option);
        *total = int(names.size());
        auto* page = new Vector<ModelListItem>(20);
        int i = first;
        for (; i < first + 20 && i < int(names.size()); i++)
            page->append(item(i));
        *before = item(first - 1);
        *after = item(i);
        return page;
    }
    // The numbers stay in place and the names change over: swapping 2 and 3 leaves M3 as number 2.
    // Both items must come from the list, as their number minus one is the index.
    int swapModels(ModelListItem& a, ModelListItem& b) override
    {
        log.push_back("swap " + std::to_string(a.number) + " " + std::to_string(b.number));
        if (swapResult)
            return swapResult;
        std::swap(names[a.number - 1u], names[b.number - 1u]);
        std::swap(descriptions[a.number - 1u], descriptions[b.number - 1u]);
        return 0;
    }
    // Numbers follow the position, so every entry behind the deleted one gets a new number and
    // file name: without 0002M2.jsn, M3 becomes 0002M3.jsn.
    int deleteModel(const char* fileName) override
    {
        log.push_back(std::string("delete ") + fileName);
        if (deleteResult)
            return deleteResult;
        for (size_t i = 0; i < names.size(); i++)
            if (fileOf(int(i)) == fileName) {
                names.erase(names.begin() + long(i));
                descriptions.erase(descriptions.begin() + long(i));
            }
        return 0;
    }
    // Each getModels call leaves one entry in options, so their count is the number of times the
    // form built its page.
    int builds() const { return int(options.size()); }
};

using formharness::statusText;

std::string message(int id)
{
    return Locale::get(LocaleMessages(id))->text;
}

// The harness with a home screen that opens the selection on its first tick, the test's list
// behind the seam, and answers to the file-open request.
class SelectModel : public ::testing::Test {
protected:
    Harness h;
    TestList list{123};
    FormSelectModel* form = nullptr;
    // The form's openSerial, or 0 until it has been seen on top. After the selection closes, form
    // still holds the old pointer, so the serial tells whether it may be used.
    uint32_t serial = 0;
    std::vector<std::string> answers;  // for the file-open requests, in turn; "" cancels
    int requests = 0;
    bool opened = false;
    uint32_t base = 0;  // harness time at the start of the case
    // Turns a time within the case into harness time. Keys and hooks are planned through it,
    // because the clock runs on from case to case.
    uint32_t at(uint32_t t) const { return base + t; }
    // Run once when the harness clock has reached their time.
    std::vector<std::pair<uint32_t, std::function<void()>>> hooks;

    void SetUp() override
    {
        // Cases in a loop share the harness clock: their times count from here.
        h.clearKeys();
        hooks.clear();
        answers.clear();
        requests = 0;
        base = h.now();
        // With this code the form opens without a password; the lock test puts 57 here instead.
        config.lockCode = 255;
        config.setModelFile("");
        config.model.init(true);
        config.model.runState = 1;
        TResetMenu();
        StandInLog::clear();
        setModelListSource(&list);
    }
    void TearDown() override
    {
        // An open selection may still call the list, so the forms close before the source is taken
        // away. The list is a member of the fixture and must not stay registered after it.
        h.closeAll();
        setModelListSource(nullptr);
    }

    // Opens FormSelectModel(fromMenu) over a home screen and runs `ticks` ticks; `prepare` may
    // set the form's page before it is shown.
    void open(bool fromMenu, int ticks, const std::function<void(FormSelectModel&)>& prepare = nullptr)
    {
        auto* home = new ProbeForm(20);
        opened = false;
        serial = 0;
        // prepare and fromMenu are captured by value because the home screen can outlive this
        // call: it is still open after run() returns, until closeAll().
        home->onTimer = [this, prepare, fromMenu] {
            // The home screen's timer ticks again once the selection has closed; without the flag
            // it would open a second one.
            if (opened)
                return false;
            opened = true;
            form = new FormSelectModel(fromMenu);
            if (prepare)
                prepare(*form);
            FormManager::instance()->addForm(form, true);
            return false;
        };
        // Each pause notes the selection's serial, then runs the hooks that are due, then answers
        // a file request. It captures just the fixture, so it may stay set after open() returns.
        h.onPause = [this] {
            if (Harness::topSerial() && form && !serial && Harness::top() == form)
                serial = form->openSerial;
            // A hook runs at the first pause at or after its time and is then emptied, so it runs
            // once. It must not add to hooks, which would invalidate this loop.
            for (auto& hook : hooks)
                if (hook.second && h.now() >= at(hook.first)) {
                    hook.second();
                    hook.second = nullptr;
                }
            if (!fileOpenRequest.load(std::memory_order_acquire))
                return;
            // The n-th request takes the n-th answer, and a request beyond the list gets an empty
            // name, which cancels.
            const size_t n = size_t(requests++);
            fileName = n < answers.size() ? QString::fromStdString(answers[n]) : QString();
            // The name is written before the flag is released, so a reader that acquires the
            // cleared flag also sees the new name.
            fileOpenRequest.store(false, std::memory_order_release);
        };
        h.run(home, ticks);
    }
    // The selection while it stays open, else null.
    FormSelectModel* open_() const { return serial && Harness::openForm(serial) ? form : nullptr; }

    // Row 0 is Back, the entries start at row 1 and Next is the last row; -1 means no focus. Like
    // styles() and rowName() it uses form directly, so open_() has to be checked first.
    int focusedRow() { return form->list->focusedIndex; }
    std::vector<int> styles() const
    {
        std::vector<int> s;
        for (int i = 0; i < 4; i++)
            s.push_back(form->softButtons[i].type);
        return s;
    }
    // The name on an entry's row; "" for the Back and Next rows.
    std::string rowName(int row)
    {
        // The range check also guards the casts below, which hold for entry rows. With 20 entries
        // there are 22 components, and rows 1 to 20 pass.
        if (row <= 0 || row >= form->list->componentCount() - 1)
            return "";
        auto* r = static_cast<Row*>(form->list->getComponent(row));
        return r && r->childCount > 1 ? static_cast<Label*>(r->children[1])->text.text : "";
    }
    // Plans 40 ms presses 300 ms apart and returns the time after the last. tap(300, {KEY_UP,
    // KEY_2}) presses at 300 and 600 and returns 900. It has to be called before open(), which
    // plays the whole run.
    uint32_t tap(uint32_t when, std::initializer_list<uint32_t> keys)
    {
        for (uint32_t k : keys) {
            h.press(k, this->at(when), 40);
            when += 300;
        }
        return when;
    }
};

// The ALT styles stand for a key shown as active, the plain ones for a key shown as inactive.
constexpr int ACTIVE_ICON = SOFTKEY_ICON_ALT;
constexpr int ACTIVE_TEXT = SOFTKEY_TEXT_ALT;
constexpr int INACTIVE_ICON = SOFTKEY_IMAGE;
constexpr int INACTIVE_TEXT = SOFTKEY_TEXT;

// ---- the first build ---------------------------------------------------------------------

TEST_F(SelectModel, FirstBuildShowsThePageAndFocusesTheCurrentModel)
{
    struct Case {
        const char* name;
        int models;
        int pageStart;
        int current;  // list index of the configured model, -1 none
        bool back;
        bool next;
        int entries;
        int focus;
        std::vector<int> styles;
    };
    // F1 and F2 are active as the entry has neighbours on both sides; F4 is inactive because the
    // current model cannot be deleted.
    const std::vector<int> middle{ACTIVE_ICON, ACTIVE_ICON, ACTIVE_TEXT,
                                  INACTIVE_ICON};  // on the current model
    const Case cases[] = {
        {"123 models, none current",
         123,
         0,
         -1,
         false,
         true,
         20,
         1,
         {ACTIVE_ICON, INACTIVE_ICON, ACTIVE_TEXT, ACTIVE_ICON}},
        {"current on the page", 123, 0, 4, false, true, 20, 5, middle},
        {"current on another page",
         123,
         0,
         40,
         false,
         true,
         20,
         1,
         {ACTIVE_ICON, INACTIVE_ICON, ACTIVE_TEXT, ACTIVE_ICON}},
        {"a middle page", 123, 20, 25, true, true, 20, 6, middle},
        {"the last page, current last",
         123,
         120,
         122,
         true,
         false,
         3,
         3,
         {INACTIVE_ICON, ACTIVE_ICON, ACTIVE_TEXT, INACTIVE_ICON}},
        {"exactly one page",
         20,
         0,
         19,
         false,
         false,
         20,
         20,
         {INACTIVE_ICON, ACTIVE_ICON, ACTIVE_TEXT, INACTIVE_ICON}},
        {"one model", 1, 0, -1, false, false, 1, 1, {INACTIVE_ICON, INACTIVE_ICON, ACTIVE_TEXT, ACTIVE_ICON}},
        {"no models",
         0,
         0,
         -1,
         false,
         false,
         0,
         -1,
         {INACTIVE_ICON, INACTIVE_ICON, INACTIVE_TEXT, INACTIVE_ICON}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest calls these two once per test, so the loop calls them for each case; the first
        // round also takes down what gtest has set up.
        TearDown();
        SetUp();
        // The assignment refills the same object, so the pointer registered in SetUp stays good.
        list = TestList(c.models);
        serial = 0;
        config.setModelFile(c.current >= 0 ? list.fileOf(c.current).c_str() : "");
        open(false, 20, [&](FormSelectModel& f) { f.pageStart = c.pageStart; });
        ASSERT_NE(open_(), nullptr);
        EXPECT_EQ(list.builds(), 1);
        // The Back and Next rows exist even where they are hidden: the last page with 3 entries
        // has 5 components.
        ASSERT_EQ(form->list->componentCount(), c.entries + 2);
        EXPECT_EQ(form->list->getComponent(0)->isVisible(), c.back);
        EXPECT_EQ(form->list->getComponent(c.entries + 1)->isVisible(), c.next);
        // The row is the index less the page start plus one: model 25 on the page from 20 is row
        // 6. Model 40 is not on the page from 0, so the focus falls on row 1.
        EXPECT_EQ(focusedRow(), c.focus);
        EXPECT_EQ(styles(), c.styles);
        EXPECT_EQ(form->softButtons[4].type, ACTIVE_TEXT);
        EXPECT_EQ(statusText(), "");  // "Loading..." went with the build
        // Without entries row 1 is the Next row, which has no name to compare.
        if (c.entries > 0) {
            EXPECT_EQ(rowName(1), list.names[size_t(c.pageStart)]);
        }
        EXPECT_FALSE(exists("Config.jsn"));  // opened at start-up: nothing saved
    }
}

TEST_F(SelectModel, FromTheMenusOnlyTheFirstBuildSavesEverything)
{
    bool savedFirst = false;
    // Removing the file at 250 ms, after the first build and before the key at 300, makes a save
    // by the second build visible: it would create the file again.
    hooks.push_back({250, [&] {
                         savedFirst = exists("Config.jsn");
                         std::remove("Config.jsn");
                     }});
    const uint32_t end = tap(300, {KEY_1});  // a rebuild after the move
    open(true, int(end / 20) + 10);
    ASSERT_NE(open_(), nullptr);
    EXPECT_TRUE(savedFirst);
    EXPECT_EQ(list.builds(), 2);
    EXPECT_FALSE(exists("Config.jsn"));
}

// ---- keys ------------------------------------------------------------------------------------

TEST_F(SelectModel, KeysMoveAndDeleteEntriesThroughTheList)
{
    struct Case {
        const char* name;
        int models;
        int pageStart;
        int current;                 // list index of the configured model (focused first), -1 none
        std::vector<uint32_t> keys;  // after the first build
        std::vector<std::string> log;
        int focus;              // row after the last rebuild
        int pageAfter;          // pageStart afterwards
        std::string firstName;  // the name in row 1 afterwards
        bool optionLast;        // getModels' option at the last build
        std::string message;    // the status line afterwards
        std::function<void(TestList&)> setup;
    };
    // The status line shows the text numbered 313 plus the error code: a swap that returns 4 gives
    // 317, a deletion that returns 22 gives 335.
    const std::string timeout = message(313 + 4);
    const std::string lockedMsg = message(313 + 22);
    // Up moves the focus one row on. On a later page without the current model it starts on the
    // Back row, so Up reaches the first entry. A swap across the page's edge leaves page and focus
    // where they are. Deleting number 21, alone on its page, leads back to page 0 with row 20
    // focused; the two cases that leave a page empty are the ones whose last build has the option
    // false.
    const Case cases[] = {
        {"F1 in the page", 123, 0, 1, {KEY_1}, {"swap 2 3"}, 3, 0, "M1", true, "", nullptr},
        {"F2 in the page", 123, 0, 1, {KEY_2}, {"swap 2 1"}, 1, 0, "M2", true, "", nullptr},
        {"F2 on the first entry of the first page", 123, 0, -1, {KEY_2}, {}, 1, 0, "M1", true, "", nullptr},
        {"F2 on the first entry, a neighbour before",
         123,
         20,
         -1,
         {KEY_UP, KEY_2},
         {"swap 21 20"},
         1,
         20,
         "M20",
         true,
         "",
         nullptr},
        {"F1 on the last entry, a neighbour after",
         123,
         0,
         19,
         {KEY_1},
         {"swap 20 21"},
         20,
         0,
         "M1",
         true,
         "",
         nullptr},
        {"F1 on the last entry of the last page", 3, 0, 2, {KEY_1}, {}, 3, 0, "M1", true, "", nullptr},
        {"a failing swap",
         123,
         0,
         -1,
         {KEY_1},
         {"swap 1 2"},
         1,
         0,
         "M1",
         true,
         timeout,
         [](TestList& l) { l.swapResult = 4; }},
        {"F3 does nothing", 123, 0, -1, {KEY_3}, {}, 1, 0, "M1", true, "", nullptr},
        {"F4 answered No", 123, 0, -1, {KEY_4, KEY_1}, {}, 1, 0, "M1", true, "", nullptr},
        {"F4 answered Yes",
         123,
         0,
         -1,
         {KEY_UP, KEY_4, KEY_5},
         {"delete 0002M2.jsn"},
         2,
         0,
         "M1",
         true,
         "",
         nullptr},
        {"F4 on the current model", 123, 0, 0, {KEY_4, KEY_5}, {}, 1, 0, "M1", true, "", nullptr},
        {"a failing delete",
         123,
         0,
         -1,
         {KEY_4, KEY_5},
         {"delete 0001M1.jsn"},
         1,
         0,
         "M1",
         true,
         lockedMsg,
         [](TestList& l) { l.deleteResult = 22; }},
        {"deleting the only entry of a page",
         21,
         20,
         -1,
         {KEY_UP, KEY_4, KEY_5},
         {"delete 0021M21.jsn"},
         20,
         0,
         "M1",
         false,
         "",
         nullptr},
        {"deleting the only entry of the first page",
         1,
         0,
         -1,
         {KEY_4, KEY_5},
         {"delete 0001M1.jsn"},
         -1,
         0,
         "",
         false,
         "",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        list = TestList(c.models);
        if (c.setup)
            c.setup(list);
        config.setModelFile(c.current >= 0 ? list.fileOf(c.current).c_str() : "");
        // tap takes a braced list and the keys are in a vector, so each is planned alone, starting
        // where the last one ended.
        uint32_t end = 300;
        for (uint32_t k : c.keys)
            end = tap(end, {k});
        open(false, int(end / 20) + 15, [&](FormSelectModel& f) { f.pageStart = c.pageStart; });
        ASSERT_NE(open_(), nullptr);
        // The log holds failed calls too, so an empty log proves that the form did not even ask
        // the list.
        EXPECT_EQ(list.log, c.log);
        EXPECT_EQ(focusedRow(), c.focus);
        EXPECT_EQ(form->pageStart, c.pageAfter);
        EXPECT_EQ(rowName(1), c.firstName);
        EXPECT_EQ(list.options.back(), c.optionLast);
        EXPECT_EQ(statusText(), c.message);
        EXPECT_EQ(Harness::top(), form);  // no question left open
    }
}

TEST_F(SelectModel, KeysBeforeTheFirstBuildAreSwallowedAndEscCloses)
{
    bool openAfterEarlyEsc = false;
    h.press(KEY_ESC, at(60), 40);  // before the first tick of the form's timer
    // The look at 300 ms lies between the two Esc presses; without it, closing on the early one
    // would give the same end.
    hooks.push_back({300, [&] { openAfterEarlyEsc = open_() != nullptr; }});
    h.press(KEY_ESC, at(400), 40);
    open(false, 30);
    EXPECT_TRUE(openAfterEarlyEsc);
    EXPECT_EQ(open_(), nullptr);
    EXPECT_EQ(requests, 0);
}

TEST_F(SelectModel, EnterOnTheBackAndNextRowsAsksForAFile)
{
    struct Case {
        const char* name;
        int current;
        uint32_t move;
        int row;
    };
    // The page starts at 20. Without a current model the focus is on the Back row already and Down
    // leaves it there; model 39 is row 20, so Up goes on to Next, row 21.
    const Case cases[] = {{"Back", -1, KEY_DOWN, 0}, {"Next", 39, KEY_UP, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        config.setModelFile(c.current >= 0 ? list.fileOf(c.current).c_str() : "");
        const uint32_t end = tap(300, {c.move, KEY_ENTER});
        open(false, int(end / 20) + 10, [](FormSelectModel& f) { f.pageStart = 20; });
        ASSERT_NE(open_(), nullptr);
        // answers is empty, so the request is cancelled and the selection stays open with its
        // focus unmoved.
        EXPECT_EQ(requests, 1);  // cancelled
        EXPECT_EQ(focusedRow(), c.row);
        // These rows hold no model, so there is nothing to move or delete and all four keys are
        // inactive.
        EXPECT_EQ(styles(), (std::vector<int>{INACTIVE_ICON, INACTIVE_ICON, INACTIVE_TEXT, INACTIVE_ICON}));
    }
}

// ---- the description pop-up -----------------------------------------------------------------

// The form's content area on the screen, under the header and the title.
constexpr int CONTENT_X = 10;
constexpr int CONTENT_Y = 108;
constexpr int CONTENT_W = 460;

TEST_F(SelectModel, DescriptionPopUpStandsBelowNearTheTopAndAboveFurtherDown)
{
    struct Case {
        const char* name;
        int current;
        const char* description;
        bool above;
    };
    const Case cases[] = {
        {"second entry", 1, "Two metres span", false},
        {"sixth entry", 5, "Two metres span", true},
        {"no description", 5, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        list.descriptions.assign(list.names.size(), c.description);
        config.setModelFile(list.fileOf(c.current).c_str());
        open(false, 20);
        ASSERT_NE(open_(), nullptr);
        const QImage frame = h.frame();
        h.saveFrame(std::string("selectmodel_popup_") + std::to_string(c.current) + c.description);
        const Font_Enum font = Font::getFont(0);
        // The case without a description looks for the usual text instead, since an empty one has
        // no ink whose absence could be checked.
        const char* text = *c.description ? c.description : "Two metres span";
        const int w = Font::getTextWidth(font, text);
        // The text ends 60 pixels left of the content's right edge: x is 410 less its width, so a
        // width of 100 starts at 310.
        const int x = CONTENT_X + CONTENT_W - w - 60;
        const int row = focusedRow();
        // getComponentsTop counts from the top of the list's content, so the scroll position comes
        // off to give the place on the screen.
        const int rowTop = CONTENT_Y + form->list->getComponentsTop(row) - form->list->scrollPosition;
        // The upper place is one font height and 2 pixels above the row; the lower one starts
        // right at the row's bottom edge.
        const int above = rowTop - Font::getFontHeight(font) - 2;
        const int below = rowTop + form->list->getComponent(row)->componentHeight();
        auto shownAt = [&](int y) {
            return Harness::inkMismatch(frame, x, y, text, font, GetColor(COLOR_TEXT),
                                        testgui::rgb(GetColor(COLOR_PANEL)))
                == 0;
        };
        // Both places are checked each time, so a pop-up drawn twice, on the wrong side or without
        // a description fails.
        EXPECT_EQ(shownAt(above), *c.description && c.above);
        EXPECT_EQ(shownAt(below), *c.description && !c.above);
    }
}

// ---- lock and receiver switch ----------------------------------------------------------------

TEST_F(SelectModel, LeftLockedItBuildsAndSavesNothing)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> passwordKeys;
        bool builds;
    };
    std::vector<uint32_t> unlock = formharness::passphraseKeys(57);
    unlock.push_back(KEY_5);  // Yes: nothing to save from here
    // The locked case comes first, so no Config.jsn from the unlocking case can be there when its
    // absence is checked.
    const Case cases[] = {{"stays locked", {KEY_ESC}, false}, {"unlocked", unlock, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        serial = 0;
        config.lockCode = 57;
        // The harness's own tap counts in harness time, unlike the fixture's, so the start goes
        // through at(). The keys are planned before open(), which asks for the password.
        formharness::tap(h, at(100), c.passwordKeys);
        open(true, 60);
        EXPECT_EQ(config.isLocked(), !c.builds);
        EXPECT_EQ(list.builds(), c.builds ? 1 : 0);
        EXPECT_EQ(exists("Config.jsn"), c.builds);  // the menu path's save
        EXPECT_EQ(open_() != nullptr, c.builds);
    }
}

TEST_F(SelectModel, RecheckOfTheReceiverSwitchOnlyWhenItIsOnAndPaired)
{
    struct Case {
        bool enabled;
        uint32_t id;
        bool recheck;
    };
    const Case cases[] = {{false, 0, false}, {false, 77, false}, {true, 0, false}, {true, 77, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.enabled) + " " + std::to_string(c.id));
        TearDown();
        SetUp();
        serial = 0;
        Model& m = config.model;
        m.alarmFlags = uint8_t(c.enabled ? m.alarmFlags | ALARM_RCSWITCH_ENABLED
                                         : m.alarmFlags & ~ALARM_RCSWITCH_ENABLED);
        m.rcSwitchId = c.id;
        // Cleared so that a request found afterwards can only come from this opening.
        m.powerSwitchFlags = 0;
        // The look happens in prepare, after the constructor and before the form is shown, so the
        // request has to be made by the constructor.
        bool recheck = false;
        // Read at once: the next receiver check takes the request.
        open(false, 5, [&](FormSelectModel&) { recheck = m.powerSwitchFlags & BIND_RECHECK_REQUESTED; });
        EXPECT_EQ(recheck, c.recheck);
    }
}

// ---- loading a model file --------------------------------------------------------------------

// Writes the model through its own writer to `path` (relative to the user-data folder).
void writeModel(const char* name, const char* path, const std::function<void(Model&)>& edit = nullptr)
{
    config.control.detectControls();
    Model m(24);
    m.name.assign(name);
    m.runState = 1;
    // The writer puts its file into Model under this name. Saving there and renaming lets path lie
    // in another folder or hold a name with odd bytes.
    std::strcpy(m.filename, "0099Temp.jsn");
    if (edit)
        edit(m);
    // An ASSERT in a helper ends the helper alone; the calling test goes on, with the failure
    // recorded.
    ASSERT_EQ(m.save(true), 0);
    ASSERT_EQ(std::rename("Model/0099Temp.jsn", path), 0);
}

std::string cwd()
{
    // Gives the folder as an absolute path for the answers, or an empty string if getcwd fails,
    // for instance because the path exceeds the buffer.
    char buffer[512];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Starts each test with the model "Test" both on disk and in memory and a stored configuration
// that names it, so a test can tell what a load changed in either.
class SelectModelLoad : public SelectModel {
protected:
    void SetUp() override
    {
        SelectModel::SetUp();
        writeModel("Test", "Model/0001Test.jsn");
        config.setModelFile("0001Test.jsn");
        ASSERT_EQ(config.model.load("0001Test.jsn", false), 0);
        config.dirty = true;
        ASSERT_EQ(config.save(), 0);
        // A non-zero start value shows whether a load reset the timer buttons.
        timerButtonState = 1;
    }
    // A fresh fixture for the next case of a table, nothing asked or loaded yet.
    void startAgain()
    {
        TearDown();
        SetUp();
        serial = 0;
        requests = 0;
    }
    // Loads the answer with F5; the run ends when the selection has closed.
    void load(const std::string& answer)
    {
        // The press at 300 ms comes after the first build, as keys before that are swallowed.
        answers = {answer};
        h.press(KEY_5, at(300), 40);
        open(false, 60);
    }
};

TEST_F(SelectModelLoad, CancelAndABrokenFileChangeNothing)
{
    struct Case {
        const char* name;
        std::string answer;
        std::string message;
        int timer;
    };
    // A cancelled request leaves the timer state at 1. A file that cannot be loaded has already
    // reset it to 0, though model and configuration stay as they were.
    const Case cases[] = {
        {"cancelled", "", "", 1},
        {"broken", "broken.jsn", message(313 + 21), 0},
        {"missing", "nothing.jsn", message(313 + 21), 0},
        // Documents that parse but hold no model: no "Global" section.
        {"a list", "list.jsn", message(313 + 21), 0},
        {"the configuration", "Config.jsn", message(313 + 21), 0},
        {"an empty object", "empty.jsn", message(313 + 21), 0},
        {"sections without Global", "common.jsn", message(313 + 21), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAgain();
        std::ofstream("broken.jsn") << "{\"Global\": {\"Type\": \"Global\", \"Name\": ";
        std::ofstream("list.jsn") << "[1,2,3]";
        std::ofstream("empty.jsn") << "{}";
        std::ofstream("common.jsn") << R"({"Common":{"Type":"Common"},"Controls":{"Type":"Controls"}})";
        // Read after the set-up and before the load, so the comparison byte by byte shows any
        // write in between.
        const std::string before = readFile("Model/0001Test.jsn");
        const std::string configBefore = readFile("Config.jsn");
        // An empty answer must stay empty to cancel; with the folder in front it would be a path.
        load(c.answer.empty() ? "" : cwd() + "/" + c.answer);
        EXPECT_EQ(requests, 1);
        ASSERT_NE(open_(), nullptr);
        EXPECT_EQ(statusText(), c.message);
        EXPECT_EQ(timerButtonState, c.timer);
        EXPECT_STREQ(config.model.name.text, "Test");
        EXPECT_STREQ(config.modelFile, "0001Test.jsn");
        EXPECT_EQ(readFile("Model/0001Test.jsn"), before);
        EXPECT_EQ(readFile("Config.jsn"), configBefore);
    }
}

TEST_F(SelectModelLoad, AGoodFileBecomesTheCurrentModelAndReturnsHome)
{
    ASSERT_EQ(mkdir("Other", 0755), 0);
    writeModel("Glider", "Other/glider.jsn");
    // Gives menu 1 a remembered row, so that the check of its 0x80 bit after the load shows a
    // change.
    TSetMenu(1, 3);
    load(cwd() + "/Other/glider.jsn");
    EXPECT_EQ(open_(), nullptr);  // home again
    EXPECT_STREQ(config.model.name.text, "Glider");
    EXPECT_STREQ(config.model.filename, "glider.jsn");  // ./Model has no such file
    EXPECT_NE(config.model.runState, 0);  // in use: the start-up never loads the configured file
    EXPECT_EQ(timerButtonState, 0);
    // The loaded file is not in Model, so the configuration names none; the next check finds the
    // same on disk.
    EXPECT_STREQ(config.modelFile, "");
    EXPECT_NE(readFile("Config.jsn").find(R"("model-File":"")"), std::string::npos) << readFile("Config.jsn");
    EXPECT_EQ(TGetMenu(1) & 0x80, 0x80);  // the remembered rows forgotten
    EXPECT_EQ(StandInLog::count("FormViolatedInputs"), 0u);
}

TEST_F(SelectModelLoad, DifferingControlsShowTheWarningFirst)
{
    // The added control is what makes this model differ from the controls at hand; the other load
    // tests write theirs without it and get no warning.
    writeModel("Glider", "Model/0002Glid.jsn", [](Model& m) {
        ControlSuplement sc;
        sc.controlId = 11;
        sc.conType = CONTROL_BUTTON;
        m.controls.append(sc);
    });
    bool warned = false;
    answers = {cwd() + "/Model/0002Glid.jsn"};
    h.press(KEY_5, at(300), 40);
    h.press(KEY_3, at(800), 40);  // Ok on the warning
    // The run is set up by hand because open() installs its own onPause, and this test needs one
    // that also looks for the warning.
    auto* home = new ProbeForm(20);
    bool opened = false;
    home->onTimer = [&] {
        if (!opened) {
            opened = true;
            FormManager::instance()->addForm(new FormSelectModel(false), true);
        }
        return false;
    };
    h.onPause = [&] {
        if (dynamic_cast<FormViolatedInputs*>(Harness::top()))
            warned = true;
        if (fileOpenRequest.load()) {
            fileName = QString::fromStdString(answers[0]);
            fileOpenRequest.store(false);
        }
    };
    h.run(home, 80);
    EXPECT_TRUE(warned);
    EXPECT_STREQ(config.model.name.text, "Glider");
    EXPECT_EQ(Harness::top(), home);
}

TEST_F(SelectModelLoad, ABaseNameOfAnotherModelGetsAFreeName)
{
    ASSERT_EQ(mkdir("Other", 0755), 0);
    writeModel("Twin", "Other/0001Test.jsn");
    const std::string old = readFile("Model/0001Test.jsn");
    load(cwd() + "/Other/0001Test.jsn");
    EXPECT_STREQ(config.model.name.text, "Twin");
    // The loaded file's name belongs to the model "Test", so the new one is made from the number
    // and the model's name: 0001Test.jsn becomes 0001Twin.jsn.
    EXPECT_STREQ(config.model.filename, "0001Twin.jsn");
    // The file is written by this save, so only now can it show that Test's file is untouched and
    // Twin has its own.
    ASSERT_EQ(saveAll(), 0);
    EXPECT_EQ(readFile("Model/0001Test.jsn"), old);
    EXPECT_NE(readFile("Model/0001Twin.jsn").find("\"Twin\""), std::string::npos);
    EXPECT_STREQ(config.modelFile, "0001Twin.jsn");

    // Its own file, loaded again, keeps its name.
    TearDown();
    // The base class's SetUp leaves Model as the save left it; the derived one would write "Test"
    // again and make it current.
    SelectModel::SetUp();
    serial = 0;
    requests = 0;
    // The detour through ".." spells the same file differently, so comparing the paths as text
    // would not recognise it.
    load(cwd() + "/Model/../Model/0001Twin.jsn");
    EXPECT_STREQ(config.model.filename, "0001Twin.jsn");
}

TEST_F(SelectModelLoad, AnOddFileNameComesBackAtTheNextStart)
{
    // Whatever name the file had, the one the configuration keeps must lead back to this model
    // and to no other.
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"a control byte", "Odd\x01.jsn"},
        {"an escape byte", "Odd\x1b.jsn"},
        {"a cut wide character", "Mod\xc3\xa8le-long-1.jsn"},
        {"a tab", "Odd\t.jsn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAgain();
        // The result is not checked, because from the second case on the folder exists.
        mkdir("Other", 0755);
        writeModel("Glider", ("Other/" + c.file).c_str());
        // Stands where a name with its odd byte turned into "?" would lead, so a start that
        // follows such a name loads the decoy and fails the test.
        writeModel("Decoy", "Model/Odd?.jsn");
        load(cwd() + "/Other/" + c.file);
        ASSERT_STREQ(config.model.name.text, "Glider");
        ASSERT_EQ(saveAll(), 0);

        // The next start.
        config.setModelFile("");
        config.model.init(true);
        // Model and file name were cleared above, so "Glider" can only come from disk. The
        // configuration loads first because it supplies the file name that loadCurrentModel()
        // uses.
        ASSERT_EQ(config.load(), 0);
        ASSERT_EQ(loadCurrentModel(), 0) << config.modelFile;
        EXPECT_STREQ(config.model.name.text, "Glider") << config.modelFile;
        std::remove(("Other/" + c.file).c_str());
    }
}

TEST_F(SelectModelLoad, ASaveFailingOnTheWayInStaysShownAndKeepsTheFile)
{
    // The edit that the save from the menus could not write: the user must learn of it before
    // loading another model drops it.
    config.model.name.assign("Edited");
    const std::string before = readFile("Model/0001Test.jsn");
    {
        // 64 bytes are too few for the model, so the save on opening fails. The inner scope ends
        // the limit with the run.
        FileSizeLimit limit(64);
        open(true, 15);
    }
    ASSERT_NE(open_(), nullptr);
    // The failed save does not keep the list from being built, and its message has to outlast that
    // build, which otherwise clears the status line.
    EXPECT_EQ(list.builds(), 1);
    EXPECT_EQ(readFile("Model/0001Test.jsn"), before);
    EXPECT_EQ(statusText(), message(313 + 20));
}

}  // namespace

}  // namespace test_formselectmodel
