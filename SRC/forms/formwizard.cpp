/*
 * Runs the helicopter tuning menu: buildMenu turns the rows of STEP_ROWS that suit the model into
 * links and records their codes in steps, so the focused index selects both link and code.
 * selectedIndexChanged then opens the step's screen, directly or through a run method that first
 * asks a question or looks up a device. The ModelAccessGuard scopes end before a modal form opens.
 * The asked flags keep a question from coming twice while the wizard lives, and the focused row is
 * remembered through TSetMenu.
 */
#include "forms/formwizard.h"

#include "forms/formdevices.h"
#include "forms/formflightmode.h"
#include "forms/formfunccurvedisplay.h"
#include "forms/formfunctioncurve.h"
#include "forms/formgovernor.h"
#include "forms/formgyro2.h"
#include "forms/formreceiveroutput.h"
#include "forms/formswashmix.h"
#include "forms/formtrainer.h"
#include "forms/menutables.h"
#include "forms/setupform.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/link.h"
#include "model/config.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "telemetry/devicestruct.h"
#include "telemetry/formdeviceedit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr uint8_t MENU_LEVEL = 1;
constexpr int IDLE_MODES = 3;
constexpr char SPIRIT_PREFIX[] = "SPIRIT";

// The values index shown[] in buildMenu, so both have to keep the same order.
enum When : uint8_t { ALWAYS, SWASH_MIXED, SPIRIT_UNIT, GOVERNOR_ON };

struct StepRow {
    uint8_t code;
    LocaleMessages text;
    bool curve;  // indented under "Function Curves"
    When when;
};

const StepRow STEP_ROWS[] = {
    {FormWizard::STEP_SWASH_MIX, MSG_SWASH_MIX, false, SWASH_MIXED},
    {FormWizard::STEP_SPIRIT_UNIT, MSG_FLYBARLESS_SPIRIT, false, SPIRIT_UNIT},
    {FormWizard::STEP_FLIGHT_MODES, MSG_FLIGHT_MODES, false, ALWAYS},
    {FormWizard::STEP_FUNCTION_CURVES, MSG_FUNCTION_CURVES, false, ALWAYS},
    {FormWizard::STEP_THROTTLE_CURVE, MSG_THROTTLE_CURVE, true, ALWAYS},
    {FormWizard::STEP_PITCH_CURVE, MSG_PITCH_CURVE, true, ALWAYS},
    {FormWizard::STEP_GYRO, MSG_GYRO_SETTINGS, false, ALWAYS},
    {FormWizard::STEP_GOVERNOR, MSG_GOVERNOR_SETTINGS, false, GOVERNOR_ON},
};

// The questions and the steps' screens run with no model access held.
long askModal(Form* form)
{
    FormManager* manager = FormManager::instance();
    manager->addForm(form, true);
    // returnValue is read right after the modal form has closed; zero counts as no in the callers.
    return long(manager->returnValue);
}

void openModal(Form* form)
{
    FormManager::instance()->addForm(form, true);
}

}  // namespace

const char* const FormWizard::FMNames[3] = {"Idle 1", "Idle 2", "Idle 3"};

FormWizard::FormWizard() : model(&config.model)
{
    setSoftKeys(
        {textKey(MSG_ESC), iconKey(Images::ServoDisplay), iconKey(Images::Online), NO_KEY, textKey(MSG_OK)});
    setTitle(Locale::get(MSG_HELI_TUNING));
    setPanelLook(*this);
    onChange(this, &FormWizard::indexChangedCallback);
    bool heli;
    {
        ModelAccessGuard access(model);
        heli = model->modelType == MODEL_HELI;
    }
    if (!heli)
        removeForm();
    buildMenu();
    // The row was stored as int8_t, so -1 for no focus comes back as 255 with bit 7 set and is
    // replaced by 0. The links must exist by now, because the row is checked against
    // children.count.
    const uint8_t row = TGetMenu(MENU_LEVEL);
    if (row & 0x80)
        TSetMenu(MENU_LEVEL, 0);
    else if (row < children.count)
        setFocus(true, row);
}

FormWizard::~FormWizard() = default;

void FormWizard::buildMenu()
{
    bool governor;
    bool swashMixed;
    bool spirit;
    {
        ModelAccessGuard access(model);
        // With more than two modes the model has already been given extra ones, so runFlightModes
        // skips its question.
        if (model->flightModeCount > 2)
            flightModesAsked = true;
        governor = (model->gyroFlags & GYRO_GOVERNOR) != 0;
        spirit = model->heli == 1;
        // A Spirit model gets its unit's step instead of the swash mix, so the two are never shown
        // together.
        swashMixed = model->modelType == MODEL_HELI && model->swashType != 2 && !spirit;
    }
    const bool shown[] = {true, swashMixed, spirit, governor};
    for (const StepRow& r : STEP_ROWS) {
        if (!shown[r.when])
            continue;
        String text(r.curve ? " - " : "");
        text.append(Locale::get(r.text)->text);
        text.append(" >>");
        auto* link = new LinkSmall(text, false, 10, Font::getFont(2));
        link->onChange(this, &FormWizard::selectedIndexChanged);
        addComponent(link);
        steps.append(r.code);
    }
}

void FormWizard::indexChangedCallback(FormComponent*)
{
    TSetMenu(MENU_LEVEL, int8_t(focusedIndex));
}

