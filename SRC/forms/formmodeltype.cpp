#include "forms/formmodeltype.h"

#include "forms/formbasicproperties.h"
#include "forms/formfunctionassignment.h"
#include "forms/formimagesettings.h"
#include "forms/formpassword.h"
#include "forms/formservoassignment.h"
#include "forms/formservoparams.h"
#include "forms/formswashmix.h"
#include "forms/menutables.h"
#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/textbox.h"
#include "model/config.h"
#include "model/model.h"
#include "model/model_timer.h"
#include "model/saveall.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/resultcode.h"
#include "runtime/stringcpp.h"
#include "runtime/system.h"

namespace {

constexpr int SAVING_SECONDS = 1;
constexpr int SAVE_FAILED_SECONDS = 3;
constexpr short TOP_GAP = 4;
constexpr uint8_t UI_FONT_BUTTONS = 0;
constexpr uint8_t UI_FONT_ROWS = 2;

// The results a step form gives: Next, Back; for the closing question, Yes.
constexpr long RESULT_NEXT = 5;
constexpr long RESULT_BACK = 1;
constexpr long RESULT_YES = 1;

using Step = FormModelType::Step;

Form* openImages(Model* m)
{
    return new FormImageSettings(m);
}
Form* openBasicProperties(Model* m)
{
    return new FormBasicProperties(m);
}
Form* openFunctions(Model* m)
{
    return new FormFunctionAssignment(m);
}
Form* openServos(Model* m)
{
    return new FormServoAssignment(m);
}
Form* openSwashMix(Model* m)
{
    return new FormSwashMix(m);
}
Form* openQuestion(Model*)
{
    return new FormYesNo(Locale::get(MSG_CREATE_AND_ACTIVATE_MODEL) /* "Create and activate model?" */,
                         nullptr, nullptr, 0, false, 0);
}

// One step of the wizard: its form, where Next and Back lead, and whether the model needs it (a
// step that is not needed is passed over in the direction of travel). A step form answers 5 for
// Next and 1 for Back, anything else leaves the wizard; the closing question answers 1 for Yes
// (Next), anything else goes back.
struct StepRow {
    Form* (*open)(Model* model);
    Step next;
    Step back;
    bool (*needed)(const Model& m);  // null: always
    bool question;
};

const StepRow STEPS[] = {
    {openImages, FormModelType::STEP_BASIC_PROPERTIES, FormModelType::STEP_LEAVE, nullptr, false},
    {openBasicProperties, FormModelType::STEP_FUNCTIONS, FormModelType::STEP_IMAGES, nullptr, false},
    {openFunctions, FormModelType::STEP_SERVOS, FormModelType::STEP_BASIC_PROPERTIES, nullptr, false},
    {openServos, FormModelType::STEP_SWASH_MIX, FormModelType::STEP_FUNCTIONS, nullptr, false},
    {openSwashMix, FormModelType::STEP_CONFIRM, FormModelType::STEP_SERVOS, FormModelType::swashNeedsMixing,
     false},
    {openQuestion, FormModelType::STEP_CREATE, FormModelType::STEP_SWASH_MIX, nullptr, true},
};

bool isFormStep(Step step)
{
    return step >= FormModelType::STEP_IMAGES && step <= FormModelType::STEP_CONFIRM;
}

}  // namespace

FormModelType::FormModelType()
{
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, iconKey(Images::Forward)});

    disableLuaBackup();
    if (config.isLocked()) {
        FormManager::instance()->addForm(new FormPassword(false), true);
        disableLuaBackup();
        if (config.isLocked()) {
            locked = true;
            removeForm();
        }
    }
    if (!locked)
        setStatusMessage(Locale::get(MSG_SAVING) /* "Saving..." */, SAVING_SECONDS);

    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_NEW_MODEL) /* "New Model" */);
    setPanelLook(*this);
    buildMenu();

    // A model that may be left switches its receiver off: the next check compares the switch anew.
    ModelAccessGuard access;
    Model& m = config.model;
    if ((m.alarmFlags & ALARM_RCSWITCH_ENABLED) && m.rcSwitchId != 0)
        m.powerSwitchFlags |= BIND_RECHECK_REQUESTED;
}

FormModelType::~FormModelType()
{
    workModel.reset();
    enableLuaLoad(0);
}

// ---- building ------------------------------------------------------------------------------------

void FormModelType::buildMenu()
{
    const Font_Enum rowFont = Font::getFont(UI_FONT_ROWS);
    addComponent(new Spacer(1, TOP_GAP));

    Row* nameRow = new Row();
    nameRow->addComponent(
        new Label(Locale::get(MSG_NAME_COLON)->text /* "Name:" */, false, TEXT_PADDING, rowFont));
    nameBox = new Textbox(String(""), NAME_LENGTH, rowFont, false);
    nameBox->onChange(this, &FormModelType::selectedIndexChanged);
    nameRow->addComponent(nameBox);
    addComponent(nameRow);

    addComponent(new Spacer(1, NAME_GAP));
    addComponent(
        new Label(Locale::get(MSG_MODEL_TYPE)->text /* "Model type:" */, false, TEXT_PADDING, rowFont));

    Row* types = new Row();
    addComponent(types);
    aeroButton = addTypeButton(MSG_MODEL_AERO /* "Aero" */, Images::ModelAircraft);
    heliButton = addTypeButton(MSG_MODEL_HELI /* "Heli" */, Images::ModelHeli);
    generalButton = addTypeButton(MSG_MODEL_GENERAL /* "General" */,
                                  isTBXX() ? Images::ModelGeneralTB : Images::ModelGeneral);
    copterButton = addTypeButton(MSG_MODEL_X_COPTER /* "X-Copter" */, Images::ModelCopter);
    for (int i = 0; i < TYPE_COUNT; i++)
        types->addComponent(typeButton(i));
    aeroButton->clicked
        = Delegate<void()>::fromMember<FormModelType, &FormModelType::buttonboxClicked<0>>(this);
    heliButton->clicked
        = Delegate<void()>::fromMember<FormModelType, &FormModelType::buttonboxClicked<1>>(this);
    generalButton->clicked
        = Delegate<void()>::fromMember<FormModelType, &FormModelType::buttonboxClicked<2>>(this);
    copterButton->clicked
        = Delegate<void()>::fromMember<FormModelType, &FormModelType::buttonboxClicked<3>>(this);

    setVisible(false);  // until the first tick has saved the current model
    checkButtons();
}

