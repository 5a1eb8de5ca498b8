#pragma once

// Test-only harness for whole-screen tests: the firmware's form manager runs the real modal loops
// (FormManager::instance, setHeader, addForm, as the host's firmware thread does) over a
// temporary user-data folder, the TLSF pool, the offscreen LCD and a first Font, on a virtual
// clock that every loop pause moves by 20 ms. A key script is written into buttonStates between
// ticks; a run ends when its form closes or, after a given number of ticks, through the
// turn-off request, which every loop obeys. The published LCD frame can be read and saved, and
// the placeholder services' call log read.

#include "gui/bformcomponent.h"
#include "gui/font.h"
#include "gui/form.h"
#include "tempuserdir.h"

#include <QImage>

#include <cstdint>
#include <functional>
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
    TestHeader* header() { return m_header.get(); }

    // Virtual milliseconds since the harness was made; advance moves the clock without a tick
    // (negative: backwards). The 32-bit clock wraps at 8172.
    static constexpr uint32_t WRAP_AT = 8172;
    uint32_t now() const;
    void advance(int32_t ms);
    // The real-time clock from now on: this second (since 2000-01-01), moving with the virtual
    // clock. Without it the calendar is the host's.
    void setCalendar(uint64_t secondsSince2000);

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

    // The last published frame, its pixel as 0xRRGGBB, and a PNG of it written into the folder
    // named by ORVA_TEST_FRAMES (true when written or when no folder is asked for).
    QImage frame() const;
    uint32_t pixel(int x, int y) const;
    bool saveFrame(const std::string& name) const;

    // Pixels in the text's line box at (x, y) that differ between `frame` and the text drawn in
    // `colour` (0xAABBGGRR) over `background` (0xRRGGBB); -1 when the text draws no pixel. With
    // `rows` >= 0 only the box's rows above y + rows count (to leave out a cursor under the text).
    static int textMismatch(const QImage& frame, int x, int y, const char* text, Font_Enum font,
                            uint32_t colour, uint32_t background, int rows = -1);
    // The same over the text's own ink only, for texts set closer than the line box to others.
    static int inkMismatch(const QImage& frame, int x, int y, const char* text, Font_Enum font,
                           uint32_t colour, uint32_t background);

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
};

}  // namespace formharness
