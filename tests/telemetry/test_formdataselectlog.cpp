// The log chooser over real ./Log folders in a temporary user-data folder, through the form
// manager: day folders newest first in pages of ten, the rows of logs (time, model name, size),
// walking into a folder and back, picking a log, deleting with and without the model lock, a delete
// that fails, and hostile entries (links, FIFOs, non-ASCII names, a thousand logs, an unreadable
// log) that are never listed, followed or deleted. Frames are read through screentext.

#include "formharness.h"
#include "forms/formdataselectlog.h"
#include "gui/formmanager.h"
#include "gui/label.h"
#include "gui/row.h"
#include "keyschedule.h"
#include "loggen.h"
#include "model/config.h"
#include "runtime/globals.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace test_formdataselectlog {

using formharness::Harness;
using screentext::showsText;
using screentext::showsTitle;

namespace {

bool exists(const std::string& rel)
{
    struct stat st;
    return lstat(rel.c_str(), &st) == 0;
}

void put(const Harness& h, const std::string& rel, const std::string& text)
{
    h.folder().writeFile(rel, text);
}

// Twelve day folders, 20260301 to 20260312, each with one log.
void seedDays(const Harness& h)
{
    for (int d = 1; d <= 12; ++d) {
        char name[64];
        std::snprintf(name, sizeof name, "Log/202603%02d/10-00-%02d.log", d, d);
        put(h, name, "# Day" + std::to_string(d) + "\n");
    }
}

// The texts of the rows shown: the name label of each entry row; "<<" and ">>" for a visible Back
// and Next row.
std::vector<std::string> rows(FormDataSelectLog* f)
{
    std::vector<std::string> out;
    for (int i = 0; i < f->componentCount(); ++i) {
        FormComponent* c = f->getComponent(i);
        if (!c->isVisible())
            continue;
        if (i == 0 || i == f->componentCount() - 1) {
            out.push_back(i == 0 ? "<<" : ">>");
            continue;
        }
        Row* row = static_cast<Row*>(c);
        std::string text = static_cast<Label*>(row->getComponent(1))->text.text;
        if (row->componentCount() > 2)
            text += " | " + std::string(static_cast<Label*>(row->getComponent(2))->text.text);
        out.push_back(text);
    }
    return out;
}

std::string focused(FormDataSelectLog* f)
{
    const int r = f->focusedIndex;
    if (r <= 0 || r >= f->componentCount() - 1)
        return r == 0 ? "<<" : r > 0 ? ">>" : "";
    return static_cast<Label*>(static_cast<Row*>(f->getComponent(r))->getComponent(1))->text.text;
}

bool isOpen(const Form* f)
{
    return formVec.count && formVec.data[formVec.count - 1] == f;
}

std::vector<std::string> days(int from, int to)
{
    std::vector<std::string> out;
    for (int d = from; d >= to; --d) {
        char text[16];
        std::snprintf(text, sizeof text, "2026/03/%02d", d);
        out.push_back(text);
    }
    return out;
}

std::vector<std::string> plus(std::vector<std::string> a, std::initializer_list<std::string> b)
{
    a.insert(a.begin(), b.begin(), b.end());
    return a;
}

std::vector<std::string> then(std::vector<std::string> a, const std::string& b)
{
    a.push_back(b);
    return a;
}

int refuseEntry(int, const char*, int)
{
    return -1;
}

}  // namespace

// Opens the chooser over what `seed` put into the folder and runs `keys` (keyschedule.h; U moves the
// focus down, W waits 1.2 s).
FormDataSelectLog* chooser(Harness& h, String& path, const char* keys)
{
    FormDataSelectLog* f = new FormDataSelectLog(&path);
    uint32_t t = 100;
    for (const char* k = keys; *k; ++k) {
        if (*k == 'W')
            t += 1200;
        if (scriptKey(*k) == KEY_NONE)
            continue;
        h.press(scriptKey(*k), t, 40);
        t += 120;
    }
    h.run(f, ticksFor(t + 300));
    return f;
}

