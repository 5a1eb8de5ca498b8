#pragma once

// The container of a screen's content: a vertical list of components (usually rows), optionally
// in columns or as a list with a side panel, with a border style and smooth vertical scrolling
// that keeps the focused component in view. Every form is a Frame.

#include "gui/bformcomponent.h"
#include "runtime/vector.h"

enum FrameLayout : int32_t {
    FRAME_LAYOUT_LIST = 0,         // one column
    FRAME_LAYOUT_TWO_COLUMNS = 2,  // children in rows of two
    FRAME_LAYOUT_LIST_PANEL = 3,   // all children but the last in a list, the last beside it
};

class Frame : public FormComponent {
public:
    // frameStyle: low byte the decoration, then flags saying the colours are roles.
    static constexpr int32_t STYLE_NONE = 0;
    static constexpr int32_t STYLE_RECTANGLE = 1;
    static constexpr int32_t STYLE_ROUNDED = 2;
    static constexpr int32_t STYLE_LINES = 3;
    static constexpr int32_t STYLE_BORDER_ROLE = 0x100;
    static constexpr int32_t STYLE_FILL_ROLE = 0x200;

    uint8_t scrollable;  // bit 0: keep the focus in view, slider when the content does not fit
    int32_t frameStyle;
    uint32_t borderColor;     // 0xAABBGGRR, or a ColorRole with STYLE_BORDER_ROLE
    uint32_t fillColor;       // 0xAABBGGRR, or a ColorRole with STYLE_FILL_ROLE
    int32_t layout;           // FrameLayout; other values draw nothing
    int16_t scrollPosition;   // content offset shown at the top
    int16_t scrollTarget;     // offset the position glides towards
    int16_t layoutParams[4];  // column widths for layouts 2 and 3; -1 = default
    Vector<FormComponent*> children;
    int16_t lastFocusTop;    // content top of the focus when scrollTarget was last computed
    uint8_t sliderShown;     // the content was taller than the viewport at the last print
    int16_t sliderPosition;  // the scroll position the last print's slider shows
    uint8_t scrollJump;      // the next print puts the scroll position at its target at once

    Frame(short width, short padding, bool scrollable, bool focusable);
    ~Frame() override;

    int16_t componentHeight() const override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    // 1 for a null child, or when the array cannot grow: the refused child is
    // then deleted (the caller handed it over and must not use it after a refusal).
    ResultCode addComponent(FormComponent* child) override;
    FormComponent* getComponent(int index) override;
    int componentCount() const override;
    int16_t getComponentsTop(int index) override;
    bool setFocus(bool focus) override;
    // Its own look and scroll position, then every child's; unknown while a scroll glides.
    void describeShown(ShownState& state) override;
    void printLeftOut() override;

    using FormComponent::setFocus;
    // Focus to the child at index (false when out of range or refused); false focus clears it.
    bool setFocus(bool focus, int index);

    void setLayout(FrameLayout layout, short p0, short p1, short p2, short p3);
    // First child from `from` towards `to` (either direction, both inclusive, clamped to the
    // children) for which the predicate holds; null when none.
    FormComponent* selectWhere(int from, int to, bool (*predicate)(FormComponent*));
    // Focus the first child at or after (before) index that takes it.
    FormComponent* focusFront(int index);
    FormComponent* focusBack(int index);
    void clearComponents();

    int16_t getComponentsHeight() const;
    int16_t getColumnsComponentsHeight(short columns) const;
    int16_t getColumnsTop(short columns, int index) const;
    void printColumns(short columns, DisplayAdapter* adapter);
    void applyScrollTo(DisplayAdapter* adapter);
    // The next print recomputes the target for the focus and jumps there without gliding (after a
    // screen's rows were rebuilt).
    void jumpScroll();
    void printSlider(DisplayAdapter* adapter);

private:
    FormComponent* child(int index) const;
    int16_t childHeight(int index) const;
    void printDecoration(const DisplayAdapter& adapter);
};
