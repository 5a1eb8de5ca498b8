#pragma once

// A push button with a caption and/or a picture. Enter invokes its click handler; inside a row
// it also acts as a radio button (one pressed button per row) or as a toggle button.

#include "gui/bformcomponent.h"
#include "gui/delegate.h"
#include "gui/font.h"

#include <cstdint>

class String;
struct Image;

class Buttonbox : public FormComponent {
public:
    enum Alignment : int32_t {
        ALIGN_CENTRE = 0,
        ALIGN_LEFT = 1,
        ALIGN_RIGHT = 2,
    };

    Font_Enum font;
    const String* caption;  // owned; null = none
    const Image* image;     // not owned; null = none
    uint8_t checked;
    uint8_t toggle;     // 0: radio button, else independent toggle
    int32_t alignment;  // of the caption/picture block
    Delegate<void()> clicked;

    // Takes ownership of the caption.
    Buttonbox(const String* caption, const Image* image, Font_Enum font);
    ~Buttonbox() override;

    int16_t componentWidth() const override;
    int16_t componentHeight() const override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    void describeShown(ShownState& state) override;
    bool buttonClicked(ButtonCode code, int repeat) override;
    // From the parent: component is this button when it was clicked, null for its siblings.
    void check(FormComponent* component) override;

private:
    int captionWidth() const;
};
