#pragma once

// A one-shot splash: the small wait picture (and an optional line of text) drawn once, after
// which the form closes itself, so its picture stays on the display while slow work runs.

#include "gui/form.h"
#include "runtime/stringcpp.h"

class FormWaitLoad : public Form {
public:
    // Either may be null; the texts must outlive the form.
    FormWaitLoad(String* title, String* text);
    ~FormWaitLoad() override;

    void printForm(DisplayAdapter* adapter) override;

private:
    String* m_text;
};