Buttonbox* FormModelType::addTypeButton(LocaleMessages caption, const Image& picture)
{
    auto* button = new Buttonbox(new String(*Locale::get(caption)), &picture, Font::getFont(UI_FONT_BUTTONS));
    button->onChange(this, &FormModelType::selectedIndexChanged);
    return button;
}

Buttonbox* FormModelType::typeButton(int index) const
{
    Buttonbox* const buttons[TYPE_COUNT] = {aeroButton, heliButton, generalButton, copterButton};
    return index >= 0 && index < TYPE_COUNT ? buttons[index] : nullptr;
}

int32_t FormModelType::checkedType() const
{
    for (int i = 0; i < TYPE_COUNT; i++)
        if (typeButton(i)->checked)
            return MODEL_AERO + i;
    return 0;
}

void FormModelType::checkButtons()
{
    const bool ready = nameBox->text.length > 0 && checkedType() != 0;
    softKey(F5).type = ready ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
}

void FormModelType::selectedIndexChanged(FormComponent*)
{
    checkButtons();
}

template<int N> void FormModelType::buttonboxClicked()
{
    typeButton(N)->checked = 1;
}

bool FormModelType::swashNeedsMixing(const Model& m)
{
    return m.modelType == MODEL_HELI && m.swashType != 2 && m.heli != 1;
}

// ---- the first tick ------------------------------------------------------------------------------

bool FormModelType::timerCallback()
{
    if (started || locked)
        return false;
    StatusLine::clearStatusMessage();
    timerButtonState = 0;
    saveCurrentModelFirst();

    workModel = std::make_unique<Model>(short(config.channelCount));
    workModel->creationFlags |= CREATION_WIZARD_NEW;  // the step forms read it when they are built

    setVisible(true);
    focusNext();
    started = true;
    return true;
}

// The current model is saved before anything else happens; a failure is shown, and the wizard
// goes on.
void FormModelType::saveCurrentModelFirst()
{
    const ResultCode r = saveCurrentModel();
    if (r != 0)
        setStatusMessage(Locale::get(resultMessage(r)), SAVE_FAILED_SECONDS);
}

// ---- keys ----------------------------------------------------------------------------------------

bool FormModelType::buttonClicked(ButtonCode code, int repeat)
{
    if (!workModel || !started)
        return false;
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_ESC:
        removeForm();
        return true;
    case KEY_5:
        runWizard();
        return true;
    default:
        return false;
    }
}

// ---- the wizard ----------------------------------------------------------------------------------

void FormModelType::runWizard()
{
    // The box counts characters, the name's slot holds bytes: twenty wide characters do not fit,
    // and a name refused whole would leave the model unnamed or named as in an earlier run.
    char name[String::MAX_LENGTH + 1];
    copyCut(name, workModel->name.capacity, nameBox->text.text);
    workModel->name.assign(name);
    if (nameBox->text.length == 0)
        return;
    const int32_t type = checkedType();
    if (type == 0)
        return;
    // A new type starts the functions and servos afresh; the same type keeps the earlier run's.
    if (workModel->modelType != type) {
        workModel->clearFunctions();
        workModel->modelType = type;
    }

    Step step = STEP_IMAGES;
    while (isFormStep(step))
        step = runStep(step);
    if (step == STEP_CREATE)
        createModel();
    else
        leaveSteps();
}

FormModelType::Step FormModelType::runStep(Step step)
{
    const StepRow& row = STEPS[step];
    FormManager* manager = FormManager::instance();
    manager->addForm(row.open(workModel.get()), true);
    // A power-off or a return to the main screen unwinds every form: the wizard is left.
    if (manager->returnHome || config.isTurningOff())
        return STEP_LEAVE;
    const long result = manager->returnValue;
    bool forward = false;
    if (row.question) {
        forward = result == RESULT_YES;
    } else if (result == RESULT_NEXT) {
        forward = true;
    } else if (result != RESULT_BACK) {
        return STEP_LEAVE;
    }
    Step target = forward ? row.next : row.back;
    while (isFormStep(target) && STEPS[target].needed && !STEPS[target].needed(*workModel))
        target = forward ? STEPS[target].next : STEPS[target].back;
    return target;
}

void FormModelType::createModel()
{
    if (workModel->modelType == MODEL_HELI)
        workModel->addFlightModeAutorot();
    config.setModel(workModel.get());
    workModel.reset();
    saveAll();
    FormManager* manager = FormManager::instance();
    manager->addForm(new FormServoParams(nullptr), true);
    TResetMenu();
    manager->returnHome = 1;
    config.setColorProfile(config.model.colorP2);
}

// Back on the type form with the working model kept: the image step may have shown the working
// model's colours.
void FormModelType::leaveSteps()
{
    checkButtons();
    config.setColorProfile(config.model.colorP2);
    checkButtons();
}