TEST(FormDataSelectLog, PagesDayFoldersNewestFirstAndWalksIntoOne)
{
    struct Case {
        const char* what;
        const char* keys;
        std::vector<std::string> rows;  // empty: the form has closed
        const char* focus;
    };
    const std::vector<std::string> first = then(days(12, 3), ">>");
    const std::vector<std::string> second = plus(days(2, 1), {"<<"});
    const Case cases[] = {
        {"page 0: the ten newest and Next", "", first, "2026/03/12"},
        {"Next: the two oldest below Back", "UUUUUUUUUU E", second, "<<"},
        {"Back returns to the first page", "UUUUUUUUUU E E", first, ">>"},
        {"into a folder: its log with time, model name and size",
         "UU E",
         {"10:00:10  Day10 | 0.0KB"},
         "10:00:10  Day10"},
        {"Esc back to the folders with the folder focused", "UU E X", first, "2026/03/10"},
        {"F1 too, on the second page", "UUUUUUUUUU E U E 1", second, "2026/03/02"},
        {"F1 at the folder level closes", "1", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        seedDays(h);
        String path;
        FormDataSelectLog* f = chooser(h, path, c.keys);
        if (c.rows.empty()) {
            EXPECT_FALSE(isOpen(f));
            EXPECT_EQ(h.manager().returnValue, 0);
            continue;
        }
        ASSERT_TRUE(isOpen(f));
        EXPECT_EQ(rows(f), c.rows);
        EXPECT_EQ(focused(f), c.focus);
        const QImage frame = h.frame();
        EXPECT_TRUE(showsTitle(frame, MSG_SELECT_FILE));
        EXPECT_TRUE(showsText(frame, c.focus));
    }
}

TEST(FormDataSelectLog, LogRowsShowTimeModelAndSizeAndOkPicksALog)
{
    const auto seed = [](const Harness& h) {
        put(h, "Log/20260307/12-30-05.log", "# Glider\n" + std::string(2000, 'x'));
        put(h, "Log/20260307/12-30-06.log", "no header\n");
        put(h, "Log/20260307/12-30-05.txt", "# Not a log\n");
        put(h, "Log/20260307/flight.log.bak", "#Bak\n");
        put(h, "Log/20260307/.hidden.log", "# Hidden\n");
        put(h, "Log/20260307/sub.log/inner.log", "# Inner\n");  // a folder named like a log
        put(h, "Log/LOGS/a.log", "");
        put(h, "Log/readme.txt", "");  // no folder
    };
    {
        Harness h;
        seed(h);
        String path;
        FormDataSelectLog* f = chooser(h, path, "");
        EXPECT_EQ(rows(f), (std::vector<std::string>{"LOGS", "2026/03/07"}));
        EXPECT_TRUE(showsText(h.frame(), "LOGS"));
        EXPECT_TRUE(showsText(h.frame(), "2026/03/07"));
    }
    {
        Harness h;
        seed(h);
        String path;
        FormDataSelectLog* f = chooser(h, path, "U E");
        EXPECT_EQ(rows(f),
                  (std::vector<std::string>{"flight.l Bak | 0.0KB", "12:30:06 | 0.0KB",
                                            "12:30:05  Glider | 2.0KB"}));
        const QImage frame = h.frame();
        h.saveFrame("formdataselectlog_logs");
        EXPECT_TRUE(showsTitle(frame, MSG_SELECT_FILE));
        EXPECT_TRUE(showsText(frame, "12:30:05  Glider"));
        EXPECT_TRUE(showsText(frame, "2.0KB"));
    }
    Harness h;
    seed(h);
    String path;
    FormDataSelectLog* f = chooser(h, path, "U E UU 5");
    EXPECT_FALSE(isOpen(f));
    EXPECT_EQ(h.manager().returnValue, 1);
    EXPECT_STREQ(path.text, "./Log/20260307/12-30-05.log");
}

TEST(FormDataSelectLog, DeletesWithTheLockAndAQuestion)
{
    struct Case {
        const char* what;
        uint8_t lockCode;
        const char* keys;  // at the log level of 20260312, its newest log focused
        std::vector<std::string> left;
    };
    const std::vector<std::string> all = {"10-00-03.log", "10-00-02.log", "10-00-01.log"};
    const Case cases[] = {
        {"unlocked: F3, Yes deletes the focused log", 255, "U 3 5", {"10-00-03.log", "10-00-01.log"}},
        {"No keeps it", 255, "U 3 1", all},
        {"locked: the passphrase (and keeping the changes), then the question",
         57,
         "U 3 W 2 2 3 5 W 5 W 5",
         {"10-00-03.log", "10-00-01.log"}},
        {"locked, a wrong passphrase: nothing is asked", 57, "U 3 W 1 1 2 5 W X WWW", all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        for (int s = 1; s <= 3; ++s)
            put(h, "Log/20260312/10-00-0" + std::to_string(s) + ".log", "# M\n");
        config.lockCode = c.lockCode;
        String path;
        FormDataSelectLog* f = chooser(h, path, (std::string("E ") + c.keys).c_str());
        config.lockCode = 255;
        std::vector<std::string> left;
        for (const std::string& name : all)
            if (exists("Log/20260312/" + name))
                left.push_back(name);
        EXPECT_EQ(left, c.left);
        EXPECT_TRUE(isOpen(f));
        EXPECT_TRUE(showsTitle(h.frame(), MSG_SELECT_FILE));
    }
}

TEST(FormDataSelectLog, DeletingTheOnlyEntryOfAPageGoesBackAndAFailedDeleteSaysSo)
{
    {
        Harness h;
        seedDays(h);
        String path;
        // Second page: 2026/03/02 and 2026/03/01. Delete 03/01, then 03/02, the page's only entry.
        FormDataSelectLog* f = chooser(h, path, "UUUUUUUUUU E UU 3 5 U 3 5");
        ASSERT_TRUE(isOpen(f));
        EXPECT_FALSE(exists("Log/20260302"));
        EXPECT_FALSE(exists("Log/20260301"));
        EXPECT_TRUE(exists("Log/20260303"));
        EXPECT_EQ(rows(f), days(12, 3));
        EXPECT_EQ(f->pageOffset, 0);
        EXPECT_TRUE(showsTitle(h.frame(), MSG_SELECT_FILE));
    }
    Harness h;
    seedDays(h);
    setEntryRemover(refuseEntry);
    String path;
    FormDataSelectLog* f = chooser(h, path, "3 5");
    setEntryRemover(nullptr);
    EXPECT_TRUE(exists("Log/20260312/10-00-12.log"));
    EXPECT_EQ(formharness::statusText(), Locale::get(MSG_DEVICE_FAILURE)->text);
    EXPECT_TRUE(screentext::showsStatus(h.frame(), MSG_DEVICE_FAILURE));
    EXPECT_EQ(rows(f), then(days(12, 3), ">>"));
}

TEST(FormDataSelectLog, HostileEntriesAreNeverListedFollowedOrDeleted)
{
    const auto seed = [](const Harness& h) {
        put(h, "outside/20260101/00-00-01.log", "# Outside\n");
        put(h, "Log/20260201/00-00-01.log", "# Inside\n");
        EXPECT_EQ(symlink("../outside/20260101", "Log/20260101"), 0);  // a link named like a day
        EXPECT_EQ(symlink("../../outside/20260101/00-00-01.log", "Log/20260201/00-00-02.log"), 0);
        EXPECT_EQ(mkfifo("Log/20260201/x.log", 0600), 0);
        put(h, "Log/20260201/\xc3\xa9t\xc3\xa9-01.log", "# Accents\n");  // non-ASCII names
        put(h,
            "Log/2026\xc3\xa9"
            "02/00-00-01.log",
            "");
        put(h, "Log/20260201/00-00-03.log", "# Locked away\n");
        chmod("Log/20260201/00-00-03.log", 0);  // unreadable (root reads it anyway)
    };
    {
        Harness h;
        seed(h);
        String path;
        FormDataSelectLog* f = chooser(h, path, "");
        EXPECT_EQ(rows(f), (std::vector<std::string>{"202602", "2026/02/01"}));
    }
    {
        Harness h;
        seed(h);
        String path;
        FormDataSelectLog* f = chooser(h, path, "U E");
        const std::vector<std::string> inside = rows(f);
        ASSERT_EQ(inside.size(), 3u);
        EXPECT_EQ(inside[0], "::::::01  Accents | 0.0KB");  // twelve bytes: a time, every non-digit ':'
        EXPECT_TRUE(showsText(h.frame(), "::::::01  Accents"));
        EXPECT_EQ(inside[1].substr(0, 8), "00:00:03");
        EXPECT_EQ(inside[2], "00:00:01  Inside | 0.0KB");
        EXPECT_TRUE(showsText(h.frame(), "00:00:01  Inside"));
    }
    {
        // Deleting the whole day folder removes the link inside as a link.
        Harness h;
        seed(h);
        String path;
        chooser(h, path, "U 3 5");
        EXPECT_FALSE(exists("Log/20260201"));
        EXPECT_TRUE(exists("outside/20260101/00-00-01.log"));
        EXPECT_TRUE(exists("Log/20260101"));
    }
    // A thousand logs, ten a page: Next twice, then Back keeps the ten just above the cursor.
    Harness h;
    for (int i = 0; i < 1000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Log/20260301/00-%02d-%02d.log", i / 60, i % 60);
        put(h, name, "# Many\n");
    }
    String path;
    FormDataSelectLog* f = chooser(h, path, "E UUUUUUUUUU E UUUUUUUUUUU E E");
    const std::vector<std::string> page = rows(f);
    ASSERT_EQ(page.size(), 12u);
    EXPECT_EQ(page[0], "<<");
    EXPECT_EQ(page[1], "00:16:29  Many | 0.0KB");
    EXPECT_EQ(page[10], "00:16:20  Many | 0.0KB");
    EXPECT_EQ(page[11], ">>");
    EXPECT_EQ(f->pageOffset, 10);
    EXPECT_EQ(f->matching, 1000);
    EXPECT_TRUE(showsText(h.frame(), "00:16:20  Many"));
}

// Names that differ only in letter case (possible on the host's disk) sort next to each other; a
// page boundary between them must not hide one of them from every page.
TEST(FormDataSelectLog, NamesAlikeButForLetterCaseAreEachOnAPage)
{
    struct Case {
        const char* what;
        const char* keys;  // at the log level of 20260312
        std::vector<std::string> rows;
    };
    std::vector<std::string> first;
    for (int i = 9; i >= 1; --i)
        first.push_back("c" + std::to_string(i) + ".log  M");
    first.push_back("b.log  Lower");
    first.push_back(">>");
    const std::vector<std::string> second = {"<<", "B.LOG  Upper", "a.log  Old"};
    const Case cases[] = {
        {"the first page ends with one of the two", "", first},
        {"Next shows the other", "UUUUUUUUUUU E", second},
        {"Back shows the first page again", "UUUUUUUUUUU E E", first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        for (int i = 1; i <= 9; ++i)
            put(h, "Log/20260312/c" + std::to_string(i) + ".log", "# M\n");
        put(h, "Log/20260312/b.log", "# Lower\n");
        put(h, "Log/20260312/B.LOG", "# Upper\n");
        put(h, "Log/20260312/a.log", "# Old\n");
        String path;
        FormDataSelectLog* f = chooser(h, path, (std::string("E ") + c.keys).c_str());
        std::vector<std::string> shown;
        for (const std::string& row : rows(f))
            shown.push_back(row.substr(0, row.find(" | ")));
        EXPECT_EQ(shown, c.rows);
    }
}

TEST(FormDataSelectLog, AHugeFileWithoutLineEndsIsListedWithoutBeingReadThrough)
{
    // One line of 4 GiB less a byte (sparse: it takes no room on the disk). Reading its first line
    // through to a line end would hold the firmware thread for half a minute while the page builds.
    Harness h;
    put(h, "Log/20260307/12-30-05.log", "# Glider\n");
    put(h, "Log/20260307/12-30-06.log", "# Huge");
    ASSERT_EQ(truncate("Log/20260307/12-30-06.log", off_t(0xFFFFFFFFu)), 0);
    const std::clock_t before = std::clock();
    String path;
    FormDataSelectLog* f = chooser(h, path, "U E");
    const double seconds = double(std::clock() - before) / CLOCKS_PER_SEC;
    const std::vector<std::string> shown = rows(f);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].substr(0, 14), "12:30:06  Huge");
    EXPECT_EQ(shown[1], "12:30:05  Glider | 0.0KB");
    EXPECT_TRUE(showsText(h.frame(), "12:30:06  Huge"));
    EXPECT_LT(seconds, 5.0) << "processor time to list the folder";
}

}  // namespace test_formdataselectlog
