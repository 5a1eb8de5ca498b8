// "File Browser" and "File Transfer" through the form manager, with a device on a real request
// ring answering every tick: the sorted list, downloads with the confirmation, the path entry and
// the overwrite question, refusals of paths that leave ./Export, cancelling, deleting, a device
// that goes away, the progress bar against a device that sends more than it lists, and the trace.

#include "formharness.h"
#include "ftpdevice.h"
#include "gui/formtextboxbase.h"
#include "gui/label.h"
#include "gui/row.h"
#include "keyschedule.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/telemetry_units.h"
#include "screentext.h"
#include "telemetry/formfileprogress.h"
#include "telemetry/formfiletransferdialog.h"
#include "telemetry/ztlog.h"
#include "testcomponents.h"
#include "timedprobes.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace test_formfiletransfer {

using formharness::Harness;
using namespace ftpdevice;

namespace {

// A harness whose every pause gives the device its tick, with probes at given harness times.
struct Screen {
    // Members are built in this order and destroyed in reverse. The probes take a reference to h
    // and a callback that uses line, so they have to stay declared after both.
    Harness h;
    Line line;
    timedprobes::TimedProbes probes{h, [this] { line.pump(); }};

    void at(uint32_t t, std::function<void()> probe) { probes.at(t, std::move(probe)); }

    // Plays the keys from `start` and runs until the form closes or `ms` have passed.
    int run(Form* form, const char* keys, uint32_t ms, uint32_t start = 600)
    {
        schedule(h, keys, start);
        // The harness counts in ticks, so the time limit is divided by TICK_MS. The limit runs
        // from the start of the run, not from the first key.
        return h.run(form, int(ms / Harness::TICK_MS));
    }
};

// A screen whose device also answers the presence polls, so that it stays active through a long
// listing.
struct LiveScreen {
    Harness h;
    Line line;
    // Replaces the plain line pump of Screen with the one below, which looks at each outgoing
    // packet before the file device gets it.
    timedprobes::TimedProbes probes{h, [this] { pump(); }};

    void pump()
    {
        line.link.updateDevices(20);
        // Takes one packet off the link per tick. With nothing waiting, p is empty, both branches
        // are skipped and nothing is sent back.
        const Bytes p = devicetest::next(line.link);
        Bytes a;
        // The length test has to come first, since the type byte and the id are read from the
        // packet afterwards. A presence poll for another id falls through to the file device like
        // other packets.
        if (p.size() >= 7 && p[1] == 'P' && devicetest::idOf(p) == ID)
            a = devicetest::fullIdentification(p[0], ID, 0x0105, 0, "Store", 1, 0, 4);
        else if (!p.empty() && !line.device.answer(p, a))
            a.clear();
        // An empty buffer means that there is no answer. The branch above clears it when the
        // device declines, so bytes left from a declined packet cannot reach the link.
        if (!a.empty())
            devicetest::receive(line.link, a);
    }
};

FormFileTransferDialog* dialog()
{
    // Gives null when no form is open or when another kind of form is on top, such as the path
    // entry. Probes that use the result directly must therefore run at a time when the dialog
    // itself is in front.
    return dynamic_cast<FormFileTransferDialog*>(Harness::top());
}

std::vector<std::string> rowNames(FormFileTransferDialog& d)
{
    std::vector<std::string> out;
    for (int i = 0; i < d.componentCount(); i++) {
        // The casts are unchecked: this relies on the dialog holding nothing but Row components
        // whose second child is the Label with the name. A change to the row layout has to be
        // followed here.
        auto* row = static_cast<Row*>(d.getComponent(i));
        out.push_back(static_cast<Label*>(row->children[1])->text.text);
    }
    return out;
}

bool rowsVisible(FormFileTransferDialog& d)
{
    // The first row stands for the whole list. An empty list counts as not visible, so tests that
    // use this need at least one entry on the device.
    return d.componentCount() > 0 && d.getComponent(0)->isVisible();
}

std::string storedMessage()
{
    // Built from the same locale entries as the program's messages, so the expectation holds in
    // whichever language is loaded. Two spaces and the quotes around the OK text are part of the
    // match.
    return std::string(Locale::get(MSG_STORED)->text) + "  \"" + Locale::get(MSG_OK)->text + "\"";
}

std::string sizeText(int64_t bytes)
{
    // Goes through the program's own size formatter, so the tests compare numbers without
    // repeating its units or rounding.
    String s;
    appendFileSize(s, bytes);
    return s.text;
}

bool exists(const std::string& path)
{
    FileFolder info;
    // Only a result of exactly 1 counts as present; other values are taken as absent.
    return fileInfo(path.c_str(), &info) == 1;
}

// Every path below `dir` (relative, folders with a trailing '/').
void tree(const std::string& dir, const std::string& prefix, std::set<std::string>& out)
{
    DIR* d = opendir(dir.c_str());
    // A folder that cannot be opened adds nothing, so a missing folder gives the same result as an
    // empty one.
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        // These two entries lead back to the folder itself and its parent; following them would
        // recurse without end.
        if (name == "." || name == "..")
            continue;
        const bool folder = e->d_type == DT_DIR;
        // The folder is recorded before its contents, so an empty one still shows up in the set.
        // For example, Export with one file x gives "Export/" and "Export/x".
        out.insert(prefix + name + (folder ? "/" : ""));
        if (folder)
            tree(dir + "/" + name, prefix + name + "/", out);
    }
    closedir(d);
}

}  // namespace

