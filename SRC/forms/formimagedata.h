#pragma once

// The image viewer: the PNG and JPEG pictures of a folder shown full screen, one after another.
// A slideshow moves on every 5 seconds with a fade-in; the rotary selector and F2/F3 step by hand;
// F1 opens a small menu whose "Select image" link picks a picture with the file chooser. While a
// picture is shown the status bar and the soft keys are hidden; a key brings them back for 2
// seconds. Opened without a path, it starts at the picture last viewed, kept in ./Images.jsn.

#include "gui/form.h"
#include "gui/media.h"
#include "runtime/stringcpp.h"

#include <cstdint>

class Frame;
class LinkSmall;

class FormImageData : public Form {
public:
    static constexpr int16_t TICK_MS = 20;
    static constexpr int32_t SLIDE_MS = 5000;         // a new slide at every multiple of this
    static constexpr int16_t KEYS_SHOWN_TICKS = 100;  // the soft keys stay up this long after a key
    static constexpr uint16_t FADE_STEP = 5;          // opacity added every tick, up to 255
    static constexpr int16_t HEIGHT_PICTURE_ONLY = 480;
    static constexpr int16_t HEIGHT_WITH_KEYS = 435;
    static constexpr int16_t HEIGHT_WITH_HEADER = 395;
    static constexpr const char* DEFAULT_PATH = "./Img";
    static constexpr const char* DATA_FILE = "./Images.jsn";

    // path: the picture (or folder) to start at; null: the last one kept in ./Images.jsn.
    explicit FormImageData(const char* path);
    ~FormImageData() override;

    static Form* instance(void*) { return new FormImageData(nullptr); }

    int16_t getTimeout() override { return TICK_MS; }
    bool timerCallback() override;
    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;

    // ./Images.jsn: its "Path" becomes the path when the file parses into an object.
    void loadData();
    // Writes {"Path":<path>} through the safe save; a failure keeps the old file, unreported.
    void saveData();
    // The path becomes the next (previous) picture of its folder, wrapping around; empty when
    // the folder holds none.
    void getNextFile(bool backward);
    void buildMenu();
    // The status bar, the soft keys, the border and the power form back.
    void enableButtons();
    // The "Select image" link: the file chooser, then the chosen picture alone.
    void selectedIndexChanged(FormComponent* sender);

    // State, for the screen's owner and tests.
    const String& currentPath() const { return path; }
    const Media::MediaImage& picture() const { return image; }
    int32_t errorCode() const { return error; }
    uint16_t opacity() const { return fade; }
    bool menuShown() const;
    bool keysShown() const { return buttonsShown != 0; }

private:
    Media::MediaImage image;
    int32_t error = 0;
    Form* savedHeader;
    int32_t timer = 0;
    uint16_t fade = 0;
    int16_t keyCountdown = 0;
    uint8_t drawn = 0;
    uint8_t defaultFolder;
    uint8_t savedBorder;
    uint8_t savedPowerFormDisabled;
    String path;
    Frame* menu = nullptr;
    LinkSmall* selectLink = nullptr;

    void loadPicture();
    void showPictureOnly();
    void restoreScreen();
    void showMenu(bool shown);
    void step(bool backward);
    bool keyWithKeysShown(ButtonCode code);
    void close();
    void printError(DisplayAdapter* adapter);
};
