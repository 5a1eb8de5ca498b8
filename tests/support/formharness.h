#pragma once

// Test-only harness for whole-screen tests: the firmware's form manager runs the real modal loops
// (FormManager::instance, setHeader, addForm, as the host's firmware thread does) over a
// temporary user-data folder, the TLSF pool, the offscreen LCD and a first Font, on a virtual
// clock that every loop pause moves by 20 ms. A key script is written into buttonStates between
// ticks; a run ends when its form closes or, after a given number of ticks, through the
// turn-off request, which every loop obeys. The published LCD frame can be read and saved, and
// the placeholder services' call log read. A harness starts from the firmware's program-start
// state and puts it back when it ends (firmwarestate.h), so cases run in a loop start alike.

#include "gui/bformcomponent.h"
#include "gui/font.h"
#include "gui/form.h"
#include "tempuserdir.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class Form;
class FormManager;

namespace formharness {

// A 480 x 40 status bar drawn in the bar colour, with a 100 ms timer that counts its calls.
class TestHeader : public Form {
public:
    TestHeader();
    int timerCalls = 0;
    int16_t period = 100;
    bool timerCallback() override;
    int16_t getTimeout() override { return period; }
    void printForm(DisplayAdapter* adapter) override;
};

// A form that records what the manager does with it: keys (with the virtual time), timer calls,
// prints and its deletion; hooks let a test answer keys and timer calls.
class ProbeForm : public Form {
public:
    struct Key {
        ButtonCode code;
        int repeat;
        uint32_t at;  // harness time
    };
    std::vector<Key> keys;
    std::vector<uint32_t> timerAt;               // harness times of timerCallback
    std::vector<uint32_t> printAt;               // harness times of printForm
    int16_t period = 0;                          // getTimeout
    long result = 0;                             // returnValue
    bool* deleted = nullptr;                     // set by the destructor
    const char* name = nullptr;                  // the destructor records it in the call log
    std::function<bool(ButtonCode, int)> onKey;  // default: the Form's handling
    std::function<bool()> onTimer;               // default: false

    explicit ProbeForm(int16_t timerPeriod = 0);
    ~ProbeForm() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return period; }
    long returnValue() override { return result; }
    void printForm(DisplayAdapter* adapter) override;

    // Codes (without repeats) received so far.
    std::vector<ButtonCode> codes() const;
};

class Harness {
public:
    static constexpr uint32_t TICK_MS = 20;

    // withHeader installs TestHeader through setHeader, as the firmware thread installs its header.
    explicit Harness(bool withHeader = true);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    FormManager& manager();
    // The temporary user-data folder, the current folder while the harness lives.
    const TempUserDir& folder() const { return m_dir; }
    TestHeader* header() { return m_header.get(); }

    // Virtual milliseconds since the harness was made; advance moves the clock without a tick
    // (negative: backwards). The 32-bit clock wraps at 8172.
    static constexpr uint32_t WRAP_AT = 8172;
    uint32_t now() const;
    void advance(int32_t ms);
    // The real-time clock from now on: this second (since 2000-01-01), moving with the virtual
    // clock. Without it the calendar is the host's.
    void setCalendar(uint64_t secondsSince2000);
    // Config::getTimestamp follows the virtual clock from then on: `seconds` (since 2000) at
    // harness time 0.
    void timestampsFollowTheClock(uint32_t seconds);

    // Key script: `keys` held from `at` ms (harness time) for `hold` ms. Entries add up.
    void press(uint32_t keys, uint32_t at, uint32_t hold);
    // Held from the next tick on, for `hold` ms.
    void pressNext(uint32_t keys, uint32_t hold);
    void clearKeys();

    // Opens the form with addForm(form, true) and returns when the form has closed or, after
    // `maxTicks` ticks, through the turn-off request (the form may then still be open). The
    // result is addForm's.
    int run(Form* form, int maxTicks = 10000);
    // Called after every loop pause, with the clock and key word already moved on.
    std::function<void()> onPause;
    // Asks every loop to end at the next check (from onPause or a form).
    void stop();

    // Closes and deletes whatever the last run left open (also done by the destructor).
    void closeAll();

    // Screens are told apart by their opening serial (Form::openSerial), never by address: the
    // allocator hands a new screen the address of one just deleted. The top form, its serial (0
    // with none open), and the open form with a serial (null when it has closed).
    static Form* top();
    static uint32_t topSerial();
    static Form* openForm(uint32_t serial);

    // The last published frame, its pixel as 0xRRGGBB, and a PNG of it written into the folder
    // named by ORVA_TEST_FRAMES (true when written or when no folder is asked for). pixel reads
    // the frame taken last, and takes it again only once a pause or a run may have changed it.
    QImage frame() const;
    uint32_t pixel(int x, int y) const;
    bool saveFrame(const std::string& name) const;