TEST(FormFileTransferDialog, ListsFoldersFirstThenNamesIgnoringCaseAndTracesTheLink)
{
    Screen s;
    // The order is mixed on purpose, and so is the case: a plain byte comparison would put "Zeta"
    // before "alpha". The last entry has no data and only a listed size, which is enough because
    // it is not downloaded.
    s.line.device.entries = {{"b.txt", Bytes(2048, 'b')},
                             {"Zeta", {}, true},
                             {"A.bin", Bytes(10, 'a')},
                             {"alpha", {}, true},
                             {"c.LOG", {}, false, 70000}};
    std::vector<std::string> names;
    QImage frame;
    SoftButton keys[Form::SOFTKEY_COUNT] = {};
    // Runs 100 ms before the first key, while the dialog is still open. Names, picture and soft
    // keys are copied out because the dialog is gone when they are compared.
    s.at(500, [&] {
        ASSERT_NE(dialog(), nullptr);
        names = rowNames(*dialog());
        frame = s.h.frame();
        std::copy(std::begin(dialog()->softButtons), std::end(dialog()->softButtons), keys);
        EXPECT_NE(zt_log_file, nullptr);
    });
    s.run(new FormFileTransferDialog(&config.model, &s.line.link, ID), "5", 2000);
    EXPECT_EQ(Harness::top(), nullptr);  // F5 closed it
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Zeta", "A.bin", "b.txt", "c.LOG"}));
    EXPECT_TRUE(screentext::showsTitle(
        frame, (std::string(Locale::get(MSG_FILE_BROWSER)->text) + " (Store)").c_str()));
    for (const char* text : {"alpha", "Zeta", "A.bin", "b.txt", "c.LOG"})
        EXPECT_TRUE(screentext::showsText(frame, text, screentext::FORM_BODY)) << text;
    EXPECT_TRUE(screentext::showsRow(frame, "b.txt", sizeText(2048).c_str(), screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsRow(frame, "c.LOG", sizeText(70000).c_str(), screentext::FORM_BODY));
    EXPECT_EQ(keys[Form::F2].type, SOFTKEY_ICON_ALT);
    EXPECT_EQ(keys[Form::F3].type, SOFTKEY_ICON_ALT);
    EXPECT_EQ(keys[Form::F4].type, SOFTKEY_ICON_ALT);
    EXPECT_EQ(keys[Form::F1].type, SOFTKEY_EMPTY);
    s.h.saveFrame("file_browser");

    // The trace: its header, then one line per packet, each named by its type.
    EXPECT_EQ(zt_log_file, nullptr);
    const std::string trace = s.h.folder().readFile("zt.log");
    // rfind with position 0 can match only at the very start, so this is a prefix test. It is an
    // assertion because the counting below starts after that header line.
    ASSERT_EQ(trace.rfind("############## ZT_Log ##############\n", 0), 0u);
    std::map<std::string, int> lines;
    size_t at = trace.find('\n') + 1;
    while (at < trace.size()) {
        const size_t end = trace.find('\n', at);
        // The first four characters name the packet type, padded with a space, hence keys such as
        // "LST ". The map starts a new type at zero.
        lines[trace.substr(at, 4)]++;
        at = end + 1;
    }
    EXPECT_EQ(lines["LST "], 1);
    EXPECT_EQ(lines["ACK "], 5);
    EXPECT_EQ(lines["DAT "], 6);  // five entries and the end
    // The presence traffic is checked with a lower bound, while the counts of the listing packets
    // above are exact.
    EXPECT_GE(lines["PRG "], 2);  // the poll and its answer
}

TEST(FormFileTransferDialog, DownloadsWithTheProposedPathAndAsksBeforeOverwriting)
{
    Screen s;
    s.line.device.entries = {{"data.bin", pattern(1000)}};
    std::string afterFirst, status;
    bool entryAgain = false;
    bool overwriteAsked = false;
    // Enter, Yes, accept "./Export/data.bin": stored. Again: the overwrite question, No: the
    // entry opens again, Esc. Again: overwrite Yes, with other bytes on the device.
    s.at(2900, [&] {
        // Read after the first download and before the second begins at 3000. The device's bytes
        // are then changed in length and pattern, so the final comparison can tell the third
        // download from the first.
        afterFirst = s.h.folder().readFile("Export/data.bin");
        status = formharness::statusText();
        s.line.device.entries[0].data = pattern(300, 9);
    });
    s.at(3500, [&] {
        overwriteAsked = Harness::top() && screentext::showsText(s.h.frame(), MSG_FILE_EXISTS_OVERWRITE);
    });
    // Falls between the No at 3600 and the Esc at 3800, the only span in which the reopened entry
    // can be seen.
    s.at(3700, [&] { entryAgain = dynamic_cast<FormTextboxBase*>(Harness::top()) != nullptr; });
    schedule(s.h, "E5 5", 600);
    schedule(s.h, "E5 5", 3000);
    schedule(s.h, "1", 3600);
    schedule(s.h, "X", 3800);
    // One more F5 than in the earlier rounds: it answers Yes to the overwrite question, which
    // appears because the first download left the file in place.
    schedule(s.h, "E5 5 5", 4200);
    s.h.run(new FormFileTransferDialog(&config.model, &s.line.link, ID), 8000 / Harness::TICK_MS);
    EXPECT_EQ(afterFirst, asText(pattern(1000)));
    EXPECT_EQ(status, storedMessage());
    EXPECT_TRUE(overwriteAsked);
    EXPECT_TRUE(entryAgain);
    EXPECT_EQ(s.h.folder().readFile("Export/data.bin"), asText(pattern(300, 9)));
    EXPECT_EQ(s.line.device.requests.size() > 0, true);
    // Three downloads asked, two started.
    int reads = 0;
    for (const Bytes& p : s.line.device.requests)
        reads += p.size() > 1 && p[1] == 'b';
    // The second round ended at the overwrite question, so it must not have sent a read request. A
    // count of three would mean that the device is asked before the user has agreed.
    EXPECT_EQ(reads, 2);
}

TEST(FormFileTransferDialog, CancellingAReadKeepsTheOlderFileAndShowsTheFailure)
{
    Screen s;
    s.line.device.entries = {{"big.bin", pattern(4000)}};
    // Serves twice: its presence brings up the overwrite question, and its short content shows at
    // the end whether the cancelled read touched it.
    s.h.folder().writeFile("Export/big.bin", "older");
    // Collects what the probes see, so that the checks can be made after the run, when the forms
    // are gone.
    struct Seen {
        bool rowsHidden = false;
        bool question = false;
        bool questionKeys = false;
        bool questionGone = false;
        QImage progress;
    } seen;
    // Enter, Yes, accept, overwrite Yes: reading. Esc asks, F1 takes it back, F5 asks, F5 cancels.
    schedule(s.h, "E5 5 5", 600);
    s.at(1300, [&] {
        seen.rowsHidden = !rowsVisible(*dialog());
        seen.progress = s.h.frame();
    });
    schedule(s.h, "X", 1400);
    s.at(1500, [&] {
        seen.question = dialog()->question && screentext::showsText(s.h.frame(), MSG_REALLY_EXIT);
        seen.questionKeys = dialog()->softKey(Form::F1).type != SOFTKEY_EMPTY;
    });
    schedule(s.h, "1", 1600);
    s.at(1700, [&] { seen.questionGone = !dialog()->question; });
    // F5 has two roles here: without a question it opens one, and with the question open it
    // confirms. That is why the same key is played twice, with 200 ms between.
    schedule(s.h, "5", 1800);
    schedule(s.h, "5", 2000);
    std::string status;
    bool rowsBack = false;
    s.at(2200, [&] {
        status = formharness::statusText();
        rowsBack = rowsVisible(*dialog());
    });
    s.h.run(new FormFileTransferDialog(&config.model, &s.line.link, ID), 3000 / Harness::TICK_MS);
    EXPECT_TRUE(seen.rowsHidden);
    EXPECT_TRUE(screentext::showsText(seen.progress, (" / " + sizeText(4000)).c_str()));
    EXPECT_TRUE(seen.question);
    EXPECT_TRUE(seen.questionKeys);
    EXPECT_TRUE(seen.questionGone);
    // Cancelling ends with the same message as a read that the device refuses.
    EXPECT_EQ(status, Locale::get(MSG_UNABLE_TO_READ_PARAMETERS)->text);
    EXPECT_TRUE(rowsBack);
    EXPECT_EQ(s.h.folder().readFile("Export/big.bin"), "older");
    // The partial data must be gone as well as the old file kept, so a cancelled read leaves the
    // folder as it was.
    EXPECT_FALSE(exists(tempFileName("./Export/big.bin.tmp")));
}

TEST(FormFileTransferDialog, AfterACancelledOrFailedReadTheFocusIsBackOnItsRow)
{
    struct Case {
        const char* name;
        bool refuse;  // the device refuses the read; else F5 and Yes cancel it
    };
    const Case cases[] = {{"cancelled", false}, {"refused", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        // The file to read is the second row, so a focus that merely falls back to the first row
        // gives 0 and fails the test. Its 4000 bytes keep the read going until the cancel keys
        // come at 1800.
        s.line.device.entries = {{"a.bin", pattern(10)}, {"b.bin", pattern(4000)}};
        s.line.device.refuse = c.refuse;
        // Down onto b.bin, then Enter, Yes, accept the path: reading.
        schedule(s.h, "D E5 5", 600);
        if (!c.refuse)
            schedule(s.h, "5 5", 1800);
        int focused = -1;
        bool rowsBack = false;
        // Starting values that no check accepts, so a probe that did not run cannot pass for a
        // good result.
        int32_t f2 = -1, f4 = -1;
        std::string status;
        s.at(2200, [&] {
            status = formharness::statusText();
            focused = dialog()->focusedIndex;
            rowsBack = rowsVisible(*dialog());
            f2 = dialog()->softKey(Form::F2).type;
            f4 = dialog()->softKey(Form::F4).type;
            s.h.saveFrame(std::string("filetransfer_focusback_") + c.name);
        });
        s.h.run(new FormFileTransferDialog(&config.model, &s.line.link, ID), 2400 / Harness::TICK_MS);
        EXPECT_TRUE(rowsBack);
        EXPECT_EQ(focused, 1);
        EXPECT_EQ(f2, SOFTKEY_ICON_ALT);
        EXPECT_EQ(f4, SOFTKEY_ICON_ALT);
        EXPECT_EQ(status, Locale::get(MSG_UNABLE_TO_READ_PARAMETERS)->text);
    }
}

TEST(FormFileTransferDialog, DeletingReloadsTheListAndALostDeviceClosesTheDialog)
{
    Screen s;
    s.line.device.entries = {{"a.log", Bytes(5, 'a')}, {"b.log", Bytes(5, 'b')}};
    std::vector<std::string> after;
    // F4 asks to delete the focused first row, a.log, and F5 confirms.
    schedule(s.h, "4 5", 600);
    s.at(1200, [&] {
        after = rowNames(*dialog());
        // Marks the device as lost only after the reloaded names are copied, because the dialog
        // closes itself on this. It has until 1400 to do so, far less than the 3000 the run would
        // otherwise last.
        s.line.link.devices.data[0].state = DEVICE_NOT_ANSWERING;
    });
    s.h.run(new FormFileTransferDialog(&config.model, &s.line.link, ID), 3000 / Harness::TICK_MS);
    EXPECT_EQ(Harness::top(), nullptr);  // closed by itself
    EXPECT_LT(s.h.now(), 1400u);
    EXPECT_EQ(after, (std::vector<std::string>{"b.log"}));
    int deletes = 0, lists = 0;
    for (const Bytes& p : s.line.device.requests) {
        deletes += p.size() > 1 && p[1] == 'g';
        lists += p.size() > 1 && p[1] == 'a';
    }
    EXPECT_EQ(deletes, 1);
    // One listing when the dialog opens and one after the delete; the row is not just dropped from
    // the old list.
    EXPECT_EQ(lists, 2);
}

TEST(FormFileTransferDialog, EditedPathsStayInsideExport)
{
    struct Case {
        std::string path;
        const char* lands;  // relative to the folder; null: refused, the entry opens again
    };
    // The process id keeps test runs side by side from seeing each other's file.
    const std::string outside = "/tmp/orva_dv4_outside_" + std::to_string(getpid());
    // "./Export/a/../../b" starts well but climbs out, and "./Exportx/y" shows that matching the
    // bare prefix "./Export" is not enough. "./Export/" names no file. The literal with the
    // control byte is split because the hex escape would otherwise take the following d as another
    // digit.
    const Case cases[] = {
        {"../../x", nullptr},
        {outside, nullptr},
        {"./Export/a/../../b", nullptr},
        {"./Export/../b", nullptr},
        {"sub/x", nullptr},
        {"./Exportx/y", nullptr},
        {"./Export/a\\b", nullptr},
        {"./Export/c\x01"
         "d",
         nullptr},
        {"./Export/", nullptr},
        {"./Export/sub/x", "Export/sub/x"},
        {"./Export/plain.bin", "Export/plain.bin"},
    };
    for (const Case& c : cases) {
        // A new screen for each path, so files and folders from one case cannot hide or excuse
        // those of the next.
        Screen s;
        s.line.device.entries = {{"f.bin", pattern(40)}};
        std::set<std::string> before;
        int entries = 0;
        std::string status;
        // Enter, Yes; the entry gets the path and Ok; a refused one reopens and is left with Esc.
        schedule(s.h, "E5", 600);
        s.at(900, [&] {
            // Taken while the dialog is open, so the trace file it writes at the top of the folder
            // is already in the set and does not count as a stray file later.
            tree(s.h.folder().path(), "", before);
            if (auto* entry = dynamic_cast<FormTextboxBase*>(Harness::top())) {
                entries++;
                // Puts the path straight into the entry's text without key presses, so characters
                // that could not be typed are tested too.
                entry->editText = c.path.c_str();
            }
        });
        schedule(s.h, "5", 1000);
        s.at(1300, [&] {
            status = formharness::statusText();
            // Adds one if the entry is open again. A refused path therefore ends with 2 entries
            // and an accepted one with 1.
            entries += dynamic_cast<FormTextboxBase*>(Harness::top()) != nullptr;
        });
        schedule(s.h, "X", 1400);
        s.h.run(new FormFileTransferDialog(&config.model, &s.line.link, ID), 3000 / Harness::TICK_MS);
        std::set<std::string> after;
        tree(s.h.folder().path(), "", after);
        for (const std::string& p : after) {
            if (!before.count(p)) {
                // Whatever the case, a path that appeared during the run must lie below Export.
                // Only names are compared, so changed contents of an existing file would not show
                // here.
                EXPECT_EQ(p.rfind("Export/", 0), 0u) << c.path << ": " << p;
            }
        }
        EXPECT_FALSE(exists(outside)) << c.path;
        if (c.lands) {
            EXPECT_EQ(entries, 1) << c.path;
            // For "./Export/sub/x" this also shows that the missing folder sub is created on the
            // way.
            EXPECT_EQ(s.h.folder().readFile(c.lands), asText(pattern(40))) << c.path;
        } else {
            EXPECT_EQ(entries, 2) << c.path;
            EXPECT_EQ(status, Locale::get(LocaleMessages(MSG_RESULT_BASE + 5))->text) << c.path;
            // A refusal must come before the Export folder is made, so its presence may not change
            // either way.
            EXPECT_TRUE(after.count("Export/") == before.count("Export/")) << c.path;
        }
    }
}

TEST(FormFileTransferDialog, ProposesTheRemoteNamesLastComponentInExport)
{
    // Both kinds of slash separate components, so "a\\b\\c.bin" gives c.bin. When nothing usable
    // follows the last one, as in "dir/" or "..", the name becomes "file". Control bytes, 0x7f
    // included, turn into underscores.
    const struct {
        const char* remote;
        const char* proposed;
    } cases[] = {
        {"log.txt", "./Export/log.txt"},    {"../../evil", "./Export/evil"},
        {"a\\b\\c.bin", "./Export/c.bin"},  {"..", "./Export/file"},
        {"dir/", "./Export/file"},          {"x\x01y\x7f", "./Export/x_y_"},
        {"/etc/passwd", "./Export/passwd"},
    };
    for (const auto& c : cases) {
        String out;
        FormFileTransferDialog::proposedPath(c.remote, out);
        EXPECT_STREQ(out.text, c.proposed) << c.remote;
        // The proposal has to pass the check applied to typed paths, or accepting it unchanged
        // would be refused.
        EXPECT_TRUE(FormFileTransferDialog::acceptablePath(out.text)) << c.remote;
    }
}

TEST(FormFileTransferDialog, AListTallerThanTheFormCanLayOutShowsTheRowsThatFit)
{
    LiveScreen s;
    const int total = 1000;
    for (int i = 0; i < total; i++) {
        char name[8];
        // Padding to four digits makes the name order equal the numeric order, so f0000 is the
        // first row. The longest name needs 6 bytes with its terminator and fits the buffer.
        std::snprintf(name, sizeof name, "f%04d", i);
        s.line.device.entries.push_back({name, pattern(10)});
    }
    QImage top, bottom;
    int rows = 0;
    std::string last;
    const uint32_t listed = 40000;  // a tick per entry, with room
    s.probes.at(listed, [&] {
        top = s.h.frame();
        rows = dialog()->componentCount();
        // The dialog may hold fewer rows than the device has entries, so the name to look for at
        // the bottom is read from its last row instead of being taken as f0999.
        last = rowNames(*dialog()).back();
    });
    // To the last row, a key per row.
    const uint32_t moved = schedule(s.h, std::string(size_t(total), 'U').c_str(), listed + 100);
    s.probes.at(moved + 500, [&] { bottom = s.h.frame(); });
    s.h.run(new FormFileTransferDialog(&config.model, &s.line.link, ID),
            int((moved + 1000) / Harness::TICK_MS));
    EXPECT_GT(rows, 900);
    EXPECT_LE(rows, total);
    EXPECT_TRUE(screentext::showsText(top, "f0000", screentext::FORM_BODY));
    EXPECT_TRUE(screentext::showsText(bottom, last.c_str(), screentext::FORM_BODY));
}

TEST(FormFileProgress, BarStaysInsideItsFrame)
{
    // Half of 448 is 224, and 4000 of 100 is held at the full 448. The pair of largest values
    // gives a product beyond 32 bits and must still come out full. 70000 of 70001 is just under
    // 448 and rounds down to 447. A total of zero gives an empty bar instead of a division by
    // zero.
    const struct {
        int track;
        uint32_t done, total;
        int width;
    } cases[] = {
        {448, 50, 100, 224},      {448, 4000, 100, 448}, {448, 0xFFFFFFFFu, 0xFFFFFFFFu, 448},
        {448, 70000, 70001, 447}, {448, 1, 0, 0},        {0, 5, 10, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormFileProgress::barWidth(c.track, c.done, c.total), c.width) << c.done << "/" << c.total;
}

TEST(FormFileProgress, FollowsAReadThatSendsMoreThanListedAndClosesWhenDone)
{
    Screen s;
    s.line.device.entries = {{"big.bin", pattern(4000)}};
    ASSERT_EQ(createDir("Export"), 0);
    DeviceFTP ftp(&config.model, &s.line.link);
    String name("big.bin");
    String target("./Export/big.bin");
    // The last argument is the listed size: 100 bytes, while the device goes on to send 4000.
    ASSERT_EQ(ftp.receiveFile("big.bin", "./Export/big.bin", ID, 100), 0);
    QImage frame;
    s.at(3000, [&] { frame = s.h.frame(); });
    s.h.run(new FormFileProgress(&ftp, &name, &target), 10000 / Harness::TICK_MS);
    EXPECT_EQ(Harness::top(), nullptr);
    EXPECT_LT(s.h.now(), 6000u);
    EXPECT_EQ(s.h.folder().readFile("Export/big.bin"), asText(pattern(4000)));
    // The picture is missing if the form closed before 3000, so the checks on it stop here.
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(screentext::showsTitle(
        frame, (std::string(Locale::get(MSG_FILE_TRANSFER)->text) + " (big.bin)").c_str()));
    // Past the listed size the bar is full and stays in its frame; the text shows the true count.
    // The frame is 440 wide at x 20 (the form's area starts at x 10, 460 wide); the fill ends 10 px
    // before its right edge.
    const uint32_t bar = testgui::roleRgb(COLOR_EDIT);
    // The area covers the 428 columns from 22 to 449, where the fill ends. More than 26 full rows
    // less 10 pixels, 11118 in all, must have the bar's colour.
    EXPECT_GT(Harness::matching(frame, 22, 100, 428, 300, bar), 26 * 428 - 10);
    // Columns 451 to 457 lie between the fill and the frame's right edge, so only two lines of 7
    // pixels may match. The next check covers 460 to 479, outside the frame, where none may.
    EXPECT_EQ(Harness::matching(frame, 451, 100, 7, 300, bar), 2 * 7);  // the frame's top and bottom
    EXPECT_EQ(Harness::matching(frame, 460, 100, 20, 300, bar), 0);
    EXPECT_TRUE(screentext::showsText(frame, (" / " + sizeText(100)).c_str(), screentext::FORM_BODY));
    s.h.saveFrame("file_progress");
    unsigned char op = 0;
    // The form closes without using up the result, so the owner of the transfer can still ask
    // which operation ended.
    EXPECT_TRUE(ftp.operationFinished(&op));
    EXPECT_EQ(op, DeviceFTP::FTP_READ);
}

TEST(FormFileProgress, FailuresCloseWithTheirMessage)
{
    for (const int op : {int(DeviceFTP::FTP_WRITE), int(DeviceFTP::FTP_READ)}) {
        Screen s;
        s.h.folder().writeFile("Export/up.bin", asText(pattern(500)));
        s.h.folder().writeFile("Export/got.bin", "older");
        s.line.device.refuse = true;
        s.line.device.entries = {{"got.bin", pattern(50)}};
        DeviceFTP ftp(&config.model, &s.line.link);
        const bool writing = op == DeviceFTP::FTP_WRITE;
        // Both calls return 0 because starting succeeds; the refusal comes only with the device's
        // answer, while the form is open.
        ASSERT_EQ(writing ? ftp.sendFile("./Export/up.bin", "up.bin", ID)
                          : ftp.receiveFile("got.bin", "./Export/got.bin", ID, 50),
                  0);
        // No names and no keys: the form has to cope with null texts and close by itself.
        s.run(new FormFileProgress(&ftp, nullptr, nullptr), "", 2000);
        EXPECT_EQ(Harness::top(), nullptr) << op;
        EXPECT_LT(s.h.now(), 500u) << op;
        EXPECT_EQ(
            formharness::statusText(),
            Locale::get(writing ? MSG_UNABLE_TO_WRITE_PARAMETERS : MSG_UNABLE_TO_READ_PARAMETERS)->text);
        EXPECT_EQ(s.h.folder().readFile("Export/got.bin"), "older");
        ftp.resetOperation();
    }
}

TEST(FormFileProgress, TheQuestionTogglesAndItsYesCancels)
{
    struct Case {
        const char* what;
        const char* keys;          // one every 200 ms from 600 on
        std::vector<bool> asking;  // the question after each key
    };
    // Esc and Menu open the question, and a second Esc takes it back. F1 does either, depending on
    // whether the question is open. Enter and F5 confirm it.
    const Case cases[] = {
        {"Esc, Esc, Esc, Enter", "XXXE", {true, false, true}},
        {"F1, F5", "15", {true}},
        {"Menu, F1, Menu, F5", "M1M5", {true, false, true}},
    };
    for (const Case& c : cases) {
        Screen s;
        // A long listing: no total, so the wait image stands where the bar would.
        for (int i = 0; i < 200; i++)
            s.line.device.entries.push_back({"e" + std::to_string(i), {}});
        DeviceFTP ftp(&config.model, &s.line.link);
        ASSERT_EQ(ftp.listFiles(ID, ""), 0);
        std::vector<bool> asking;
        QImage waiting, asked;
        s.at(500, [&] { waiting = s.h.frame(); });
        uint32_t t = 600;
        // For "15" the keys fall at 600 and 800 and t ends at 1000, so the form must be closed
        // before 1200.
        for (const char* k = c.keys; *k; k++, t += 200) {
            const char key[2] = {*k, 0};
            schedule(s.h, key, t);
            // The last key closes the form, so there is no question left to look at and the
            // expected list is one shorter than the keys.
            if (k[1])
                s.at(t + 100, [&] {
                    auto* f = dynamic_cast<FormFileProgress*>(Harness::top());
                    asking.push_back(f && f->question);
                    // Keeps the first picture of the question; later openings do not replace it.
                    if (f && f->question && asked.isNull())
                        asked = s.h.frame();
                });
        }
        String name("Logs");
        String target("Store");
        s.h.run(new FormFileProgress(&ftp, &name, &target), 3000 / Harness::TICK_MS);
        EXPECT_EQ(Harness::top(), nullptr) << c.what;
        EXPECT_LT(s.h.now(), t + 200) << c.what;
        for (const char* shown : {"Logs", "...", "Store"})
            EXPECT_TRUE(screentext::showsText(waiting, shown, screentext::FORM_BODY)) << shown;
        EXPECT_FALSE(screentext::showsText(asked, "Store", screentext::FORM_BODY)) << c.what;
        EXPECT_EQ(asking, c.asking) << c.what;
        EXPECT_EQ(ftp.state, DeviceFTP::STATE_CANCELLED) << c.what;
        ASSERT_FALSE(asked.isNull()) << c.what;
        EXPECT_TRUE(screentext::showsText(asked, MSG_REALLY_EXIT)) << c.what;
        // The Yes key may be drawn in either of two states, and an exact match with one of them is
        // enough.
        EXPECT_TRUE(formharness::Harness::softKeyTextMismatch(asked, 4, Locale::get(MSG_YES)->text, true) == 0
                    || formharness::Harness::softKeyTextMismatch(asked, 4, Locale::get(MSG_YES)->text, false)
                        == 0)
            << c.what;
        // No total: no bar (a few pixels of the wait image share its colour).
        EXPECT_LT(Harness::matching(waiting, 10, 90, 460, 300, testgui::roleRgb(COLOR_EDIT)), 100) << c.what;
        // The count, right-aligned under the bar, gives way to the question with the other texts.
        const uint32_t text = testgui::roleRgb(COLOR_TEXT);
        EXPECT_GT(Harness::matching(waiting, 300, 225, 170, 45, text), 0) << c.what;
        // The same area is measured in both pictures: some text pixels while waiting, none once
        // the question is shown.
        EXPECT_EQ(Harness::matching(asked, 300, 225, 170, 45, text), 0) << c.what;
        s.h.saveFrame("file_progress_wait");
        ftp.resetOperation();
    }
}

}  // namespace test_formfiletransfer
