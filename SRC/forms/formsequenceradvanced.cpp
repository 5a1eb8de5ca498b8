/*
 * Edits the settings of one sequencer: its label, the output it overrides, its path type and its
 * cycle and finish flags. The constructor creates the channel texts first, then the boxes that are
 * handed them, and finally loads the model's values with setValues. From then on the two change
 * callbacks write each edit straight into the sequencer under a ModelAccessGuard and mark the
 * model changed. The updating flag mutes both callbacks while values are loaded. The sequencer is
 * looked up anew by index on every access, so no pointer to it is kept between events.
 */
#include "forms/formsequenceradvanced.h"

#include "forms/finetuning.h"
#include "forms/formreceiveroutput.h"
#include "forms/setupform.h"
#include "gui/buttonbox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/textbox.h"
#include "model/config.h"
#include "model/outputlabels.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/stringcpp.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int OUTPUTS_WITHOUT_24CH = 16;
constexpr short SECTION_GAP = 15;

Label* caption(LocaleMessages text)
{
    return new Label(Locale::get(text)->text, false, TEXT_PADDING, Font::getFont(UI_FONT_REGULAR));
}

Label* stretchedCaption(LocaleMessages text)
{
    Label* label = caption(text);
    label->focusFlags |= FormComponent::FOCUS_STRETCH;
    return label;
}

// Starts with the reject image, which stands until setValues has read the flag from the model.
Buttonbox* checkButton()
{
    return new Buttonbox(nullptr, &Images::RejectSmall, Font::getFont(UI_FONT_REGULAR));
}

// The image alone shows whether the flag is set. The button's checked field serves buttonChanged
// as a press signal and says nothing about the flag.
void showFlag(Buttonbox* button, bool set)
{
    button->image = set ? &Images::ConfirmSmall : &Images::RejectSmall;
}

// The channel choice. A file saved with "24ch" on and read with it off may name an output past
// the choices: the box then shows that output's label (the option after the last choice) and the
// stored number stays until another choice is made.
class ChannelBox : public Selectbox {
public:
    using Selectbox::Selectbox;
    bool showsKept = false;

    void printComponent(DisplayAdapter* adapter, bool selected) override
    {
        // With a valid index, or with nothing kept, the normal drawing is right.
        if (!showsKept || index >= 0) {
            Selectbox::printComponent(adapter, selected);
            return;
        }
        // For this one call the box pretends to have one more choice and to stand on it: with 17
        // choices count becomes 18 and index 17. Both are put back at once, so the extra option
        // can't be picked and index -1 still tells selectedIndexChanged to leave the stored number
        // alone.
        count++;
        index = int16_t(count - 1);
        Selectbox::printComponent(adapter, selected);
        index = -1;
        count--;
    }
    void describeShown(ShownState& state) override
    {
        // Index -1 does not say which output's label is drawn, so the state is reported as
        // unknown.
        if (showsKept && index < 0)
            state.addUnknown();
        else
            Selectbox::describeShown(state);
    }
};

}  // namespace

int FormSequencerAdvanced::channelCount(const Model& model)
{
    // With 24 outputs the result is 24 when the model has the flag and 16 when it has not; with 8
    // outputs it is 8 either way.
    const int outputs = config.channelCount;
    if ((model.mixModeFlags & MIXMODE_24CH) || outputs <= OUTPUTS_WITHOUT_24CH)
        return outputs;
    return OUTPUTS_WITHOUT_24CH;
}

FormSequencerAdvanced::FormSequencerAdvanced(Model* model_, int sequencerIndex_)
    : model(model_ ? model_ : &config.model), sequencerIndex(sequencerIndex_)
{
    setSoftKeys({NO_KEY, iconKey(Images::ServoDisplay), textKey(MSG_CLEAR), NO_KEY, textKey(MSG_OK)});
    setTitle(Locale::get(MSG_SEQUENCER_ADVANCED));
    setPanelLook(*this);
    // Without the "..." text the form closes before any box exists. setValues must not run then,
    // because it uses the boxes without a null check.
    if (!addChannelOptions()) {
        removeForm();
        return;
    }
    buildMenu();
    setValues();
}

