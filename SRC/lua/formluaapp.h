#pragma once

// The screen of one application form. The application's init callback builds its rows and
// widgets through the form library, which calls the adders here; the print callback draws over
// the form, the key callback sees every key the widgets leave. Each row and widget keeps an entry
// so the library can address it by position and its changes reach the application.

#include "audio/audiomessage.h"
#include "gui/font.h"
#include "gui/form.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

#include <cstdint>

class FileSelectbox;
class Row;
class SwitchItem;

// The properties the form library reads from a widget's table.
struct LuaFormParams {
    // The properties a table gave, in `mask`.
    enum Given : uint32_t {
        LABEL_GIVEN = 0x01,
        FONT_GIVEN = 0x02,
        ALIGN_GIVEN = 0x04,
        ENABLED_GIVEN = 0x08,
        VISIBLE_GIVEN = 0x10,
        WIDTH_GIVEN = 0x20,
        HEIGHT_GIVEN = 0x40,
        PADDING_GIVEN = 0x80,
    };
    int32_t width = -1;  // form units (320 = full width); -1 = the widget's own
    int32_t height = 0;  // 0 = its own
    const char* label = nullptr;
    Font_Enum font = Font_Enum(0);
    uint8_t alignRight = 0;
    uint8_t enabled = 1;
    uint8_t visible = 1;
    int32_t padding = 10;
    uint32_t mask = 0;  // Given bits of the properties that were set
};

class FormLuaApp : public Form {
public:
    static constexpr int MAX_ENTRIES = 200;
    static constexpr int MAX_AUDIO_FILES = 500;
    static constexpr int TITLE_BYTES = 64;
    static constexpr int BUTTON_BYTES = 8;

    enum EntryKind : uint8_t {
        KIND_SPACER = 0,
        KIND_ROW = 1,
        KIND_LABEL = 2,
        KIND_LINK = 3,
        KIND_SELECTBOX = 4,
        KIND_INTBOX = 5,
        KIND_CHECKBOX = 8,
        KIND_INPUTBOX = 11,
        KIND_ICON = 13,
        KIND_AUDIOBOX = 15,
        KIND_TEXTBOX = 16,
        KIND_WIDE = 0x80,  // a number box whose range does not fit 16 bits
    };
    // The soft-key states of the form library.
    enum ButtonState : uint8_t {
        BUTTON_DISABLED = 0,
        BUTTON_ENABLED = 1,
        BUTTON_HIGHLIGHTED = 2,
        BUTTON_NONE = 3
    };

    struct Entry {
        uint8_t kind;
        FormComponent* widget;
        int32_t ref;  // change callback, NO_REF = none
    };

    uint32_t appId;
    uint8_t formIndex;  // 1 or 2; 0 the immediate form
    uint32_t value;     // the init callback's second argument
    uint8_t preventDefault;
    uint8_t closeRequest;
    uint8_t rebuildPage;   // 0, or the page the next rebuild passes to init
    uint8_t engineClosed;  // the Lua state this form ran in is gone
    uint32_t opening;      // Lua::openings when the form was made: the state it runs in
    uint8_t freeCells;
    Row* currentRow;
    Vector<Entry> entries;
    String buttonLabels[SOFTKEY_COUNT]{String(BUTTON_BYTES), String(BUTTON_BYTES), String(BUTTON_BYTES),
                                       String(BUTTON_BYTES), String(BUTTON_BYTES)};
    String titleText{TITLE_BYTES};
    Vector<Filestr> audioNames;
    Vector<const char*> audioPointers;
    uint8_t audioPrepared;
    // The application forms alive, newest first: the one below gets the library back when this
    // one closes.
    FormLuaApp* below = nullptr;
    FormLuaApp* above = nullptr;
    static FormLuaApp* newest;

    FormLuaApp(uint32_t appId, uint8_t formIndex, const String& title, uint32_t value);
    ~FormLuaApp() override;

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override;
    void printForm(DisplayAdapter* adapter) override;

    void init();
    void buildMenu();
    void reinit(uint8_t page) { rebuildPage = page; }
    // The error path: the console, then the form closes.
    void checkLuaFunction(int result);
    // Lua::close: the form closes and never calls into the old state again.
    void closeFromEngine();

    // 0 done; -1 for a title of 64 bytes or more (the old one is kept).
    int setTitleText(const char* text);
    int setButton(int key, const char* text, int state);
    void getButton(int key, const char** text, uint8_t* state);

    // The adders: the new entry's position, or -1 when the list is full.
    int addRow(int cells);
    int addSpacer(int width, int height);
    int addLabel(const LuaFormParams& p);
    int addIcon(const char* name, const LuaFormParams& p);
    int addLink(int32_t callback, const LuaFormParams& p);
    int addCheckbox(bool checked, int32_t callback, const LuaFormParams& p);
    int addIntbox(int value, int min, int max, int def, int decimals, int step, int32_t callback,
                  const LuaFormParams& p);
    int addTextbox(const char* text, int maxLength, int32_t callback, const LuaFormParams& p);
    int addInputbox(SwitchItem* item, bool allowProportional, int32_t callback, const LuaFormParams& p);
    int addAudiobox(const char* fileName, int32_t callback, const LuaFormParams& p);
    // Takes over the options reference (released with the box, also when refused).
    int addSelectbox(int32_t optionsRef, int index, bool popup, int32_t callback, const LuaFormParams& p);
    int addEntry(uint8_t kind, FormComponent* widget, int32_t ref, int width);
    // Selects the file of that name in an audio file box of this form, else the first entry.
    void selectAudioFile(FileSelectbox* box, const char* fileName);

    // The entry of a position, null outside the list.
    Entry* entry(int position);
    static int32_t formWidth(int32_t width) { return width < 0 ? width : width * 480 / 320; }

private:
    void widgetChanged(FormComponent* widget);
    void applyParams(FormComponent* widget, const LuaFormParams& p, bool focusable);
    void addLuaComponent(FormComponent* widget, int width);
    void releaseEntries();
    void unlink(FormLuaApp* target);
    void resetButtons();
    void restoreFocus(int position);
    void runDefaultKey(ButtonCode code, bool& result);
};
