#pragma once

// A horizontal group of up to eight components (typically a label and its editor). A row is one
// focus stop of its form; Enter enters it, Esc leaves it, the rotary keys move between its children.

#include "gui/bformcomponent.h"

class Row : public FormComponent {
public:
    static constexpr int MAX_CHILDREN = 8;

    int16_t columnWidths[MAX_CHILDREN];  // -1 = automatic
    FormComponent* children[MAX_CHILDREN];
    int8_t childCount;

    Row();
    explicit Row(short unused);
    ~Row() override;

    int16_t componentHeight() const override;
    void focusAboutToChange(bool gaining) override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    ResultCode addComponent(FormComponent* child) override;
    FormComponent* getComponent(int index) override;
    int componentCount() const override;
    bool focusNext() override;
    bool focusPrev() override;
    bool buttonClicked(ButtonCode code, int repeat) override;
    void returnFocus() override;
    void check(FormComponent* component) override;
    void setVisible(bool visible) override;
    void describeShown(ShownState& state) override;
    void printLeftOut() override;

    using FormComponent::setFocus;

    // 1 for a null child or a ninth one (deleted here: the caller handed it
    // over and must not use it after a refusal); width -1 = automatic.
    ResultCode addComponent(FormComponent* child, short width);

private:
    // The width of each child for an inner width of avail (the row's width less its padding),
    // before placement cuts them at avail.
    void computeWidths(int avail, int widths[MAX_CHILDREN]) const;
    int selectableCount() const;
    bool stepWithin(bool forward);
};
