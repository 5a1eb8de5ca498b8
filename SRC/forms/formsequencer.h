#pragma once

// "Sequencer": the model's ten sequencers, three at a time as small graphs of their paths with
// their live outputs. For the selected one the trigger switch is assigned and the points of the
// shown path are edited on a time cursor: the nearest point is selected and its value edited,
// F3 adds a point at the cursor, F4 deletes the selected one. The graph of a running sequence
// moves, and the cursor follows it. The "Advanced" link opens the sequencer's other settings.

#include "gui/form.h"

#include <cstdint>

class Inputbox;
class Intbox32;
class Model;
class Sequencer;
struct SequencerCurve;

class FormSequencer : public Form {
public:
    static constexpr int SEQUENCERS = 10;
    static constexpr int VISIBLE_ROWS = 3;
    static constexpr int16_t TIMER_MS = 100;
    // Graph geometry in the inner area (the form less a 5-pixel margin).
    static constexpr int MARGIN = 5;
    static constexpr int LABEL_WIDTH = 118;
    static constexpr int GRAPH_LEFT = 125;
    static constexpr int ROW_PITCH = 71;
    static constexpr int ROW_HEIGHT = 61;
    static constexpr int PIXELS_PER_TENTH = 5;
    static constexpr int CURSOR_MAX = 190;  // past it the graphs scroll
    static constexpr int CURSOR_BOTTOM = 210;
    static constexpr int AXIS_Y = 213;
    static constexpr int AXIS_TICK_BOTTOM = 221;
    static constexpr int AXIS_TEXT_Y = 218;

    Model* model;
    int8_t sequencerIndex = 0;
    uint8_t visibleRow = 0;  // row of the selected sequencer in the three-row list
    Inputbox* switchBox = nullptr;
    Intbox32* timeBox = nullptr;
    Intbox32* valueBox = nullptr;
    uint8_t updating = 1;
    uint8_t following = 0;  // the cursor follows the running sequence
    int32_t selectedPoint = -1;
    uint8_t lastForward = 1;

    FormSequencer();
    ~FormSequencer() override;

    void buildMenu();
    void setValues();
    void checkButtons();
    void updateSequence();
    void printSlider(DisplayAdapter* adapter, signed char sequencer, int scroll, bool selected);
    void selectedIndexChanged(FormComponent* component);

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }
    void printForm(DisplayAdapter* adapter) override;

    static Form* instance(void*) { return new FormSequencer(); }

    // The path the screen shows and edits: the return path while an asymmetric sequencer goes
    // back, else the forward path.
    static bool showsReturnPath(const Sequencer& seq);
    static SequencerCurve& shownPath(Sequencer& seq);
    // A run position in ms as a cursor time in 0.1 s, rounded half down.
    static int32_t cursorTime(int32_t positionMs);
    // The pixel height of a point value above the centre line (truncated toward zero).
    static int valueHeight(int value) { return value / 6; }

private:
    bool shownBack = false;  // the path the value box was loaded from

    SequencerCurve* selectedPath(Sequencer& seq) const;

    void nextSequencer();
    void previousSequencer();
    void addPoint();
    void deletePoint();
    void openAdvanced();
    void printRow(DisplayAdapter* inner, int row, int scroll);
    void printAxis(DisplayAdapter* inner, int scroll);
};