FormSequencerAdvanced::~FormSequencerAdvanced()
{
    for (unsigned i = 0; i < channelOptions.count; i++)
        delete channelOptions.data[i];
    channelOptions.clear();
    // The entries are still null if buildMenu never ran, and deleting null does nothing.
    for (String*& text : pathTypeOptions) {
        delete text;
        text = nullptr;
    }
}

bool FormSequencerAdvanced::addChannelOptions()
{
    ModelAccessGuard access(model);
    auto* none = new String(Locale::get(MSG_ELLIPSIS)->text);
    // A nonzero result means the list did not take the text, so it still belongs to this method
    // and is deleted here.
    if (channelOptions.append(none) != 0) {
        delete none;
        return false;
    }
    // One more than the choices: the label of a stored output past them (see ChannelBox).
    const int outputs = channelCount(*model) + 1;
    // With 16 choosable outputs this makes 17 labels, which together with "..." gives 18 options;
    // buildMenu offers the first 17.
    for (int i = 0; i < outputs; i++) {
        auto* label = new String();
        // An output without a servo entry is labelled with code -1.
        const ModelServo* servo = model->getServo(i);
        setServoLabel(model, servo ? servo->servoCode : short(-1), i, label);
        if (channelOptions.append(label) != 0)
            delete label;
    }
    return true;
}

void FormSequencerAdvanced::buildMenu()
{
    char number[24];
    // The index counts from zero, so sequencer 0 is shown as Q1.
    std::snprintf(number, sizeof number, "[ Q%d ]  ", sequencerIndex + 1);
    Row* labelRow = new Row();
    labelRow->addComponent(new Label(number, false, TEXT_PADDING, Font::getFont(UI_FONT_BOLD)));
    labelRow->addComponent(caption(MSG_LABEL));
    labelBox = new Textbox(String(""), LABEL_LENGTH, Font::getFont(UI_FONT_REGULAR), false);
    labelBox->focusFlags |= FormComponent::FOCUS_STRETCH;
    labelBox->onChange(this, &FormSequencerAdvanced::selectedIndexChanged);
    labelRow->addComponent(labelBox);
    addComponent(labelRow);

    addComponent(new Spacer(-1, SECTION_GAP));

    Row* channelRow = new Row();
    channelRow->addComponent(stretchedCaption(MSG_OVERWRITE_CHANNEL));
    // Leaves the spare last option out: 18 options and 16 outputs give 17 choices. As "..." is
    // choice 0, a choice's index equals the output number stored in override.
    const int choices
        = channelOptions.count < 1 ? 0 : std::min<int>(channelOptions.count, channelCount(*model) + 1);
    // The member is declared as a plain Selectbox, but setValues casts it to ChannelBox, so no
    // other type may be created here.
    channelBox = new ChannelBox(channelOptions.data, choices, Font::getFont(UI_FONT_REGULAR), true);
    channelBox->picker = 1;
    channelBox->onChange(this, &FormSequencerAdvanced::selectedIndexChanged);
    channelRow->addComponent(channelBox);
    addComponent(channelRow);

    pathTypeOptions[0] = new String(Locale::get(MSG_SYMMETRICAL)->text);
    pathTypeOptions[1] = new String(Locale::get(MSG_ASYMMETRICAL)->text);
    Row* pathRow = new Row();
    pathRow->addComponent(stretchedCaption(MSG_TYPE_OF_PATH));
    pathTypeBox = new Selectbox(pathTypeOptions, 2, Font::getFont(UI_FONT_REGULAR), true);
    pathTypeBox->onChange(this, &FormSequencerAdvanced::selectedIndexChanged);
    pathRow->addComponent(pathTypeBox);
    addComponent(pathRow);

    const LocaleMessages flagCaptions[2] = {MSG_CYCLING, MSG_ALWAYS_FINISH};
    // Holds the addresses of the two members, so the loop fills cyclingButton and finishButton,
    // which buttonChanged later compares with the sender.
    Buttonbox** flagButtons[2] = {&cyclingButton, &finishButton};
    for (int i = 0; i < 2; i++) {
        Row* row = new Row();
        row->addComponent(stretchedCaption(flagCaptions[i]));
        *flagButtons[i] = checkButton();
        (*flagButtons[i])->onChange(this, &FormSequencerAdvanced::buttonChanged);
        row->addComponent(*flagButtons[i]);
        addComponent(row);
    }
}

