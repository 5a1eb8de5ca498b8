#pragma once

// What every model set-up screen shares: the model access held for the length of one handler,
// and the panel the screen sits on.

#include "gui/form.h"
#include "gui/formmanager.h"
#include "gui/theme.h"
#include "model/config.h"

// Opens the model access for its scope and closes it at the end, marking the model changed when
// asked to. The form manager's tick needs the access every cycle, so a guard must never be alive
// while a modal form runs: one that sees a form opened during its life reports it as an access
// error. A screen editing another model than the current one (the wizard's) names it, so that
// the change mark lands on that model.
class ModelAccessGuard {
public:
    explicit ModelAccessGuard(Model* edited = &config.model)
        : model(edited), formsOpened(FormManager::instance()->formsOpened)
    {
        Model::startEditing();
    }
    ~ModelAccessGuard()
    {
        if (FormManager::instance()->formsOpened != formsOpened)
            reportAccessError("a modal form ran inside a model access");
        model->finishEditing(changed);
    }
    ModelAccessGuard(const ModelAccessGuard&) = delete;
    ModelAccessGuard& operator=(const ModelAccessGuard&) = delete;

    void markChanged() { changed = true; }

private:
    Model* model;
    uint32_t formsOpened;
    bool changed = false;
};

// One rounded panel in the panel colour of the profile in use when the screen is built.
inline void setPanelLook(Form& form)
{
    form.frameStyle = Frame::STYLE_ROUNDED;
    form.fillColor = GetColor(COLOR_PANEL);
}

// After a rebuild: the focus on row `row` (0 or more) clamped to the last row, or on the nearest
// row above it that takes the focus.
inline void focusRowOrAbove(Frame& frame, int row)
{
    const int last = frame.componentCount() - 1;
    for (int r = row < last ? row : last; r >= 0; --r)
        if (frame.setFocus(true, r))
            return;
}
