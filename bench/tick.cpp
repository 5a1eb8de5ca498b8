// One form-manager tick with the redraw of a 20-row form: the per-cycle services (placeholders
// for now), key decoding, timers and the full screen drawn and published.

#include "benchhost.h"

#include "gui/display.h"
#include "gui/font.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/row.h"
#include "gui/theme.h"
#include "platform/driver_display.h"
#include "platform/firmware_clock.h"
#include "runtime/globals.h"
#include "runtime/sdram_allocator.h"
#include "runtime/standinlog.h"

#include <benchmark/benchmark.h>

namespace {

uint32_t benchNow = 0;

uint32_t clockNow()
{
    return benchNow;
}

void clockSleep(uint32_t ms)
{
    benchNow += ms;
}

const FirmwareClock benchClock{clockNow, clockSleep};

void setUpHost()
{
    setUpBenchHost("bench_tick");
    setFirmwareClock(&benchClock);
}

// A label and a value field per row, as cheap widgets draw them.
class Box : public FormComponent {
public:
    Box(int16_t w, bool focusable, uint32_t colour) : FormComponent(focusable), width(w), colour(colour) {}
    int16_t componentWidth() const override { return width; }
    int16_t componentHeight() const override { return 40; }
    void printComponent(DisplayAdapter* adapter, bool selected) override
    {
        const DisplayAdapter::PositionOffset o = adapter->origin();
        Current_Color = selected ? GetColor(COLOR_FOCUS) : colour;
        adapter->filledRoundedRectangle(o.x + 2, o.y + 4, adapter->getWidth() - 4, adapter->getHeight() - 8,
                                        5);
        Current_Color = GetColor(COLOR_TEXT);
        adapter->string(o.x + 8, o.y + 8, "Value 100 %", Font::getFont(1));
    }

private:
    int16_t width;
    uint32_t colour;
};

// A titled form of 20 rows with five soft keys; its timer asks for a redraw every tick.
class BenchForm : public Form {
public:
    BenchForm()
    {
        static const String title("Servo setup");
        static const String key("Edit");
        setTitle(&title);
        helpPage = 1;
        for (SoftButton& b : softButtons) {
            b.type = SOFTKEY_TEXT;
            b.text = &key;
        }
        for (int i = 0; i < 20; ++i) {
            Row* row = new Row();
            row->addComponent(new Box(200, false, GetColor(COLOR_PANEL)));
            row->addComponent(new Box(-1, true, GetColor(COLOR_BAR)));
            addComponent(row);
        }
        focusNext();
    }
    int16_t getTimeout() override { return 20; }
    bool timerCallback() override { return true; }
};

void BM_TickWithRedraw(benchmark::State& state)
{
    setUpHost();
    FormManager& manager = *FormManager::instance(nullptr);
    BenchForm* form = new BenchForm();
    formVec.append(form);
    manager.formPeriod = form->getTimeout();
    for (auto _ : state) {
        benchNow += 20;
        benchmark::DoNotOptimize(manager.tick(false));
        StandInLog::clear();
    }
    formVec.removeLast();
    delete form;
}
BENCHMARK(BM_TickWithRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
