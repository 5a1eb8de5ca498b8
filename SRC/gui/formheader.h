#pragma once
// The header above every screen: clock, model time, battery, link and volume marks.

#include "form.h"

// STAND-IN (header, boot and power forms): FormHeader is a plain 480 x 40 bar with the text "ORVA"; no clock, marks, popup or timer
class FormHeader : public Form {
public:
    FormHeader();
    void printForm(DisplayAdapter* adapter) override;
};
