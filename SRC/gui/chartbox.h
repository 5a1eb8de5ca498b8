#pragma once

// A row of values as vertical bars, with axis labels taken from a small description text:
// sections "X:n;" or "Y:n;" followed by n items, each ended by ';'; "$L" and "$H" in an item stand
// for the range's ends. The range is fixed, or widens to take in every value while it is
// automatic. Everything is drawn in the colour its container left current.

#include "gui/bformcomponent.h"
#include "gui/font.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class Chartbox : public FormComponent {
public:
    static constexpr int LABEL_WIDTH = 100;  // left of the chart: the Y labels, right-aligned at 95

    Chartbox(const String& description, unsigned char count, short width, short height, Font_Enum font);
    ~Chartbox() override;

    int16_t componentHeight() const override { return height; }
    void printComponent(DisplayAdapter* adapter, bool selected) override;

    // Automatic ranging is on exactly when min equals max.
    void setRange(short min, short max);
    void setDecimals(unsigned char d);
    void updateValueData(unsigned char index, short value);
    // Appends the range minimum for 'L', the maximum for 'H' (with the decimals); false otherwise.
    bool addValue(String& s, char c);

    Font_Enum font;
    int16_t rangeMin;
    int16_t rangeMax;
    uint8_t decimals;
    uint8_t count;    // 0 when the values could not be allocated
    int16_t* values;  // owned
    String description;
    uint8_t automatic;
    int16_t width;  // kept; the drawing takes the viewport's width
    int16_t height;

private:
    void printLabels(DisplayAdapter* adapter);
    void printLabel(DisplayAdapter* adapter, char axis, int item, int items, const String& text);
    void printBars(DisplayAdapter* adapter);
};
