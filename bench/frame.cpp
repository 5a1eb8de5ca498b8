// Printing a form-sized frame of 30 rows: layout, scrolling, focus bar and slider.

#include "benchhost.h"

#include "gui/display.h"

#include "gui/frame.h"
#include "gui/row.h"
#include "gui/theme.h"
#include "platform/driver_display.h"

#include <benchmark/benchmark.h>

namespace {

// Stand-ins for a label and a value field: a natural size and a fill, as cheap widgets draw.
class Box : public FormComponent {
public:
    Box(int16_t w, int16_t h, bool focusable, uint32_t colour)
        : FormComponent(focusable), width(w), height(h), colour(colour)
    {
    }
    int16_t componentWidth() const override { return width; }
    int16_t componentHeight() const override { return height; }
    void printComponent(DisplayAdapter* adapter, bool selected) override
    {
        if (!isVisible())
            return;
        const DisplayAdapter::PositionOffset o = adapter->origin();
        Current_Color = selected ? GetColor(COLOR_FOCUS_TEXT) : colour;
        adapter->filledRectangle(o.x + 2, o.y + 4, adapter->getWidth() - 4, adapter->getHeight() - 8);
    }

private:
    int16_t width, height;
    uint32_t colour;
};

// 30 rows of a label (stretching) and a value field, like a settings screen.
Frame* buildForm()
{
    Frame* form = new Frame(-1, 5, true, false);
    for (int i = 0; i < 30; ++i) {
        Row* row = new Row();
        Box* label = new Box(120, 28, false, 0xFF404040);
        label->focusFlags |= FormComponent::FOCUS_STRETCH;
        row->addComponent(label);
        row->addComponent(new Box(90, 28, true, 0xFF806040));
        form->addComponent(row);
    }
    return form;
}

void printForm(DisplayAdapter& root, Frame& form)
{
    LCD_Clear(GetColor(COLOR_BACKGROUND));
    DisplayAdapter view(&root);
    view.setDimensions(10, 82, 460, 343);  // below the header and title, above the soft keys
    view.drawComponent(form, false);
}

// A screen standing still: the focus on a row in the middle, scrolled there.
void BM_PrintFrameOf30Rows(benchmark::State& state)
{
    setUpBenchHost("bench_frame");
    Frame* form = buildForm();
    form->focusNext();
    for (int i = 0; i < 15; ++i)
        form->focusNext();
    DisplayAdapter root(nullptr);
    for (int i = 0; i < 40; ++i)
        printForm(root, *form);
    for (auto _ : state)
        printForm(root, *form);
    delete form;
}
BENCHMARK(BM_PrintFrameOf30Rows);

// The rotary key held: the focus moves a row every print and the frame glides after it.
void BM_PrintFrameOf30RowsWhileScrolling(benchmark::State& state)
{
    setUpBenchHost("bench_frame");
    Frame* form = buildForm();
    DisplayAdapter root(nullptr);
    for (auto _ : state) {
        // At the end, start again from the top (a long glide back).
        if (!form->focusNext()) {
            if (FormComponent* focused = form->getFocusedComponent())
                focused->clearFocus();
            form->focusNext();
        }
        printForm(root, *form);
    }
    delete form;
}
BENCHMARK(BM_PrintFrameOf30RowsWhileScrolling);

}  // namespace
