#pragma once

// A picture: a built-in image (":name"), a one-bit BMP file or a PNG/JPEG file. Files are
// loaded on the first visible draw and released whenever the widget is drawn hidden; a failed
// load is never retried.

#include "gui/bformcomponent.h"
#include "gui/font.h"
#include "gui/media.h"
#include "runtime/stringcpp.h"

#include <cstdint>

struct Image;

class Bitmapbox : public FormComponent {
public:
    static constexpr uint8_t FLAG_FILE_PICTURE = 0x01;  // PNG/JPEG decoded into `picture`
    static constexpr uint8_t FLAG_BUILT_IN = 0x02;

    Font_Enum font;      // natural height and the font of the error text
    String name;         // ":name" of a built-in image, or a file path
    Image* image;        // the built-in image, or a BMP loaded from a file (owned then)
    int32_t loadResult;  // 0 = not loaded yet or loaded; else the failed load's code
    uint8_t flags;
    Media::MediaImage picture;

    Bitmapbox(const String& name, bool filePicture, Font_Enum font);
    Bitmapbox(const char* name, bool filePicture, Font_Enum font);
    ~Bitmapbox() override;

    int16_t componentHeight() const override;
    void printComponent(DisplayAdapter* adapter, bool selected) override;

    bool isBuiltIn() const { return (flags & FLAG_BUILT_IN) != 0; }

private:
    void lookUpBuiltIn();
    void release();
    void load();
};
