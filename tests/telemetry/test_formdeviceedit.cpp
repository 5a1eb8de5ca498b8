// The device page editor through the form manager, with a device on a real request ring
// answering every tick: how parameters are merged into requests (bytes checked as the link hands
// them out), the give-up of a value that never comes, echoes that differ, refusals and silence
// that close the editor, commands that push a page or reload, refreshes, the live fail-safe
// writes, the page stack and wizards, the value conversions of the widgets (dates, 16 or 24
// outputs), faulty visibility conditions, pictures, export and import.

#include "formharness.h"
#include "gui/bitmapbox.h"
#include "gui/buttonbox.h"
#include "gui/datebox.h"
#include "gui/formmanager.h"
#include "gui/formtextboxbase.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/textbox.h"
#include "gui/timebox.h"
#include "keyschedule.h"
#include "model/config.h"
#include "paramdevice.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "screentext.h"
#include "telemetry/formdeviceedit.h"
#include "telemetry/formdeviceoptions.h"
#include "testpaths.h"
#include "timedprobes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace test_formdeviceedit {

using formharness::Harness;
using namespace paramdevice;

namespace {

// One entry of a description's Params section. The spec letters say how the parameter may be used:
// the tests below rely on a parameter without R being left out of reads, and on W for one that can
// be written. Parameters may sit at neighbouring addresses, and whether they do decides how their
// requests are merged.
struct Param {
    int id;
    int addr;
    int size;
    const char* spec;
};

// A description of the Vario's hardware with these parameters and page 1 made of `items`
// (further pages may follow as whole sections in `morePages`).
std::string describe(const std::vector<Param>& params, const std::string& items,
                     const std::string& morePages = "")
{
    // 4660 is 0x1234. Every section carries the same HW and Protocol, so all of them apply to the
    // one simulated device; the import test uses 999 as hardware that does not match.
    std::string s = "[{\"Type\": \"Lang\", \"Data\": [\"en\"]},\n"
                    "{\"Type\": \"Params\", \"HW\": 4660, \"Protocol\": 1, \"Data\": [";
    // The separator is written before each entry but the first, since JSON allows no comma after
    // the last one. An empty params vector gives an empty, still valid, array.
    for (size_t i = 0; i < params.size(); i++)
        s += std::string(i ? ",\n" : "") + "{\"paramId\": " + std::to_string(params[i].id)
            + ", \"addr\": " + std::to_string(params[i].addr)
            + ", \"size\": " + std::to_string(params[i].size) + ", \"spec\": \"" + params[i].spec + "\"}";
    // The fixed commands and the list are there for the items that name them: commandId 2 is two
    // bytes at address 201, commandId 1 one byte at 200, and listId 1 gives Off, Normal and Sport
    // the values 0, 1 and 2. Tests that use none of them are not affected.
    s += "]},\n{\"Type\": \"Commands\", \"HW\": 4660, \"Protocol\": 1, \"Data\": ["
         "{\"addr\": 200, \"id\": 1, \"size\": 1, \"text\": \"Rebooting\"},"
         "{\"addr\": 201, \"id\": 2, \"size\": 2, \"text\": \"Going on\"}]},\n"
         "{\"Type\": \"Lists\", \"HW\": 4660, \"Protocol\": 1, \"Data\": ["
         "{\"id\": 1, \"keys\": [\"Off\", \"Normal\", \"Sport\"], \"values\": [0, 1, 2]}]},\n"
         "{\"Type\": \"Page\", \"HW\": 4660, \"Protocol\": 1, \"pageId\": 1, \"Name\": \"Setup\", \"Data\": ["
        + items + "]}";
    // Only the closing bracket of the outer array is added here, so morePages has to bring its own
    // leading comma for each section, as page() does. Without it the description would not parse.
    return s + morePages + "]";
}

// Gives one more Page section, starting with the comma that describe() expects in front of it. The
// id serves as pageId and also in the page's name, so page(5, ...) is "Page 5".
std::string page(int id, const std::string& items)
{
    return ",\n{\"Type\": \"Page\", \"HW\": 4660, \"Protocol\": 1, \"pageId\": " + std::to_string(id)
        + ", \"Name\": \"Page " + std::to_string(id) + "\", \"Data\": [" + items + "]}";
}

// Reads a description from the source tree, not from the harness's folder, so it does not depend
// on the current directory. A file that cannot be opened gives an empty string, which then shows
// up as failures in the test that uses it.
std::string fixture(const char* name)
{
    std::ifstream in(std::string(testpaths::sourceDir()) + "/tests/telemetry/fixtures/devices/" + name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A harness whose every pause gives the device its tick, with probes at given harness times.
struct Screen {
    // The order of the members matters: the probes are built from a reference to the harness, so
    // the harness must be declared before them, and on destruction they go first. The line's link
    // belongs to this struct too and so can still be inspected after the editor has closed.
    Harness h;
    Line line;
    timedprobes::TimedProbes probes{h, [this] { line.pump(); }};

    // The name is used both for the device on the line and for the description file, which is how
    // the editor finds one from the other. verL is the low part of the firmware version: 2
    // satisfies the minimum in the VARIO.jsn fixture, 1 does not.
    explicit Screen(const std::string& description, const char* name = "Vario", uint8_t verL = 2)
        : line(name, verL)
    {
        // The folder has to exist first, because ofstream creates files but no folders. The stream
        // is a temporary that ends with its statement, so the description is completely on disk
        // before run() builds the editor.
        createDir("./Devices");
        std::ofstream(std::string("./Devices/") + name + ".jsn") << description;
    }

    void at(uint32_t t, std::function<void()> probe) { probes.at(t, std::move(probe)); }

    // Runs the editor for ms of harness time, turned into whole ticks, with the keys starting at
    // `start`. The call returns when that time is over, so probes and extra key presses must be
    // registered before it or from inside a probe.
    int run(const char* keys, uint32_t ms, uint32_t start = 600)
    {
        schedule(h, keys, start);
        return h.run(new FormDeviceEdit(&config.model, &line.link, ID), int(ms / Harness::TICK_MS));
    }
};

// Gives null when no form is open and also when another form, such as a text entry or a question,
// lies on top. Probes that use the result unchecked must therefore run at a time when the editor
// itself is in front.
FormDeviceEdit* editor()
{
    return dynamic_cast<FormDeviceEdit*>(Harness::top());
}

// Drops the seven bytes in front of a request's payload. In a write ('T') the payload begins with
// a mode byte, so passing 8 leaves just the blocks: address low byte, address high byte, count,
// then the data. The request must be at least `from` bytes long.
Bytes payloadOf(const Bytes& request, size_t from = 7)
{
    return Bytes(request.begin() + long(from), request.end());
}

// Counts the read requests that cover an address, wherever it falls in a block. A block of 3 bytes
// from 16 counts for 16, 17 and 18 but not for 19, because the range is half open. This keeps the
// count independent of how the editor merged its neighbours.
int readsOf(const Line& line, uint16_t addr)
{
    int n = 0;
    for (const Bytes& r : line.of('W'))
        for (const auto& [a, count] : ParamDevice::blocksOf(r))
            n += addr >= a && addr < a + count;
    return n;
}

// A plain item for tests that need something on the page but are about something else. It refers
// to parameter 1, so each description using it has to define that id.
const std::string INT_ITEM = R"({"itemType": "int", "paramId": 1, "min": -100, "max": 100})";

}  // namespace

// A block is address low byte, address high byte and count. The bytes at 16, 17 and 18 touch and
// become {16, 0, 3}, while the word at 40 is apart from them and gets its own block {40, 0, 2} in
// the same request. An empty secondPayload means that one request must be enough.
TEST(FormDeviceEditExchange, FirstReadMergesNeighboursIntoBlocksWithinTheAnswerLimit)
{
    struct Case {
        const char* name;
        std::vector<Param> params;
        Bytes firstPayload;
        Bytes secondPayload;
    };
    // Ten two-byte parameters without gaps, at 100, 102 and so on up to 118. They would all merge
    // into one block if the answer had no size limit, so the place of the split shows the limit:
    // 18 bytes from 100, then the remaining 2 from 118.
    std::vector<Param> tenWords;
    for (int i = 0; i < 10; i++)
        tenWords.push_back({i + 1, 100 + 2 * i, 2, "RW"});
    const Case cases[] = {
        {"three bytes and a word",
         {{1, 16, 1, "RW"}, {2, 17, 1, "RW"}, {3, 18, 1, "RW"}, {4, 40, 2, "RW"}},
         {16, 0, 3, 40, 0, 2},
         {}},
        // Nine words make an answer of 21 bytes; the tenth would need 23.
        {"ten words", tenWords, {100, 0, 18}, {118, 0, 2}},
        // A write-only parameter is never read.
        {"write only left out",
         {{1, 16, 1, "RW"}, {2, 17, 1, "W"}, {3, 18, 4, "R"}},
         {16, 0, 1, 18, 0, 4},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s(describe(c.params, INT_ITEM));
        // The content appears once the values are there, so this also proves that the answers were
        // taken, not only that the right requests were sent.
        s.at(300, [&] { EXPECT_TRUE(editor()->contentVisible); });
        s.run("", 400);
        const std::vector<Bytes> reads = s.line.of('W');
        // An assertion rather than an expectation, because reads[0] and reads[1] are indexed below
        // and a missing request would be an access past the end of the vector.
        ASSERT_GE(reads.size(), c.secondPayload.empty() ? 1u : 2u);
        EXPECT_EQ(payloadOf(reads[0]), c.firstPayload);
        if (!c.secondPayload.empty()) {
            EXPECT_EQ(payloadOf(reads[1]), c.secondPayload);
        }
        // Everything valid: nothing more is read.
        EXPECT_EQ(reads.size(), c.secondPayload.empty() ? 1u : 2u);
    }
}

// An answer with an unknown address makes the editor lower its limit from 22 to 20 bytes per
// answer. With three bytes used by the block header, this means 19 data bytes before and 17 after,
// and the lower limit has to last for all later requests, not just the next one.
TEST(FormDeviceEditExchange, AnAnswerNamingNoParameterKeepsLaterRequestsWithinTwentyBytes)
{
    // Forty single bytes at 16 to 55. At 17 a request they need at least three requests, so there
    // are several on which the lasting effect of the short limit can be seen.
    std::vector<Param> bytes;
    for (int i = 0; i < 40; i++)
        bytes.push_back({i + 1, 16 + i, 1, "RW"});
    Screen s(describe(bytes, INT_ITEM));
    s.line.device.unknownAnswers = 1;
    s.at(500, [] { EXPECT_TRUE(editor()->shortRequests); });
    s.run("", 600);
    const std::vector<Bytes> reads = s.line.of('W');
    ASSERT_GE(reads.size(), 3u);
    EXPECT_EQ(ParamDevice::blocksOf(reads[0])[0].second, 19);  // 22-byte answer
    for (size_t i = 1; i < reads.size(); i++)
        EXPECT_LE(ParamDevice::blocksOf(reads[i])[0].second, 17) << "request " << i;  // 20-byte answer
}

TEST(FormDeviceEditExchange, AValueNeverAnsweredIsGivenUpAfterTenAttemptsAndItsItemIsReadOnly)
{
    Screen s(describe({{1, 16, 1, "RW"}, {2, 30, 1, "RW"}},
                      INT_ITEM + R"(, {"itemType": "int", "paramId": 2, "min": 0, "max": 9})"));
    // The device stays able to answer for address 16 but leaves out 30. The two addresses do not
    // touch, so the missing value cannot be hidden in a larger block with the one that arrives.
    s.line.device.withheld = {30};
    s.at(100, [] { EXPECT_FALSE(editor()->contentVisible) << "Loading... while a value is missing"; });
    s.at(3000, [] {
        FormDeviceEdit* e = editor();
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->contentVisible);
        const DevParam* p = e->settings.getParamById(2);
        // Giving up clears both the readable and the writable flag and sets PARAM_C. All three are
        // compared together, since PARAM_C alone proves nothing: a description may set it with the
        // letter C, as the refresh test does.
        EXPECT_EQ(p->flags & (PARAM_READABLE | PARAM_WRITABLE | PARAM_C), PARAM_C);
        EXPECT_TRUE(e->widgets.data[0]->isFocusable());
        EXPECT_FALSE(e->widgets.data[1]->isFocusable());
    });
    s.run("", 3200);
    // Exactly ten: fewer would give up too early, more would mean that the editor still asks for
    // the value after it has shown the page.
    EXPECT_EQ(readsOf(s.line, 30), 10);
}

TEST(FormDeviceEditExchange, WritesAreConfirmedByMatchingEchoesAndRepeatedOtherwise)
{
    Screen s(describe({{1, 16, 1, "RW"}, {2, 17, 2, "RW"}}, INT_ITEM));
    // The device will confirm a write to address 16 with the value 5, whatever was sent. The
    // editor sends 6, so the echo does not match and the change must stay pending.
    s.line.device.echoes = {{16, 5}};
    // Changes the value as a widget would, by setting it and marking it modified. Setting the
    // countdown to zero lets the request go out without waiting for the normal interval, which
    // keeps the times of the next probes meaningful.
    s.at(400, [] {
        DevParam* p = editor()->settings.getParamById(1);
        p->value.i8 = 6;
        p->flags |= PARAM_MODIFIED;
        editor()->requestCountdown = 0;
    });
    // The parameter is still modified here, after the wrong echo. Clearing the echoes makes the
    // device answer with the real value from now on, so the next repeat is confirmed and the flag
    // is gone by the probe at 1200.
    s.at(700, [&] {
        EXPECT_TRUE(editor()->settings.getParamById(1)->flags & PARAM_MODIFIED);
        s.line.device.echoes.clear();
    });
    s.at(1200, [] { EXPECT_FALSE(editor()->settings.getParamById(1)->flags & PARAM_MODIFIED); });
    s.run("", 1300);
    const std::vector<Bytes> writes = s.line.of('T');
    // At least two writes are needed to show a repetition. Each must carry parameter 1 alone: its
    // neighbour at 17 was not changed, so it must not be merged into the write although a read
    // would join the two.
    ASSERT_GE(writes.size(), 2u);
    for (const Bytes& w : writes)
        EXPECT_EQ(payloadOf(w), (Bytes{2, 16, 0, 1, 6})) << "mode 2, one block with the value 6";
    EXPECT_EQ(s.line.device.at(16), 6);
}

TEST(FormDeviceEditExchange, RefusalsAndSilenceCloseTheEditorWithTheirMessageAndEmptyTheRing)
{
    struct Case {
        const char* name;
        // Changes the device's behaviour before the run starts. With `edit` set, a value is also
        // modified after the first read has succeeded, because a write refusal can only appear
        // once there is something to write.
        std::function<void(ParamDevice&)> arrange;
        bool edit;
        LocaleMessages message;
    };
    const Case cases[] = {
        {"read refused", [](ParamDevice& d) { d.readMode = 1; }, false, MSG_UNABLE_TO_READ_PARAMETERS},
        {"write refused", [](ParamDevice& d) { d.writeMode = 1; }, true, MSG_UNABLE_TO_WRITE_PARAMETERS},
        {"silent", [](ParamDevice& d) { d.silent = true; }, false, MSG_DEVICE_DISCONNECTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s(describe({{1, 16, 1, "RW"}}, INT_ITEM));
        c.arrange(s.line.device);
        if (c.edit)
            s.at(300, [] {
                DevParam* p = editor()->settings.getParamById(1);
                p->value.i8 = 3;
                p->flags |= PARAM_MODIFIED;
            });
        // Twenty seconds give the silent device time to be declared disconnected; the two refusals
        // end much sooner in principle but share the same run.
        s.run("", 20000);
        EXPECT_EQ(Harness::top(), nullptr) << "closed";
        // The message is a static member of Form, so it can still be read after the editor is
        // gone. The link outlives the editor as well, and a request left in its ring would be sent
        // on behalf of a form that no longer exists.
        EXPECT_STREQ(Form::statusMessage.text, Locale::get(c.message)->text);
        EXPECT_EQ(s.line.link.queuedCount(), 0);
    }
}

TEST(FormDeviceEditExchange, CommandsPushTheirPageOrReloadWhenAnswered)
{
    // The items become widgets 0, 1 and 2 in this order, and the probes use these indexes. The
    // value 258 is 0x0102 and command 2 is two bytes long, so it is sent low byte first as 2, 1.
    const std::string items
        = INT_ITEM + R"(, {"itemType": "command", "text": "Go", "commandId": 2, "value": 258, "page": 5},
             {"itemType": "command", "text": "Reboot", "commandId": 1, "value": 1, "meaning": "reset"})";
    Screen s(describe({{1, 16, 1, "RW"}}, items, page(5, INT_ITEM)));
    s.at(400, [] { editor()->linkClicked(editor()->widgets.data[1]); });
    // By now the command has been answered: nothing is pending and page 5 lies above page 1. Going
    // back is needed for the next probe, which clicks widget 2, and page 5 has only one widget.
    s.at(800, [] {
        FormDeviceEdit* e = editor();
        ASSERT_EQ(e->pageStack.count, 2u);
        EXPECT_EQ(e->pageStack.data[1].page, 5);
        EXPECT_EQ(e->settings.page, 5);
        EXPECT_EQ(e->pendingCommand, nullptr);
        e->goBackPage();
    });
    s.at(1200, [] { editor()->linkClicked(editor()->widgets.data[2]); });
    s.run("", 1600);
    const std::vector<Bytes> writes = s.line.of('T');
    ASSERT_EQ(writes.size(), 2u);
    // Mode 2, address 201, two bytes, then the value. The expectation that there are exactly two
    // writes also shows that an answered command is not sent again.
    EXPECT_EQ(payloadOf(writes[0]), (Bytes{2, 201, 0, 2, 2, 1}));
    EXPECT_EQ(payloadOf(writes[1]), (Bytes{2, 200, 0, 1, 1}));
    // The reset reloaded the description and read the value again.
    EXPECT_EQ(readsOf(s.line, 16), 2);
}

TEST(FormDeviceEditExchange, ARefreshedItemIsReadAgainEveryPeriod)
{
    // A C among a parameter's letters comes from its description, not from a value given up.
    for (const char* letters : {"R", "RC", "RWC"}) {
        SCOPED_TRACE(letters);
        Screen s(describe(
            {{1, 16, 1, "RW"}, {2, 20, 1, letters}},
            INT_ITEM + R"(, {"itemType": "int", "paramId": 2, "min": 0, "max": 9, "refresh": 500})"));
        s.run("", 2600);
        // The parameter without a refresh period is read once, which shows that the refresh asks
        // for its own parameter and not for the whole page. In 2600 ms a period of 500 ms fits
        // five times, so with the first read there are five or six reads of address 20, depending
        // on when the first answer came.
        EXPECT_EQ(readsOf(s.line, 16), 1);
        EXPECT_GE(readsOf(s.line, 20), 5);
        EXPECT_LE(readsOf(s.line, 20), 6);
    }
}

TEST(FormDeviceEditExchange, AFocusedFailSafeValueGoesOutLiveWhileApplyIsOn)
{
    const std::string items
        = R"({"itemType": "int", "paramId": 1, "min": 0, "max": 1000, "meaning": "fs-val"},
                                 {"itemType": "int", "paramId": 2, "min": 0, "max": 9})";
    // The stored word is 0x1234, or 4660, which is above the item's maximum of 1000. The live
    // writes must still carry it as it is, 0x34 then 0x12, and not a value cut to the range.
    Screen s(describe({{1, 16, 2, "RW"}, {2, 18, 1, "RW"}}, items));
    s.line.device.memory = {{16, 0x34}, {17, 0x12}};
    // The fail-safe item is the first on the page and so has the focus at the start. F4 is offered
    // as text only while such an item is focused; the key itself comes at 580, between this probe
    // and the next.
    s.at(560, [] {
        EXPECT_TRUE(editor()->fsValFocused);
        EXPECT_EQ(editor()->softKey(Form::F4).type, SOFTKEY_TEXT_ALT);
    });
    s.at(620, [] { EXPECT_TRUE(editor()->applyOn); });
    // Counts the writes in live mode and checks each of them. The mode is at byte 7, so the
    // payload is taken from byte 8 to compare only address, count and value.
    auto liveWrites = [&s] {
        size_t n = 0;
        for (const Bytes& w : s.line.of('T')) {
            if (w[7] != FormDeviceEdit::MODE_LIVE)
                continue;
            n++;
            EXPECT_EQ(payloadOf(w, 8), (Bytes{16, 0, 2, 0x34, 0x12}));
        }
        return n;
    };
    size_t liveWhileFocused = 0;
    // Moving the focus away at 1150 must switch the live mode off by itself. The number of writes
    // is kept here and compared again at the end of the run, so a write sent after this moment is
    // noticed.
    s.at(1360, [&] {
        EXPECT_FALSE(editor()->applyOn) << "the focus left the fail-safe value";
        EXPECT_EQ(editor()->softKey(Form::F4).type, SOFTKEY_ICON_ALT);
        liveWhileFocused = liveWrites();
    });
    s.h.press(KEY_UP, 1150, 40);
    s.run("4", 1800, 580);
    // About five writes fit between 620 and 1150 at one every 100 ms; the test asks for four so
    // that it does not depend on the exact tick at which the first one leaves.
    EXPECT_GE(liveWhileFocused, 4u);  // every 100 ms from 620 to 1150
    EXPECT_EQ(liveWrites(), liveWhileFocused) << "none after the focus moved";
}

TEST(FormDeviceEditExchange, HostileAnswersNeverWritePastAParameter)
{
    // The answers are given straight to the parser, without a link or an editor. The parameters
    // overlap on purpose: the word at 16 covers 16 and 17, a single byte starts at 17, and another
    // word starts at 18.
    DeviceSettings s;
    for (uint16_t a : {16, 17, 18}) {
        DevParam p;
        p.paramId = a;
        p.addr = a;
        p.size = a == 17 ? 1 : 2;
        p.flags = PARAM_READABLE;
        s.params.append(p);
    }
    s.updateParamMapIndexes();
    // `taken` counts parameters that got a complete value. In {16, 0, 4, 1, 2, 3} the block
    // promises four bytes but brings three: the word at 16 takes 1 and 2, and the one byte left is
    // too short for the word at 18, so one is taken. A count of zero takes nothing, but the block
    // after it is still read.
    struct Case {
        const char* name;
        Bytes answer;
        int taken;
        bool unknown;
    };
    const Case cases[] = {
        {"count past the end", {16, 0, 200, 1, 2, 3}, 1, false},
        {"block cut inside a value", {16, 0, 4, 1, 2, 3}, 1, false},
        {"header only", {16, 0, 3}, 0, false},
        {"unknown address", {99, 0, 1, 7}, 0, true},
        {"second block unknown", {17, 0, 1, 9, 50, 0, 1, 1}, 1, true},
        {"zero count", {16, 0, 0, 17, 0, 1, 4}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data = c.answer;
        const DeviceExchange::AnswerResult r
            = DeviceExchange::takeAnswer(s, data.data(), uint8_t(data.size()), false);
        EXPECT_EQ(r.taken, c.taken);
        EXPECT_EQ(r.unknownAddress, c.unknown);
    }
}

// --- Pages, wizards and conversions --------------------------------------------------------------

TEST(FormDeviceEditPages, LinksPushPopAndWizardsUnwindToTheirStartPage)
{
    Screen s(fixture("VARIO.jsn"));
    // The stack is followed step by step. 3 and 5 make 1, 3, 5; asking for 3 again pops to 1, 3;
    // and 255 means back, leaving 1. This shows that a link to the page just below does not grow
    // the stack.
    s.at(400, [] {
        FormDeviceEdit* e = editor();
        auto pages = [e] {
            std::vector<int> out;
            for (unsigned i = 0; i < e->pageStack.count; i++)
                out.push_back(e->pageStack.data[i].page);
            return out;
        };
        e->goToPage(3, "");
        e->goToPage(5, "");
        e->goToPage(3, "");  // the entry below the top: back
        EXPECT_EQ(pages(), (std::vector<int>{1, 3}));
        e->goToPage(255, "");
        EXPECT_EQ(pages(), (std::vector<int>{1}));
        // Sixteen pushes on top of page 1 would make seventeen entries, one more than the stack
        // holds. Page 1 is therefore dropped from the bottom, and the stack runs from 2 to 17.
        for (int p = 2; p <= 17; p++)
            e->goToPage(uint8_t(p), "");
        EXPECT_EQ(e->pageStack.count, 16u);
        EXPECT_EQ(e->pageStack.data[0].page, 2) << "the oldest dropped";
        while (e->pageStack.count > 1)
            e->goBackPage();
        e->goToPage(1, "");
        e->goBackPage();
        EXPECT_EQ(e->pageStack.count, 1u);
        // The lowest entry is page 2 after the overflow. Putting 1 back by hand makes page 1 the
        // current page again for the next probe, which needs the wizard link at widget 14.
        e->pageStack.data[0].page = 1;
    });
    // The wizard link on page 1 (to 10), then 10 -> 11, then "Finish" (wizard 0) to page 1.
    s.at(800, [] { editor()->linkClicked(editor()->widgets.data[14]); });
    // The wizard remembers the page it was started from, which is 1, and changes the soft keys for
    // as long as it runs. F5 is passed to the editor directly and must be marked as consumed, so
    // that it does nothing else while a wizard is active.
    s.at(1000, [] {
        FormDeviceEdit* e = editor();
        EXPECT_EQ(e->wizardStartPage, 1);
        EXPECT_EQ(e->softKey(Form::F5).type, SOFTKEY_TEXT);
        EXPECT_EQ(e->softKey(Form::F2).type, SOFTKEY_IMAGE);
        e->buttonClicked(KEY_5, 0);  // swallowed
        EXPECT_TRUE(FormManager::instance()->keyConsumed);
        e->linkClicked(e->widgets.data[0]);
    });
    s.at(1200, [] {
        FormDeviceEdit* e = editor();
        EXPECT_EQ(e->pageStack.count, 3u);
        e->linkClicked(e->widgets.data[0]);
    });
    // "Finish" takes all the wizard's pages off at once, from 1, 10, 11 to 1, instead of pushing
    // page 1 on top. A wizardStartPage of 0 means that no wizard runs, and F5 has its usual look
    // again.
    s.at(1400, [] {
        FormDeviceEdit* e = editor();
        EXPECT_EQ(e->wizardStartPage, 0);
        ASSERT_EQ(e->pageStack.count, 1u);
        EXPECT_EQ(e->settings.page, 1);
        EXPECT_EQ(e->softKey(Form::F5).type, SOFTKEY_TEXT_ALT);
    });
    EXPECT_EQ(s.run("", 1500), 0);
    EXPECT_NE(editor(), nullptr);
}

// The link at widget 14 opens page 10 as the wizard's first page, and F1 is pressed at 900,
// between the two checks. Going back from there has to end the wizard as well; otherwise its soft
// keys would remain on the normal page.
TEST(FormDeviceEditPages, F1OnTheWizardsFirstPageReturnsToItsStartAndEndsIt)
{
    Screen s(fixture("VARIO.jsn"));
    s.at(400, [] { editor()->linkClicked(editor()->widgets.data[14]); });
    s.at(800, [] { EXPECT_EQ(editor()->settings.page, 10); });
    s.at(1100, [] {
        EXPECT_EQ(editor()->settings.page, 1);
        EXPECT_EQ(editor()->wizardStartPage, 0);
    });
    s.run("1", 1200, 900);
}

TEST(FormDeviceEditPages, WidgetsShowTheDevicesValuesConverted)
{
    const std::string items = R"({"itemType": "int", "paramId": 1, "min": 0, "max": 1000},
        {"itemType": "time", "paramId": 2, "decimals": 1},
        {"itemType": "button", "paramId": 3, "bitNo": 3},
        {"itemType": "list", "paramId": 4, "listId": 1},
        {"itemType": "text", "paramId": 5, "values": 4},
        {"itemType": "date", "paramId": 9})";
    Screen s(describe({{1, 16, 2, "RW"},
                       {2, 18, 2, "RW"},
                       {3, 20, 1, "RW"},
                       {4, 21, 1, "RW"},
                       {5, 30, 1, "RW"},
                       {6, 31, 1, "RW"},
                       {7, 32, 1, "RW"},
                       {8, 33, 1, "RW"},
                       {9, 34, 2, "RW"}},
                      items));
    // 2050-03-07 as a FAT date, (70 << 9) | (3 << 5) | 7: the top bit set.
    s.line.device.memory = {{16, 0xDC}, {17, 0x05}, {18, 25}, {20, 0x05}, {21, 2},
                            {30, 'A'},  {31, 'b'},  {32, 0},  {34, 0x67}, {35, 0x8C}};
    // The stored bytes are low byte first: 0xDC, 0x05 is 1500, above the item's maximum but shown
    // unchanged. 25 tenths are 2500 ms, of which the box keeps whole seconds. The text takes its
    // characters from parameters 5 to 8 and stops at the zero byte after "Ab".
    s.at(500, [] {
        FormDeviceEdit* e = editor();
        EXPECT_EQ(static_cast<Intbox32*>(e->widgets.data[0])->value, 1500) << "shown outside its range";
        EXPECT_EQ(static_cast<Timebox*>(e->widgets.data[1])->getValue(), 2000) << "2500 ms shown as 2 s";
        EXPECT_EQ(static_cast<Buttonbox*>(e->widgets.data[2])->image, &Images::RejectSmall);
        EXPECT_EQ(static_cast<KeyValueSelectbox*>(e->widgets.data[3])->selectedValue(), 2);
        EXPECT_STREQ(static_cast<Textbox*>(e->widgets.data[4])->text.text, "Ab");
        // The date's word has its top bit set and is negative as a 16-bit signed value, so 2050
        // comes out right only if the year is taken from the unsigned bits. Years count from 1980:
        // 70 gives 2050, and 44 gives 2024.
        auto* date = static_cast<Datebox*>(e->widgets.data[5]);
        EXPECT_EQ(std::vector<int>({date->year, date->month, date->day}), std::vector<int>({2050, 3, 7}));
        date->setValue(2024, 2, 29);
        e->boxChanged(date);
        EXPECT_EQ(uint16_t(e->settings.getParamById(9)->value.i16), 0x585D) << "(44 << 9) | (2 << 5) | 29";
        // The button stands for bit 3 of its byte. 0x05 has this bit clear, a click makes it 0x0D,
        // and the second click in the next probe gives 0x05 again. The other bits belong to the
        // same parameter and must survive both.
        e->buttonBoxClicked(e->widgets.data[2]);
        EXPECT_EQ(e->settings.getParamById(3)->value.i8, 0x0D);
        EXPECT_EQ(static_cast<Buttonbox*>(e->widgets.data[2])->image, &Images::ConfirmSmall);
        static_cast<Timebox*>(e->widgets.data[1])->setValue(7000);
        e->boxChanged(e->widgets.data[1]);
    });
    s.at(700, [] {
        FormDeviceEdit* e = editor();
        // The box was set to 7000 ms and the device counts in tenths of a second, so 70 is stored.
        // The checks after the run read the device's own memory, so they cover the whole way from
        // the widget to the write.
        EXPECT_EQ(e->settings.getParamById(2)->value.i16, 70);
        e->buttonBoxClicked(e->widgets.data[2]);
        EXPECT_EQ(e->settings.getParamById(3)->value.i8, 0x05);
        EXPECT_EQ(static_cast<Buttonbox*>(e->widgets.data[2])->image, &Images::RejectSmall);
    });
    s.run("", 1100);
    EXPECT_EQ(s.line.device.at(18), 70);
    EXPECT_EQ(s.line.device.at(20), 0x05);
    EXPECT_EQ(s.line.device.at(34) | s.line.device.at(35) << 8, 0x585D);
}

// A device counts a "time" item in whole seconds (or tenths, hundredths) in up to four bytes, which
// past 24 days is more milliseconds than 32 bits hold. The item's box is a clock: it shows a longer
// time as its last minute of the day, as it shows 25 hours, not as a time that wrapped.
TEST(FormDeviceEditPages, ATimeLongerThanTheBoxShowsIsShownAsItsLongest)
{
    // `stored` is the raw number in the device and `decimals` the power of ten that divides it
    // into seconds. 3000000 s are 3000000000 ms, beyond the 2147483647 a signed 32-bit number
    // holds, so a conversion without a limit would wrap to a negative time.
    struct Case {
        uint32_t stored;
        uint8_t decimals;
        int shownMs;
    };
    // The last second of a day in milliseconds, 86399000. Being a whole second, it is a value the
    // box can return exactly.
    const int lastSecond = (23 * 3600 + 59 * 60 + 59) * 1000;
    const Case cases[] = {
        {90000, 0, 23 * 3600 * 1000},  // 25 h: the hours held at 23
        {3000000, 0, lastSecond},      // 34 days
        {2000000000, 1, lastSecond},   // 6 years in tenths
        {4294967295u, 0, 0},           // -1 s: a clock has no time before midnight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Screen s(describe({{1, 40, 4, "RW"}},
                          R"({"itemType": "time", "paramId": 1, "decimals": )" + std::to_string(c.decimals)
                              + "}"));
        // Splits the number low byte first over the four addresses of the parameter. 90000 is
        // 0x00015F90 and becomes 0x90, 0x5F, 0x01, 0x00. The largest value gives four bytes of
        // 0xFF, which the editor reads as -1.
        s.line.device.memory = {{40, uint8_t(c.stored)},
                                {41, uint8_t(c.stored >> 8)},
                                {42, uint8_t(c.stored >> 16)},
                                {43, uint8_t(c.stored >> 24)}};
        // No case expects -1, so a probe that did not run cannot pass unnoticed.
        int shown = -1;
        s.at(500, [&shown] { shown = static_cast<Timebox*>(editor()->widgets.data[0])->getValue(); });
        s.run("", 600);
        EXPECT_EQ(shown, c.shownMs);
    }
}

