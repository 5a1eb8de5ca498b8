#pragma once

// "Select Model": the stored models a page of 20 at a time, with the keys to move an entry down
// (F1) or up (F2) in the list, to delete one (F4) and to load a model file as the current model
// (F5 or Enter, through the host's file-open dialog). Opened from the menus (fromMenu: everything
// is saved first) and by the start-up form. The list comes from the model-list services
// (model/saveall.h); a loaded model returns the user to the main screen.

#include "gui/form.h"
#include "model/saveall.h"
#include "runtime/messages.h"
#include "runtime/vector.h"

#include <cstdint>
#include <memory>

class FormSelectModel : public Form {
public:
    static constexpr int PAGE_SIZE = 20;
    static constexpr int16_t TIMER_MS = 100;

    // Where the focus goes after a rebuild.
    enum FocusRule : uint8_t {
        FOCUS_SAME_ROW = 0,  // the remembered row or the next one below, else the last
        FOCUS_FIRST = 1,
        FOCUS_LAST = 2,
        FOCUS_KEEP = 3,
    };

    std::unique_ptr<Vector<ModelListItem>> models;  // the page shown; null before the first build
    Frame* list;                                    // owned by the form as its child
    int32_t modelCount = 0;
    int32_t pageStart = 0;
    ModelListItem itemBefore;  // the entry just before the page (number 0: none)
    ModelListItem itemAfter;   // the entry just after it
    bool listOption = true;    // handed to getModels
    bool rebuildPending = true;
    uint8_t focusRule = FOCUS_FIRST;
    bool firstBuild = true;
    bool fromMenu;
    bool locked = false;  // left locked by the passphrase: the form only waits to close

    explicit FormSelectModel(bool fromMenu);
    ~FormSelectModel() override;

    void buildMenu();
    void checkButtons();
    void selectedIndexChanged(FormComponent* sender);

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override { return TIMER_MS; }
    void printForm(DisplayAdapter* adapter) override;
    void describeShown(ShownState& state) override;

    static Form* instance(void*) { return new FormSelectModel(true); }

private:
    void addPageRow(LocaleMessages text, const char* arrows, bool shown);
    void addEntryRow(const ModelListItem& item, bool current);
    void placeFocus(int remembered, int currentRow);
    // The entry of the focused row; null on the Back and Next rows and without focus.
    ModelListItem* focusedEntry();
    bool moveEntry(bool down);
    void deleteEntry();
    void loadModelFile();
    static bool isCurrent(const ModelListItem& item);
};
