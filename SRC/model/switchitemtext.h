#pragma once
// SwitchItemText: one entry of a model's switch-use index (Model::buildSwitches): an assignment
// inside the model and the text that names where it is used.

#include "runtime/vector.h"

class String;
class SwitchItem;

class SwitchItemText {
public:
    SwitchItem* item = nullptr;  // inside the model, not owned
    String* text = nullptr;      // owned when ownsText, else a shared UI message
    bool ownsText = false;

    SwitchItemText() = default;
    SwitchItemText(SwitchItem* item, String* text, bool ownsText);
    // A copy owns a copy of an owned text and shares a message.
    SwitchItemText(const SwitchItemText& o);
    SwitchItemText& operator=(const SwitchItemText& o);
    ~SwitchItemText();

private:
    void release();
    void take(const SwitchItemText& o);
};

// Appends a copy of the entry, except for an unassigned physical control. An entry the index
// cannot take is dropped.
void addSwitchItem(Vector<SwitchItemText>& index, const SwitchItemText& entry);