    // Pixels in the text's line box at (x, y) that differ between `frame` and the text drawn in
    // `colour` (0xAABBGGRR) over `background` (0xRRGGBB); -1 when the text draws no pixel. With
    // `rows` >= 0 only the box's rows above y + rows count (to leave out a cursor under the text).
    static int textMismatch(const QImage& frame, int x, int y, const char* text, Font_Enum font,
                            uint32_t colour, uint32_t background, int rows = -1);
    // The text drawn with its line box at (x, y) in `colour` (0xAABBGGRR) over a screen cleared to
    // `background` (0xRRGGBB), as the firmware draws it: the draw layer as an image, which the
    // next redraw clears anyway. Every text check compares against this.
    static QImage drawText(int x, int y, const char* text, Font_Enum font, uint32_t colour,
                           uint32_t background);
    // The same over the text's own ink only, for texts set closer than the line box to others.
    static int inkMismatch(const QImage& frame, int x, int y, const char* text, Font_Enum font,
                           uint32_t colour, uint32_t background);
    // textMismatch for the text of soft key `slot` (0..4, 88 wide, 93 apart, at the bottom),
    // centred as a key draws it: in the key colours, or the highlighted ones.
    static int softKeyTextMismatch(const QImage& frame, int slot, const char* text, bool highlighted);

    // The form drawn by its printForm into a viewport of w x h at (x, y) on a cleared screen (the
    // manager gives a form with title-less, soft-keyed content 460 x 375 at (10, 50)): the draw
    // layer as an image.
    static QImage printInto(Form& form, int x, int y, int w, int h);

    // Pixels of the rectangle that show `colour` (0xRRGGBB), and those that differ from it (the
    // part outside the frame among them).
    static int matching(const QImage& frame, int x, int y, int w, int h, uint32_t colour);
    static int differing(const QImage& frame, int x, int y, int w, int h, uint32_t colour);
    // Pixels of the rectangle within a small distance (summed channels below 60) of `colour`
    // (0xRRGGBB): the cores of anti-aliased lines.
    static int closeTo(const QImage& frame, int x, int y, int w, int h, uint32_t colour);

    // The call log since the last clear: "name" or "name(arg)" with withArgs; a '@' before the
    // name marks a call made inside the model access.
    std::vector<std::string> calls(bool withArgs = false, bool markAccess = false) const;
    void clearCalls();

private:
    static int compareText(const QImage& frame, int x, int y, const char* text, Font_Enum font,
                           uint32_t colour, uint32_t background, int rows, bool inkOnly);

    TempUserDir m_dir;
    std::unique_ptr<TestHeader> m_header;
    uint32_t m_origin;
    mutable QImage m_frame;
    mutable uint64_t m_frameGeneration = 0;
};

// The status message the forms show; empty when they show none.
inline std::string statusText()
{
    return Form::statusMessage.length ? Form::statusMessage.text : "";
}

// The help page a short MENU press asked for, read off the status message that a page missing from
// the folder leaves ("Error opening file", a line break and the page's path); 0 when it shows none.
int helpPageAsked();

// Presses each key for 40 ms, one every `everyMs` (120 ms) from `at`; the time after the last.
inline uint32_t tap(Harness& h, uint32_t at, const std::vector<uint32_t>& keys, uint32_t everyMs = 120)
{
    for (uint32_t k : keys) {
        h.press(k, at, 40);
        at += everyMs;
    }
    return at;
}

inline uint32_t tap(Harness& h, uint32_t at, std::initializer_list<uint32_t> keys, uint32_t everyMs = 120)
{
    return tap(h, at, std::vector<uint32_t>(keys), everyMs);
}

// The keys that type a two-digit passphrase on the model lock (each digit by multi-tap on its
// soft key: F1 1-3, F2 4-6, F3 7-9) and confirm it with Ok. The two digits must belong to different
// keys, so that the second key commits the first digit at once.
inline std::vector<uint32_t> passphraseKeys(int code)
{
    std::vector<uint32_t> keys;
    for (int digit : {code / 10, code % 10}) {
        const uint32_t key = 1u << ((digit - 1) / 3);
        keys.insert(keys.end(), size_t((digit - 1) % 3 + 1), key);
    }
    keys.push_back(KEY_5);
    return keys;
}

// Every widget of type W in the tree under `root` (itself included), in component order.
template<class W> std::vector<W*> widgetsOf(FormComponent* root)
{
    std::vector<W*> found;
    if (!root)
        return found;
    if (W* w = dynamic_cast<W*>(root))
        found.push_back(w);
    for (int i = 0; i < root->componentCount(); ++i)
        for (W* w : widgetsOf<W>(root->getComponent(i)))
            found.push_back(w);
    return found;
}

}  // namespace formharness