void FormWizard::selectedIndexChanged(FormComponent*)
{
    if (focusedIndex < 0)
        return;
    switch (steps[unsigned(focusedIndex)]) {
    case STEP_SWASH_MIX:
        openModal(new FormSwashMix(nullptr));
        break;
    case STEP_FLIGHT_MODES:
        runFlightModes();
        break;
    case STEP_FUNCTION_CURVES:
        openModal(new FormFuncCurveDisplay());
        break;
    case STEP_THROTTLE_CURVE:
        runCurve(FUNC_THROTTLE, throttleCurveAsked, MSG_THROTTLE_CURVE);
        break;
    case STEP_PITCH_CURVE:
        runCurve(FUNC_COLLECTIVE, pitchCurveAsked, MSG_PITCH_CURVE);
        break;
    case STEP_GYRO:
        openModal(new FormGyro2());
        break;
    case STEP_GOVERNOR:
        openModal(new FormGovernor());
        break;
    case STEP_SPIRIT_UNIT:
        runSpiritUnit();
        break;
    default:
        break;
    }
}

String FormWizard::idleModeNames(int capacity)
{
    // Two modes are set aside, as in runFlightModes, so the names asked about match the modes to
    // add: capacity 3 gives "Idle 1", 4 gives "Idle 1, Idle 2", and 5 or more gives all three.
    const int names = capacity <= 2 ? 0 : capacity == 3 ? 1 : capacity == 4 ? 2 : IDLE_MODES;
    String text("");
    for (int i = 0; i < names; i++) {
        if (i > 0)
            text.append(", ");
        text.append(FMNames[i]);
    }
    return text;
}

void FormWizard::runFlightModes()
{
    if (!flightModesAsked) {
        String first = idleModeNames(MAX_FLIGHT_MODES);
        String second(Locale::get(MSG_AUTOROTATION)->text);
        second.append(", ");
        second.append(Locale::get(MSG_DEFAULT_CHOICE)->text);
        if (askModal(new FormYesNo(Locale::get(MSG_CREATE_FLIGHT_MODES), &first, &second, 0, false, 0))) {
            ModelAccessGuard access(model);
            const FlightMode pattern = model->flightModes[0];
            const int k = std::min(MAX_FLIGHT_MODES - 2, IDLE_MODES);
            for (int j = 0; j < k; j++) {
                FlightMode added = pattern;
                if (model->flightModeCount == 0 || model->addFlightMode(added) != 0)
                    continue;
                FlightMode& last = model->flightModes[model->flightModeCount - 1];
                // Names are given from the last to the first: with k = 3 the passes set Idle 3,
                // Idle 2 and Idle 1.
                last.label = FMNames[k - 1 - j];
                last.delay = 0;
                last.sw.reset();
            }
            access.markChanged();
        }
        // Set after a no as well, so the question comes once per wizard.
        flightModesAsked = true;
    }
    openModal(new FormFlightMode(nullptr));
}

void FormWizard::runCurve(int16_t code, bool& asked, LocaleMessages name)
{
    int index = -1;
    bool common;
    {
        ModelAccessGuard access(model);
        const ModelFunction* f = model->getFunctionById(code, &index);
        if (!f)
            return;
        // The flag is copied out so the question can be asked with the access released; the
        // function is then fetched again by index and tested for null.
        common = (f->flags & FUNCTION_G_CURVE) != 0;
    }
    if (common && !asked
        && askModal(new FormYesNo(Locale::get(MSG_SET_FM_INDEPENDENT), Locale::get(name),
                                  Locale::get(MSG_SEPARATE), 0, false, 0))) {
        ModelAccessGuard access(model);
        if (ModelFunction* f = model->getFunction(index))
            f->flags = uint8_t(f->flags & ~FUNCTION_G_CURVE);
        access.markChanged();
    }
    // The flag is the caller's member, one for each curve, and is set whatever the answer was.
    asked = true;
    openModal(new FormFunctionCurve(model, index));
}

void FormWizard::runSpiritUnit()
{
    Device d;
    {
        ModelAccessGuard access(model);
        const Vector<Device>& list = model->getDeviceStruct()->devices;
        // The loop does not stop at a match, so the last device whose name begins with the prefix,
        // in any letter case, is taken.
        for (unsigned i = 0; i < list.count; i++)
            if (strncasecmp(list.data[i].name, SPIRIT_PREFIX, sizeof SPIRIT_PREFIX - 1) == 0)
                d = list.data[i];
    }
    // One byte longer than the field and zeroed, so the copy is terminated even if the name fills
    // the field.
    char name[sizeof d.name + 1] = {};
    std::memcpy(name, d.name, sizeof d.name);
    // A name that cannot stand in a path has no description to open.
    if (d.id != 0 && deviceNameUsableInPath(name)) {
        char path[48];
        std::snprintf(path, sizeof path, "./Devices/%s.jsn", name);
        FileFolder info;
        // Without a non-empty description file the general device list opens instead.
        if (fileInfo(path, &info) == 1 && info.size > 0) {
            openModal(new FormDeviceEdit(model, model->getDeviceStruct(), d.id));
            return;
        }
    }
    openModal(new FormDevices());
}

bool FormWizard::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
    case KEY_5:
    case KEY_ESC:
        removeForm();
        return true;
    case KEY_2:
        openModal(new FormReceiverOutput());
        return true;
    case KEY_3:
        openModal(new FormTrainer());
        return true;
    case KEY_MENU:
        // Marks the menu key as used up, and nothing opens from here.
        FormManager::instance()->keyConsumed = 1;
        return true;
    default:
        return false;
    }
}
