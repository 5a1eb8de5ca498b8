#pragma once

// The menu entry that opens a screen (Link) and the small clickable text (LinkSmall).

#include "gui/bformcomponent.h"
#include "gui/font.h"
#include "gui/image.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class Form;

class Link : public FormComponent {
public:
    typedef Form* (*Factory)(void*);

    static constexpr int BAR_RADIUS = 10;
    static constexpr uint32_t SUBTITLE_ALPHA = 0xA0;

    String caption;
    String subtitle;     // empty = none
    VectorIcon icon;     // id 0 = none
    Factory factory;     // makes the screen to open; null = none
    const Image* image;  // not owned

    Link(const String& caption, Factory factory, const Image* image);
    Link(const char* caption, Factory factory, const Image* image);
    Link(const String& caption, const String& subtitle, Factory factory, const VectorIcon& icon);
    ~Link() override;

    int16_t componentHeight() const override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    void describeShown(ShownState& state) override;
    // Enter opens the factory's screen modally; the change callback runs once it has closed.
    bool buttonClicked(ButtonCode code, int repeat) override;
};

class LinkSmall : public FormComponent {
public:
    static constexpr uint8_t FLAG_RIGHT = 0x01;
    static constexpr uint8_t FLAG_ARROW = 0x02;       // ">>" at the right edge
    static constexpr uint8_t FLAG_BACK_ARROW = 0x04;  // "<<" before the text

    String text;
    Font_Enum font;
    uint8_t flags;

    LinkSmall(const String& text, bool rightAlign, short padding, Font_Enum font);
    LinkSmall(const char* text, bool rightAlign, short padding, Font_Enum font);
    ~LinkSmall() override;

    int16_t componentHeight() const override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;
    void describeShown(ShownState& state) override;
    bool buttonClicked(ButtonCode code, int repeat) override;

    // Turns a trailing ">>" (and a leading "<<") of the text into the drawn arrows.
    void checkLinks();
};
