// The file chooser over real folders in a temporary user-data folder: listing with its filters and
// order, walking into folders and back, paging, choosing, the greyed delete key, deleting (also a
// deletion that fails), and confinement to the user-data folder against paths that climb out,
// planted links and FIFOs. Keys go through the form manager; frames are checked and saved.

#include "formharness.h"
#include "gui/formmanager.h"
#include "gui/formselectfile.h"
#include "gui/label.h"
#include "gui/theme.h"
#include "keyschedule.h"
#include "runtime/globals.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/statusline.h"
#include "testcomponents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace test_formselectfile {

using formharness::Harness;

namespace {

const char* const PICTURES = "jpg,jpeg,png";

void makeDir(const std::string& rel)
{
    ::mkdir(rel.c_str(), 0755);
}

void put(const std::string& rel, size_t bytes = 10)
{
    std::ofstream(rel, std::ios::binary) << std::string(bytes, 'x');
}

bool exists(const std::string& rel)
{
    struct stat st;
    return lstat(rel.c_str(), &st) == 0;
}

// The seeded ./Img: pictures in mixed case, two folders, and names the chooser never lists.
void seedImg()
{
    makeDir("Img");
    put("Img/A.jpg", 100);
    put("Img/b.png", 2000);
    put("Img/photo.jpeg", 5);
    put("Img/photo.JPG", 7);
    put("Img/photo", 3);            // no extension
    put("Img/a.jpg.txt", 3);        // the extension is the text after the last dot
    put("Img/.hidden.png", 3);      // begins with a dot
    put("Img/abcdefghij.png", 3);   // 14 bytes: listed
    put("Img/abcdefghijk.png", 3);  // 15 bytes: never
    makeDir("Img/Sub");
    put("Img/Sub/in.png", 3);
    makeDir("Img/zeta");
    makeDir("Apps");
    put("Apps/script.lua", 30);
    put("Apps/lib.lc", 30);
    put("Apps/readme.txt", 30);
}

// ./Many: 25 folders and 25 pictures, three pages.
void seedMany()
{
    makeDir("Many");
    char name[32];
    for (int i = 0; i < 25; ++i) {
        std::snprintf(name, sizeof name, "Many/d%02d", i);
        makeDir(name);
        std::snprintf(name, sizeof name, "Many/f%02d.png", i);
        put(name);
    }
}

bool isOpen(const Form* f)
{
    return formVec.count && formVec.data[formVec.count - 1] == f;
}

off_t sizeOf(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

std::string listed(const FormSelectFile* f)
{
    std::string s;
    for (unsigned i = 0; i < f->fileList.count; ++i)
        s += (i ? "|" : "") + std::string(f->fileList.data[i].entryName);
    return s;
}

// The entry of the focused row; "" for the Back and Next rows or no focus.
std::string focusedName(const FormSelectFile* f)
{
    const int r = f->focusedIndex;
    const int i = f->first + r - 1;
    if (r <= 0 || r >= f->componentCount() - 1 || i >= f->fileList.count)
        return "";
    return f->fileList.data[i].entryName;
}

struct Chooser {
    bool del = true, hide = false, date = false, folders = true;
};

FormSelectFile* open(String& path, const char* ext, Chooser o = {})
{
    return new FormSelectFile(&path, ext, o.del, o.hide, o.date, o.folders);
}

}  // namespace

TEST(FormSelectFile, ListsWalksAndChooses)
{
    constexpr const char* CLOSED = nullptr;
    const char* const ANY = "*";  // open, listing not checked
    const char* const IMG = "...|..|Sub|zeta|A.jpg|abcdefghij.png|b.png|photo.jpeg|photo.JPG";
    struct Case {
        const char* what;
        const char* start;
        const char* ext;
        Chooser options;
        const char* keys;
        const char* list;  // CLOSED when the form has closed
        const char* focus;
        const char* path;
        long result;
    };
    const Case cases[] = {
        {"./Img: None, .., folders first, names ignoring case; no hidden, long or foreign names",
         "./Img",
         PICTURES,
         {},
         "",
         IMG,
         "...",
         "./Img",
         0},
        {"Esc goes up to . with Img focused",
         "./Img",
         PICTURES,
         {},
         "X",
         "...|..|Apps|Img|Many",
         "Img",
         ".",
         0},
        {"a second Esc to the root", "./Img", PICTURES, {}, "X X", "...|Apps|Img|Many", "...", "", 0},
        {"a third Esc closes", "./Img", PICTURES, {}, "X X X", CLOSED, "", "", 0},
        {"photo.JPG is chosen with its path",
         "./Img",
         PICTURES,
         {},
         "UUUUUUUU E",
         CLOSED,
         "",
         "./Img/photo.JPG",
         1},
        {"None empties the path and answers 1", "./Img", PICTURES, {}, "E", CLOSED, "", "", 1},
        {"Back closes and leaves the browsed path",
         "./Img",
         PICTURES,
         {},
         "UU E 1",
         CLOSED,
         "",
         "./Img/Sub",
         0},
        {"./Apps without folders: .. still listed, extensions hidden",
         "./Apps",
         "lua,lc,lc2",
         {false, true, false, false},
         "",
         "...|..|lib.lc|script.lua",
         "...",
         "./Apps",
         0},
        {"script.lua in ./Apps",
         "./Apps",
         "lua,lc,lc2",
         {false, true, false, false},
         "UUU E",
         CLOSED,
         "",
         "./Apps/script.lua",
         1},
        {"into Sub and back with .. focuses Sub", "./Img", PICTURES, {}, "UU E U E", IMG, "Sub", "./Img", 0},
        {"back from a folder on the second page focuses it there",
         "./Many/d22",
         PICTURES,
         {},
         "U E",
         ANY,
         "d22",
         "./Many",
         0},
        {"Esc from there too", "./Many/d22", PICTURES, {}, "X", ANY, "d22", "./Many", 0},
        {"Next lands on the next page's Back row, d18 below it",
         "./Many",
         PICTURES,
         {},
         "UUUUUUUUUUUUUUUUUUUU E U",
         ANY,
         "d18",
         "./Many",
         0},
        {"F2 goes home", "./Many/d22", PICTURES, {}, "U E 2", ANY, "...", "./Many", 0},
        {"a remembered file comes into view", "./Img/b.png", PICTURES, {}, "", IMG, "b.png", "./Img", 0},
        {"\"\" accepts every file",
         "./Img",
         "",
         {},
         "",
         "...|..|Sub|zeta|A.jpg|a.jpg.txt|abcdefghij.png|b.png|photo|photo.jpeg|photo.JPG",
         "...",
         "./Img",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        seedImg();
        seedMany();
        String path(c.start);
        FormSelectFile* f = open(path, c.ext, c.options);
        h.run(f, ticksFor(schedule(h, c.keys)));
        EXPECT_STREQ(path.text, c.path);
        if (c.list == CLOSED) {
            EXPECT_FALSE(isOpen(f));
            EXPECT_EQ(h.manager().returnValue, c.result);
            continue;
        }
        ASSERT_TRUE(isOpen(f));
        if (c.list != ANY) {
            EXPECT_EQ(listed(f), c.list);
        }
        EXPECT_EQ(focusedName(f), c.focus);
        EXPECT_EQ(f->result, c.result);
        // The scroll jumps: after a print the frame stands at its target.
        EXPECT_EQ(f->scrollPosition, f->scrollTarget);
    }
}

TEST(FormSelectFile, ShowsNamesSizesAndDatesOnTheFrame)
{
    Harness h;
    seedImg();
    String path("./Apps");
    FormSelectFile* f = open(path, "lua,lc,lc2", {false, true, false, false});
    EXPECT_STREQ(f->nameLabels[3]->text.text, "script");  // hide extension
    EXPECT_STREQ(f->infoLabels[3]->text.text, "0.0KB");
    h.run(f, 5);
    h.saveFrame("formselectfile_apps");

    String dated("./Img");
    FormSelectFile* g = open(dated, PICTURES, {true, false, true, true});
    char today[16];
    FileFolder info;
    ASSERT_EQ(fileInfo("Img/b.png", &info), 1);
    uint16_t y = 0;
    uint8_t m = 0, d = 0;
    getDate(info.date, &y, &m, &d);
    std::snprintf(today, sizeof today, "%04u/%02u/%02u", y, m, d);
    EXPECT_STREQ(g->infoLabels[6]->text.text, today);
    EXPECT_STREQ(g->infoLabels[2]->text.text, "");  // a folder
    h.run(g, 5);
    h.saveFrame("formselectfile_dates");
    // The None row is focused: its bar is drawn, and the rows below are on the panel colour.
    const QImage frame = h.frame();
    int bar = 0;
    for (int yy = 0; yy < 480; ++yy)
        bar += (frame.pixel(240, yy) & 0xFFFFFF) == testgui::rgb(GetColor(COLOR_FOCUS));
    EXPECT_GT(bar, 15);
}

TEST(FormSelectFile, AnEmptyFileIsNeverPassedBySorting)
{
    Harness h;
    makeDir("Zero");
    put("Zero/b.png", 5);
    put("Zero/zero.png", 0);
    put("Zero/a.png", 5);
    // The order the folder gives its names in: what was read before the empty file stays before it.
    int before = 0;
    DIR* dir = nullptr;
    ASSERT_EQ(openDir("Zero", &dir), 0);
    FileFolder e;
    while (readDir("Zero", &dir, &e) == 0 && e.name.length && std::strcmp(e.name.text, "zero.png") != 0)
        before += e.name.text[0] != '.';
    closeDir(&dir);
    String path("Zero");
    FormSelectFile* f = open(path, PICTURES);
    ASSERT_EQ(f->fileList.count, 5);
    EXPECT_STREQ(f->fileList.data[2 + before].entryName, "zero.png");
    EXPECT_EQ(f->fileList.data[2 + before].sortKey, 0);
    h.run(f, 2);
}

TEST(FormSelectFile, GreysDeleteOffFileRows)
{
    Harness h;
    seedImg();
    seedMany();
    String path("./Many");
    FormSelectFile* f = open(path, PICTURES);
    struct Case {
        int first, row;
        bool greyed;
        const char* what;
    };
    const Case cases[] = {
        {0, 1, true, "None"}, {0, 2, true, ".."},    {0, 3, true, "a folder"}, {20, 0, true, "Back"},
        {20, 1, true, "d18"}, {20, 8, false, "f00"}, {20, 21, true, "Next"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f->first = int16_t(c.first);
        f->buildMenu();
        ASSERT_TRUE(f->setFocus(true, c.row));
        f->timerCallback();
        EXPECT_EQ(f->softButtons[3].type, c.greyed ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT);
    }
    // Drawn: a file row's delete key in the key colours, the None row's greyed.
    const int slot = (460 - 20) / 5;
    const int x0 = 10 + 3 * (slot + 5);
    auto ink = [&](ColorRole role) {
        int n = 0;
        for (int y = 440; y < 472; ++y)
            for (int x = x0 + 4; x < x0 + slot - 4; ++x)
                n += h.pixel(x, y) == testgui::rgb(GetColor(role));
        return n;
    };
    f->first = 20;
    f->buildMenu();
    f->setFocus(true, 8);
    h.run(f, 12);
    h.saveFrame("formselectfile_delete_on");
    EXPECT_GT(ink(COLOR_KEY_ALT_TEXT), 5);

    String other("./Many");
    FormSelectFile* g = open(other, PICTURES);  // on the None row
    h.run(g, 12);
    h.saveFrame("formselectfile_delete_greyed");
    EXPECT_EQ(ink(COLOR_KEY_ALT_TEXT), 0);
}

TEST(FormSelectFile, DeletesAfterTheQuestion)
{
    struct Case {
        const char* what;
        const char* keys;
        bool gone;
        const char* focus;
    };
    const Case cases[] = {
        {"confirmed: gone, the next entry takes the focus", "UUUUUU 4 5", true, "photo.jpeg"},
        {"declined", "UUUUUU 4 1", false, "b.png"},
        {"no question on a folder", "UU 4", false, "Sub"},
        {"nor without the option", "UUUUUU 4", false, "b.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        seedImg();
        String path("./Img");
        Chooser o;
        o.del = std::strcmp(c.what, "nor without the option") != 0;
        FormSelectFile* f = open(path, PICTURES, o);
        h.run(f, ticksFor(schedule(h, c.keys)));
        ASSERT_TRUE(isOpen(f));  // no question left standing
        EXPECT_EQ(!exists("Img/b.png"), c.gone);
        EXPECT_EQ(listed(f).find("b.png") == std::string::npos, c.gone);
        EXPECT_EQ(focusedName(f), c.focus);
        EXPECT_STREQ(path.text, "./Img");
    }
}

TEST(FormSelectFile, AFailedDeletionSaysSoAndChangesNothing)
{
    Harness h;
    seedImg();
    String path("./Img");
    FormSelectFile* f = open(path, PICTURES);
    // After the listing the picture is replaced by a folder that holds a file.
    ASSERT_EQ(::unlink("Img/b.png"), 0);
    makeDir("Img/b.png");
    put("Img/b.png/keep.png");
    const std::string before = listed(f);
    h.run(f, ticksFor(schedule(h, "UUUUUU 4 5")));
    EXPECT_STREQ(Form::statusMessage.text, Locale::get(MSG_DEVICE_FAILURE)->text);
    EXPECT_TRUE(exists("Img/b.png/keep.png"));
    EXPECT_EQ(listed(f), before);
    EXPECT_EQ(focusedName(f), "b.png");
}

// Paths that climb out, links planted at names and FIFOs never list, enter or delete outside the
// user-data folder; a canary beside the folder stays unlisted and untouched.
TEST(FormSelectFile, StaysInsideTheUserDataFolder)
{
    Harness h;
    seedImg();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string canary = std::string(cwd) + "-canary.png";  // beside the user-data folder
    put(canary, 9);
    ASSERT_EQ(::symlink(canary.c_str(), "Img/evil.png"), 0);                 // a link to a file outside
    ASSERT_EQ(::symlink((std::string(cwd) + "/..").c_str(), "Img/out"), 0);  // and to a folder
    ASSERT_EQ(::symlink("/", "Up"), 0);
    ASSERT_EQ(::mkfifo("Img/pipe.png", 0600), 0);
    const std::string canaryName = canary.substr(canary.rfind('/') + 1);

    const std::string root = "...|Apps|Img";
    const std::string img = "...|..|Sub|zeta|A.jpg|abcdefghij.png|b.png|photo.jpeg|photo.JPG";
    const struct {
        const char* start;
        const std::string& list;
    } cases[] = {
        {"", root},      {"/", root},      {"..", root},
        {"../..", root}, {cwd, root},      {"./Img/../../x", root},
        {"Up", root},    {"Up/tmp", root}, {"./Img/out", img},  // a link is climbed off, not entered
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        String path(c.start);
        FormSelectFile* f = open(path, PICTURES);
        EXPECT_EQ(listed(f), c.list);
        EXPECT_STREQ(path.text, &c.list == &root ? "" : "./Img");  // never "/" nor a climb
        // Esc and "..", then rows entered and a delete tried on each.
        h.run(f, ticksFor(schedule(h, "U E X X U E 4 5 U 4 5 U 4 5")));
        EXPECT_EQ(std::string(path.text).find(".."), std::string::npos);
        EXPECT_NE(path.text[0], '/');
    }

    String inImg("./Img");
    FormSelectFile* f = open(inImg, "");
    const std::string list = listed(f);
    EXPECT_EQ(list.find("evil"), std::string::npos);
    EXPECT_EQ(list.find("out"), std::string::npos);
    EXPECT_EQ(list.find("pipe"), std::string::npos);
    EXPECT_EQ(list.find(canaryName), std::string::npos);
    h.run(f, 2);
    // Inside ./Img the links and the FIFO never open, whatever the caller asks.
    DIR* dir = nullptr;
    EXPECT_EQ(openDirInside("Img/out", &dir), 5);
    EXPECT_EQ(openDirInside("Up", &dir), 5);
    EXPECT_EQ(openDirInside("Img/pipe.png", &dir), 5);
    EXPECT_EQ(openDirInside("./Img/../..", &dir), 5);
    EXPECT_EQ(openDirInside("/", &dir), 5);
    ASSERT_EQ(openDirInside("./", &dir), 0);
    closeDir(&dir);

    EXPECT_EQ(sizeOf(canary), 9);
    ::unlink(canary.c_str());
}

// 17 folders deep the folder's path takes 253 of the String's 254 bytes: a file there has no
// path to give, and choosing it must not hand the caller the folder as the chosen file.
TEST(FormSelectFile, AFileWhosePathDoesNotFitIsNotChosen)
{
    Harness h;
    std::string folder;
    for (int i = 0; i < 17; ++i) {
        folder += (i ? "/" : "") + std::string(i < 16 ? "D0123456789ab" : "E012345678ab") + char('a' + i);
        makeDir(folder);
    }
    ASSERT_EQ(folder.size(), 253u);
    put(folder + "/a.png", 4);
    put(folder.substr(0, folder.rfind('/')) + "/a.png", 4);
    String path(folder.c_str());
    FormSelectFile* f = open(path, PICTURES);
    ASSERT_EQ(listed(f), "...|..|a.png");
    // Enter on a.png leaves the chooser open, says so, and keeps the folder; one level up the
    // same picture's path fits and is chosen.
    const uint32_t refused = schedule(h, "UU E");
    schedule(h, "X U E", refused + 200);
    bool stayed = false;
    long result = -1;
    std::string shown, status, focus;
    h.onPause = [&] {
        if (h.now() != refused + 100)
            return;
        stayed = isOpen(f);
        result = long(f->result);
        shown = path.text;
        status = Form::statusMessage.text;
        focus = focusedName(f);
    };
    h.run(f, ticksFor(refused + 1000));
    h.onPause = nullptr;
    EXPECT_TRUE(stayed);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(shown, folder);
    EXPECT_EQ(status, Locale::get(MSG_ERROR_OPENING_FILE)->text);
    EXPECT_EQ(focus, "a.png");
    EXPECT_FALSE(isOpen(f));
    EXPECT_EQ(h.manager().returnValue, 1);
    EXPECT_EQ(std::string(path.text), folder.substr(0, folder.rfind('/')) + "/a.png");
}

TEST(FormSelectFile, StopsReadingAt500Entries)
{
    Harness h;
    makeDir("Big");
    char name[32];
    for (int i = 0; i < 510; ++i) {
        std::snprintf(name, sizeof name, "Big/f%03d.png", i);
        put(name, 1);
    }
    String path("Big");
    FormSelectFile* f = open(path, PICTURES);
    EXPECT_EQ(f->fileList.count, 500);  // "None", ".." and the first 498 read
    EXPECT_STREQ(f->fileList.data[0].entryName, "...");
    f->first = 480;  // the last page ends with the last entry read
    f->buildMenu();
    EXPECT_EQ(f->componentCount(), 22);
    EXPECT_FALSE(f->getComponent(21)->isVisible());
    h.run(f, 2);
}

}  // namespace test_formselectfile