void FormSequencerAdvanced::setValues()
{
    // Until this is reset both callbacks return at once, so a half-loaded form can't be written
    // back over the model.
    updating = 1;
    {
        ModelAccessGuard access(model);
        if (const Sequencer* seq = model->getSequencer(sequencerIndex)) {
            showFlag(cyclingButton, seq->flags & SEQ_CYCLE);
            showFlag(finishButton, seq->flags & SEQ_FINISH);
            pathTypeBox->setIndex(seq->flags & SEQ_ASYMM ? 1 : 0);
            labelBox->text = seq->label;
            // override is 0 for none, else the output number from 1. A stored 20 with 17 choices
            // is kept; the second test makes sure the spare option exists to carry its label.
            const bool kept = seq->override >= channelBox->count && channelOptions.count > channelBox->count;
            auto* box = static_cast<ChannelBox*>(channelBox);
            box->showsKept = kept;
            if (kept) {
                // The kept output's label, in the option after the last choice.
                const ModelServo* servo = model->getServo(seq->override - 1);
                // The spare option was labelled for the first output past the choices. It is
                // relabelled for the stored one, so 20 takes the servo at index 19.
                String* text = channelOptions.data[channelBox->count];
                text->clear();
                setServoLabel(model, servo ? servo->servoCode : short(-1), seq->override - 1, text);
            }
            // A stored 5 selects choice 5, while a kept 20 gives -1, meaning no choice.
            channelBox->setIndex(seq->override < channelBox->count ? seq->override : -1);
        }
    }
    updating = 0;
}

// Serves the label, channel and path boxes alike: whichever changed, all three are written.
void FormSequencerAdvanced::selectedIndexChanged(FormComponent*)
{
    if (updating)
        return;
    ModelAccessGuard access(model);
    Sequencer* seq = model->getSequencer(sequencerIndex);
    if (!seq)
        return;
    // Only the path bit is touched. Index 0 and a negative index both clear it.
    seq->flags = uint8_t(pathTypeBox->index > 0 ? seq->flags | SEQ_ASYMM : seq->flags & ~SEQ_ASYMM);
    char label[32];
    copyCut(label, sizeof label, labelBox->text.text);
    seq->label.assign(label);
    // An output past the choices stays until another is chosen.
    if (channelBox->index >= 0)
        seq->override = uint8_t(channelBox->index);
    access.markChanged();
}

void FormSequencerAdvanced::buttonChanged(FormComponent* component)
{
    auto* button = static_cast<Buttonbox*>(component);
    // A call without checked set is not a press and is ignored; clearing checked below arms the
    // button for the next one.
    if (updating || !button || !button->checked)
        return;
    button->checked = 0;
    // A sender that is neither button yields 0 and is dropped below before anything changes.
    const uint8_t flag = button == cyclingButton ? SEQ_CYCLE : button == finishButton ? SEQ_FINISH : 0;
    ModelAccessGuard access(model);
    Sequencer* seq = model->getSequencer(sequencerIndex);
    if (!seq || !flag)
        return;
    // Flips just this bit, then draws the image from the stored result, so picture and model can't
    // drift apart.
    seq->flags ^= flag;
    showFlag(button, seq->flags & flag);
    access.markChanged();
}

void FormSequencerAdvanced::resetSequencer()
{
    // The question comes first: no dialog runs inside the model access.
    FormManager* manager = FormManager::instance();
    // returnValue is read right after this call, so the dialog has to be finished when addForm
    // returns; the argument true asks for that.
    manager->addForm(new FormYesNo(Locale::get(MSG_RESET_SEQUENCER), &labelBox->text, nullptr, 0, false, 0),
                     true);
    if (manager->returnValue == 0)
        return;
    {
        ModelAccessGuard access(model);
        Sequencer* seq = model->getSequencer(sequencerIndex);
        if (!seq)
            return;
        seq->clear();
        access.markChanged();
    }
    // The boxes still show the old values. setValues takes its own model access, so it runs after
    // the block above has released this one.
    setValues();
}

bool FormSequencerAdvanced::buttonClicked(ButtonCode code, int repeat)
{
    // The base form sees every key first; only those it leaves unhandled reach the switch.
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_2:
        FormManager::instance()->addForm(new FormReceiverOutput(), true);
        return true;
    case KEY_3:
        resetSequencer();
        return true;
    default:
        return closeOnKey5OrEsc(code);
    }
}