// A "text" item keeps one byte per parameter: the entry counts bytes, so a typed text that does not
// fit is refused whole instead of reaching the device cut inside a character.
TEST(FormDeviceEditPages, ATextTooLongInBytesIsRefusedInsteadOfCutInsideACharacter)
{
    // The three texts lie on both sides of the limit of five bytes. "Hallo" fills all of them,
    // leaving no room for a closing zero. The three-byte text must clear the rest, or the old "d"
    // and what follows could remain behind it. The six-byte text leaves the old content untouched.
    struct Case {
        const char* typed;
        Bytes stored;  // the device's bytes at 30..34 afterwards
    };
    const Case cases[] = {
        {"Hallo", {'H', 'a', 'l', 'l', 'o'}},
        {"H\xC3\xB6", {'H', 0xC3, 0xB6, 0, 0}},
        {"Hall\xC3\xB6", {'O', 'l', 'd', 0, 0}},  // five characters, six bytes
    };
    // Five one-byte parameters in a row, at 30 to 34. The item names the first of them and its
    // "values" gives the number of bytes.
    std::vector<Param> chain;
    for (int i = 0; i < 5; i++)
        chain.push_back({i + 1, 30 + i, 1, "RW"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Screen s(describe(chain, R"({"itemType": "text", "paramId": 1, "values": 5})"));
        s.line.device.memory = {{30, 'O'}, {31, 'l'}, {32, 'd'}, {33, 0}, {34, 0}};
        // Enter opens the entry, which is given the text; F5 accepts it; Esc leaves a refused one.
        schedule(s.h, "E", 600);
        // The entry form now lies on top of the editor, so it is fetched from the harness
        // directly; editor() would give null here. The text is set at once instead of being typed,
        // which leaves the check on accepting as the step under test.
        s.at(800, [&] {
            auto* entry = dynamic_cast<FormTextboxBase*>(Harness::top());
            ASSERT_NE(entry, nullptr);
            entry->editText = c.typed;
        });
        schedule(s.h, "5", 900);
        schedule(s.h, "X", 1200);
        s.run("", 2000);
        Bytes stored;
        for (uint16_t a = 30; a < 35; a++)
            stored.push_back(s.line.device.at(a));
        EXPECT_EQ(stored, c.stored);
    }
}

TEST(FormDeviceEditPages, AMissingPageOrAFileOutsideTheFolderShowsTheErrorRows)
{
    const std::string linkOut = R"({"itemType": "link", "text": "Out", "page": 2, "file": "../../x"})";
    std::string noPageOne = describe({{1, 16, 1, "RW"}}, INT_ITEM);
    // The search text, from the quote to the digit, is 11 characters long and occurs once, as
    // describe() was given no further pages. With page 1 renamed to 4, the editor finds no page to
    // start with.
    noPageOne.replace(noPageOne.find("\"pageId\": 1"), 11, "\"pageId\": 4");
    struct Case {
        const char* name;
        std::string description;
        bool followLink;
        const char* keys;  // F1 back to the first page, then out
        const char* line1;
        const char* line2;
    };
    const Case cases[] = {
        {"no page 1", noPageOne, false, "1", "Error: File corrupted", "Vario.jsn, Line: 0"},
        {"a link out of the folder", describe({{1, 16, 1, "RW"}}, linkOut), true, "1  1",
         "Error: Device not recognized", "Vario.jsn, Line: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s(c.description);
        if (c.followLink)
            s.at(300, [] { editor()->linkClicked(editor()->widgets.data[0]); });
        // Both error rows are read from the drawn frame before the first key at 600. The followed
        // link has added a page to the stack, so that case needs two F1 presses to leave; the
        // other needs one.
        s.at(500, [&] {
            const QImage frame = s.h.frame();
            EXPECT_TRUE(screentext::showsText(frame, c.line1));
            EXPECT_TRUE(screentext::showsText(frame, c.line2));
        });
        s.run(c.keys, 1500, 600);
        EXPECT_EQ(Harness::top(), nullptr) << "F1 leaves";
    }
}

// The request to update comes first, while the minimum version is shown under "Loading...".
// Holding back address 16 makes that state last long enough for the probe at 100. By 3000 the
// value has been given up and the page is shown, with the minimum version in the status line.
TEST(FormDeviceEditPages, AnOutdatedDeviceIsAskedToUpdateAndLoadingShowsTheMinimum)
{
    Screen s(fixture("VARIO.jsn"), "Vario", 1);  // firmware 1.1, the description asks for 1.2
    s.line.device.withheld = {16};               // keeps "Loading..." for ten attempts
    s.at(40, [&] { EXPECT_STREQ(Form::statusMessage.text, Locale::get(MSG_PLEASE_UPDATE_DEVICE)->text); });
    s.at(100, [&] {
        const QImage frame = s.h.frame();
        EXPECT_TRUE(screentext::showsText(frame, MSG_LOADING));
        EXPECT_TRUE(screentext::showsText(frame, "Recommended minimum version: 1.02"));
    });
    s.at(3000, [] {
        EXPECT_TRUE(editor()->contentVisible);
        EXPECT_STREQ(Form::statusMessage.text, "Recommended minimum version: 1.02") << "after 30 drawings";
    });
    s.run("", 3100);
}

TEST(FormDeviceEditPages, AConfirmedListAnsweredNoKeepsTheDevicesValue)
{
    Screen s(
        describe({{1, 16, 1, "RW"}}, R"({"itemType": "list", "paramId": 1, "listId": 1, "confirm": 1})"));
    s.line.device.memory = {{16, 1}};
    s.at(400, [&] {
        auto* box = static_cast<KeyValueSelectbox*>(editor()->widgets.data[0]);
        // Sets the choice as the user would, to the third entry, whose value is 2, while the
        // device holds 1.
        box->index = 2;                       // "Sport" chosen
        // The key has to be scheduled before boxChanged(), which asks its question and returns
        // only when it is answered. The value and the flag can therefore be checked directly after
        // the call.
        schedule(s.h, "X", s.h.now() + 200);  // Esc: No
        editor()->boxChanged(box);
        EXPECT_EQ(box->selectedValue(), 1);
        EXPECT_EQ(editor()->settings.getParamById(1)->flags & PARAM_MODIFIED, 0);
    });
    s.run("", 1200);
    // The refused choice must not cause a single write. Looking at the memory alone would not show
    // a write that repeated the old value.
    EXPECT_TRUE(s.line.of('T').empty());
    EXPECT_EQ(s.line.device.at(16), 1);
}

TEST(FormDeviceEditPages, ChannelItemsUseTheOutputLabelsOfSixteenOrTwentyFourChannels)
{
    struct Case {
        const char* name;
        bool twentyFour;
        unsigned outputs;
        const char* label;
        int labelled;  // the output whose name the label shows, 0: its own text
    };
    const Case cases[] = {
        {"16", false, 16, "Out 7", 7},
        {"16, an output past them", false, 16, "Out 20", 0},
        {"24", true, 24, "Out 20", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s(describe({{1, 16, 1, "RW"}},
                          std::string(R"({"itemType": "label", "text": ")") + c.label
                              + R"(", "meaning": "channel"},
                                             {"itemType": "list", "paramId": 1, "meaning": "channel"})"));
        // The model in config is shared by all tests in the program, so the flag is set or cleared
        // explicitly for each case and does not depend on what ran before.
        if (c.twentyFour)
            config.model.mixModeFlags |= MIXMODE_24CH;
        else
            config.model.mixModeFlags &= uint8_t(~MIXMODE_24CH);
        s.line.device.memory = {{16, uint8_t(c.outputs)}};
        // Labels are stored from index 0 and outputs are numbered from 1, so "Out 7" shows label
        // 6. "Out 20" has no such output with sixteen channels and keeps its own text. The list is
        // keyed by the output number, so the stored 16 or 24 selects the last entry.
        s.at(400, [&] {
            FormDeviceEdit* e = editor();
            ASSERT_EQ(e->servoLabels.count, c.outputs);
            const char* shown = static_cast<Label*>(e->widgets.data[0])->text.text;
            EXPECT_STREQ(shown, c.labelled ? e->servoLabels.data[c.labelled - 1]->text : c.label);
            auto* list = static_cast<KeyValueSelectbox*>(e->widgets.data[1]);
            EXPECT_EQ(list->count, int(c.outputs));
            EXPECT_EQ(list->selectedValue(), int(c.outputs)) << "the last output, keyed by its number";
        });
        s.run("", 500);
        // Puts the shared model back to sixteen channels for the tests that follow. An ASSERT that
        // fails in the probe returns from the lambda only, so this line is still reached.
        config.model.mixModeFlags &= uint8_t(~MIXMODE_24CH);
    }
}

TEST(FormDeviceEditPages, BitmapsTakeTheirExtensionAndNeverNameAFileOutsideTheFolder)
{
    // The four items cover a name in a subfolder, a plain name, a path that climbs out of the
    // folder and an absolute path. The first two get the extension chosen by "ext"; the last two
    // must end with an empty name, before anything could be opened.
    Screen s(describe({{1, 16, 1, "RW"}}, R"({"itemType": "bitmap", "text": "Pics/logo", "ext": 2},
                                             {"itemType": "bitmap", "text": "photo", "ext": 5},
                                             {"itemType": "bitmap", "text": "../../etc/x", "ext": 1},
                                             {"itemType": "bitmap", "text": "/etc/x", "ext": 0})"));
    s.at(400, [] {
        FormDeviceEdit* e = editor();
        const char* const names[] = {"Pics/logo.png", "photo.jpg", "", ""};
        for (int i = 0; i < 4; i++)
            EXPECT_STREQ(static_cast<Bitmapbox*>(e->widgets.data[i])->name.text, names[i]) << i;
        EXPECT_TRUE(static_cast<Bitmapbox*>(e->widgets.data[1])->flags & Bitmapbox::FLAG_FILE_PICTURE);
    });
    s.run("", 500);
}

TEST(FormDeviceEditPages, AFaultyShowIfBlinksWithTheSecondAndAFalseOneHides)
{
    // An expression that cannot be parsed and one that names an unknown parameter both count as
    // faulty and blink, so that the mistake is visible on the screen. "p(1) == 9" is correct but
    // false, as the value is 3, and hides its item for good.
    Screen s(describe({{1, 16, 1, "RW"}}, INT_ITEM + R"(,
        {"itemType": "label", "text": "Faulty", "show-if": "1 +"},
        {"itemType": "label", "text": "Unknown", "show-if": "p(999) == 0"},
        {"itemType": "label", "text": "Never", "show-if": "p(1) == 9"})"));
    s.line.device.memory = {{16, 3}};
    // The clock starts at second 100 and moves with the harness time. Faulty items are hidden in
    // even seconds and shown in odd ones, and the probes are taken in the middle of a second, half
    // a second away from the next change.
    s.h.timestampsFollowTheClock(100);
    // Checks the widgets' state and also the drawn frame, since a widget that is hidden but still
    // painted would pass the first check alone.
    auto expectShown = [&](bool faultyShown) {
        FormDeviceEdit* e = editor();
        ASSERT_TRUE(e && e->contentVisible);
        EXPECT_TRUE(e->widgets.data[0]->isVisible());
        for (int i : {1, 2})
            EXPECT_EQ(e->widgets.data[i]->isVisible(), faultyShown) << i;
        EXPECT_FALSE(e->widgets.data[3]->isVisible());
        const QImage frame = s.h.frame();
        EXPECT_EQ(screentext::showsText(frame, "Faulty"), faultyShown);
        EXPECT_FALSE(screentext::showsText(frame, "Never"));
    };
    s.at(500, [&] { expectShown(false); });  // second 100
    s.at(1500, [&] { expectShown(true); });  // second 101
    s.at(2500, [&] { expectShown(false); });
    s.run("", 2600);
}

namespace {

// A one-bit BMP of 16 x 2 pixels, rows padded to four bytes.
std::string oneBitBmp()
{
    const uint8_t header[62]
        = {'B', 'M', 70, 0, 0,  0, 0, 0, 0,    0,    62,   0, 0, 0,        // file: size, data at 62
           40,  0,   0,  0, 16, 0, 0, 0, 2,    0,    0,    0, 1, 0, 1, 0,  // 16 x 2, 1 bit
           0,   0,   0,  0, 8,  0, 0, 0, 0,    0,    0,    0, 0, 0, 0, 0,
           2,   0,   0,  0, 0,  0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};  // white, black
    // Two rows of four bytes, each with two bytes of pixels and two of padding; with the 62 bytes
    // before them they make the 70 bytes given as the file size. The second row begins with 0xAA,
    // which the test expects at the start of the loaded picture.
    const uint8_t rows[8] = {0xF0, 0x0F, 0, 0, 0xAA, 0x55, 0, 0};
    return std::string(reinterpret_cast<const char*>(header), sizeof header)
        + std::string(reinterpret_cast<const char*>(rows), sizeof rows);
}

}  // namespace

TEST(FormDeviceEditPages, ABmpIsDrawnByThePictureLoaderOrShownMissing)
{
    Screen s(describe({{1, 16, 1, "RW"}}, R"({"itemType": "bitmap", "text": "Pics/good", "ext": 1},
                                             {"itemType": "bitmap", "text": "Pics/bad", "ext": 1},
                                             {"itemType": "bitmap", "text": "Pics/none", "ext": 1})"));
    // The pictures are written after the Screen has been built, because its harness provides the
    // folder that "./Pics" refers to, and before the run, in which the items load them.
    // "Pics/none" is left without a file.
    createDir("./Pics");
    std::ofstream("./Pics/good.bmp", std::ios::binary) << oneBitBmp();
    std::ofstream("./Pics/bad.bmp", std::ios::binary) << "BM and nothing a picture needs";
    s.at(400, [&] {
        const QImage frame = s.h.frame();
        FormDeviceEdit* e = editor();
        auto* good = static_cast<Bitmapbox*>(e->widgets.data[0]);
        ASSERT_NE(good->image, nullptr);
        EXPECT_EQ(good->loadResult, 0);
        EXPECT_EQ(std::vector<int>({good->image->width, good->image->height, good->image->data[0]}),
                  std::vector<int>({16, 2, 0xAA}))
            << "the top row is the file's last";
        // A damaged file and an absent one must look the same to the editor: no image and a result
        // other than 0. The damaged one starts with the right two letters, so a check of these
        // alone would not reject it.
        for (int i : {1, 2}) {
            auto* missing = static_cast<Bitmapbox*>(e->widgets.data[i]);
            EXPECT_EQ(missing->image, nullptr) << i;
            EXPECT_NE(missing->loadResult, 0) << i;
        }
        // The frame drawn round a missing picture covers the first letter of its text.
        EXPECT_TRUE(screentext::find(frame, "mg error", screentext::FORM_BODY, {Font::getFont(3)}))
            << "the missing pictures' text";
    });
    s.run("", 500);
}

TEST(FormDeviceEditPages, FiveHundredItemsWithOverfullRowsAreBuiltWithoutLosingTheirPlaces)
{
    // Items 0, 50, 100 and so on up to 450 are open rows that claim 200 items each, far more than
    // a row takes. The claims also reach past the next row and, for the last ones, past the end of
    // the page.
    std::string items;
    for (int i = 0; i < 500; i++)
        items += std::string(i ? "," : "")
            + (i % 50 == 0 ? R"({"itemType": "openRow", "items": 200})" : INT_ITEM);
    Screen s(describe({{1, 16, 1, "RW"}}, items));
    s.line.device.memory = {{16, 9}};
    s.at(400, [] {
        FormDeviceEdit* e = editor();
        ASSERT_EQ(e->widgets.count, 500u);
        EXPECT_TRUE(e->contentVisible);
        // An open row takes at most four items; the others go into the page.
        EXPECT_LE(static_cast<Row*>(e->widgets.data[0])->childCount, 4);
        // The widgets are indexed by their item's place in the description, and the editor relies
        // on this to find the item of a widget. A hole or a shift caused by the overfull rows
        // would connect widgets to the wrong parameters; widget 1 showing 9 confirms its link.
        for (unsigned i = 0; i < e->widgets.count; i++)
            ASSERT_NE(e->widgets.data[i], nullptr) << i;
        EXPECT_EQ(static_cast<Intbox32*>(e->widgets.data[1])->value, 9);
    });
    s.run("", 500);
}

TEST(FormDeviceEditPages, AnIdNotListedClosesBeforeItIsDrawn)
{
    // A bare harness is used instead of Screen, so no device is registered and there is no
    // description. The 50 is a number of ticks, not milliseconds, because h.run() is called
    // directly.
    Harness h;
    DeviceStruct link;
    h.run(new FormDeviceEdit(&config.model, &link, 0x1234), 50);
    EXPECT_EQ(Harness::top(), nullptr);
}

// --- The device menu ------------------------------------------------------------------------------

TEST(FormDeviceOptions, ShowsTheDeviceAndReportsTheChosenRow)
{
    // The third row exists only if bit 0 of the features is set. With features 4 this bit is
    // clear, so the second U has no row to go to and E picks Import. An unlisted device gives an
    // empty name and zeros in the header, but the menu still works.
    struct Case {
        const char* name;
        bool listed;
        uint8_t features;
        const char* keys;
        long result;
        const char* header;
    };
    const Case cases[] = {
        {"export", true, 0, "E", FormDeviceOptions::CHOICE_EXPORT, "Vario [    1:  194]"},
        {"import", true, 0, "UE", FormDeviceOptions::CHOICE_IMPORT, "Vario [    1:  194]"},
        {"no third row without bit 0", true, 4, "UUE", FormDeviceOptions::CHOICE_IMPORT,
         "Vario [    1:  194]"},
        {"file browser", true, 1, "UU5", FormDeviceOptions::CHOICE_FILE_BROWSER, "Vario [    1:  194]"},
        {"back", true, 1, "U1", FormDeviceOptions::CHOICE_NONE, "Vario [    1:  194]"},
        {"not listed", false, 0, "E", FormDeviceOptions::CHOICE_EXPORT, " [    0:    0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        if (c.listed)
            for (int i = 0; i < 2; i++)
                deviceSettings.addDevice(ID, 0, HW, 0, 0, 1, 0, "Vario", 10, 10, c.features);
        bool browserRow = false;
        // This runs at every pause, and the frame is examined just once, at 100, before the first
        // key at 200 can change or close the menu. What it finds is kept in browserRow and
        // compared after the run.
        h.onPause = [&] {
            if (h.now() != 100)
                return;
            const QImage frame = h.frame();
            EXPECT_TRUE(screentext::showsTitle(frame, MSG_MENU));
            EXPECT_TRUE(screentext::showsText(frame, c.header));
            EXPECT_TRUE(screentext::showsText(frame, MSG_IMPORT_SETTINGS));
            browserRow = screentext::showsText(frame, MSG_FILE_BROWSER);
        };
        schedule(h, c.keys, 200);
        h.run(new FormDeviceOptions(&config.model, ID), 100);
        EXPECT_EQ(h.manager().returnValue, c.result);
        EXPECT_EQ(browserRow, c.listed && (c.features & 1));
    }
}

TEST(FormDeviceOptions, ShowsTheDeviceNameInUtf8)
{
    // The device reports its name in its own character set; raw, a degree byte would end the line.
    Harness h;
    for (int i = 0; i < 2; i++)
        deviceSettings.addDevice(ID, 0, HW, 0, 0, 1, 0, "Vario\xB0", 10, 10, 0);
    // Starts as false and is set only in the pause at 100, so the test also fails if that pause
    // does not happen.
    bool shown = false;
    h.onPause = [&] {
        if (h.now() == 100)
            shown = screentext::showsText(h.frame(), "Vario\xC2\xB0 [    1:  194]");
    };
    h.run(new FormDeviceOptions(&config.model, ID), 60);
    EXPECT_TRUE(shown);
}

TEST(FormDeviceOptions, WritesTheFirmwareInHexadecimalAndTheConfigurationDate)
{
    // Both version bytes are printed in hexadecimal: 10 is A, padded with a space in front and
    // with a zero behind the point, giving " A.0A"; 0x12 and 3 give "12.03". The configuration
    // fields keep their defaults, and a zero date is written as 1980/00/00 because its years count
    // from 1980.
    Device d;
    d.verH = 10;
    d.verL = 10;
    char text[80];
    FormDeviceOptions::formatVersionLine(d, text, sizeof text);
    EXPECT_STREQ(text, "1980/00/00 | Version  FW  A.0A, CFG 0");
    d.verH = 0x12;
    d.verL = 3;
    FormDeviceOptions::formatVersionLine(d, text, sizeof text);
    EXPECT_STREQ(text, "1980/00/00 | Version  FW 12.03, CFG 0");
}

// Import through the device menu: a good file is written to the device; a file that fails part-way
// (cut after its first block, a later block of other hardware, a bad pair) shows its code and
// writes nothing, although the pairs before the fault were read.
TEST(FormDeviceEditMenu, AnImportThatFailsPartWayWritesNothingToTheDevice)
{
    // One block of the file holds 128 pairs, so 130 parameters need a second block with the last
    // two. This makes it possible to have a fault after a complete and valid block.
    constexpr int COUNT = 130;  // two blocks of the file
    // Writes the pairs [address, 9] for the parameters from `from` up to but not including `to`.
    // `bad` is added as raw text, so it has to bring its own comma; in the last case it follows
    // address 149 with a pair for 150 whose value is a string.
    auto pairs = [](int from, int to, const std::string& bad = "") {
        std::string out;
        for (int i = from; i < to; i++)
            out += std::string(i > from ? "," : "") + "[" + std::to_string(100 + i) + ",9]";
        return out + bad;
    };
    auto block = [](const std::string& hw, const std::string& data) {
        return "{\"Type\":\"DevConfig\",\"HW\":[" + hw + "],\"Protocol\":[1],\"Name\":\"Vario\",\"Data\":["
            + data + "]}";
    };
    struct Case {
        const char* what;
        std::string file;
        // The expected result code. Its message is found by adding the code to MSG_RESULT_BASE, so
        // code 2, for the other hardware, and code 6, for the damaged files, show different texts.
        int code;  // 0: imported
    };
    const Case cases[] = {
        {"whole", "[" + block("4660", pairs(0, 128)) + "," + block("4660", pairs(128, COUNT)) + "]", 0},
        {"cut after the first block", "[" + block("4660", pairs(0, 128)) + ",{\"Type\":\"DevConfig\",\"HW",
         6},
        {"second block of other hardware",
         "[" + block("4660", pairs(0, 128)) + "," + block("999", pairs(128, COUNT)) + "]", 2},
        {"a bad pair", block("4660", pairs(0, 50, ",[150,\"x\"]")), 6},
    };
    std::vector<Param> params;
    for (int i = 0; i < COUNT; i++)
        params.push_back({i + 1, 100 + i, 1, "RW"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s(describe(params, INT_ITEM));
        // Every byte in the device starts as 1 and the file holds nothing but 9, so each 9 found
        // afterwards must have come from the import.
        for (int i = 0; i < COUNT; i++)
            s.line.device.memory[uint16_t(100 + i)] = 1;
        createDir("./Export");
        std::ofstream("./Export/Saved.jsn") << c.file;
        // F2, Import; the file (below "None" and ".."); Yes.
        schedule(s.h, "2DE", 600);
        schedule(s.h, "DE", 1100);
        schedule(s.h, "5", 1500);
        std::string status;
        // The status is taken soon after the question has been answered at 1500, because the run
        // goes on until 4000 to leave time for the writes of a successful import.
        s.at(1700, [&] { status = formharness::statusText(); });
        s.run("", 4000, 4000);
        int nines = 0;
        for (int i = 0; i < COUNT; i++)
            nines += s.line.device.at(uint16_t(100 + i)) == 9;
        if (c.code == 0) {
            EXPECT_EQ(nines, COUNT);
            continue;
        }
        EXPECT_EQ(status, Locale::get(LocaleMessages(MSG_RESULT_BASE + c.code))->text);
        EXPECT_EQ(nines, 0);
        // The memory check alone would miss a write that the device did not store, so no write
        // request at all may have been sent. This shows that the pairs are collected first and
        // applied only when the whole file has been read without a fault.
        EXPECT_TRUE(s.line.of('T').empty());
    }
}

TEST(FormDeviceEditMenu, TypedExportNamesThatCouldLeaveTheFolderCountAsNone)
{
    struct Case {
        const char* name;
        bool usable;
    };
    // A name is refused if it is empty, contains either kind of slash or a control character such
    // as a tab, or begins with a dot. The backslash is refused like the slash, on every system. A
    // space inside the name is allowed.
    const Case cases[] = {{"Vario", true}, {"", false},     {"../x", false}, {"a/b", false},
                          {"a\\b", false}, {".hid", false}, {"a\tb", false}, {"Var io", true}};
    for (const Case& c : cases)
        EXPECT_EQ(FormDeviceEdit::exportNameUsable(String(c.name)), c.usable) << c.name;
}

}  // namespace test_formdeviceedit
