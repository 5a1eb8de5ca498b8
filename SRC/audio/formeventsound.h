#pragma once

// "Sounds on Event": the model's list of up to 40 event sounds, each a sound file played when its
// switch turns on, once or again after each delay while the switch stays on. Rows are added and
// deleted with F3 and F4; every edit goes into the model at once.

#include "audio/audiomessage.h"
#include "gui/form.h"

#include <cstdint>

class FileSelectbox;
class Frame;
class Inputbox;
class Intbox32;
class Model;
class Selectbox;
struct EventSoundView;

class FormEventSound : public Form {
public:
    static constexpr int16_t TIMEOUT_MS = 100;
    static constexpr int MAX_ROWS = 40;

    // The widgets of one row, each writing one field of its event sound.
    struct RowWidgets {
        Inputbox* sw;
        FileSelectbox* file;
        Intbox32* delay;
        Selectbox* repeat;
    };

    FormEventSound();
    ~FormEventSound() override;

    static Form* instance(void*) { return new FormEventSound(); }

    // The rows again from the model, the focus on the same position (or the new last row).
    void buildMenu();
    void checkButtons();
    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMEOUT_MS; }

    void selectedIndexChanged(FormComponent* component);
    void frameIndexChanged(FormComponent* component);

    Model* model;
    Frame* list = nullptr;
    RowWidgets rows[MAX_ROWS] = {};
    int rowCount = 0;

private:
    void addRow(const EventSoundView& sound);
    int focusedRow() const;
    void add();
    void remove();

    SoundFileList sounds;
    const char* repeatTexts[2];
};
