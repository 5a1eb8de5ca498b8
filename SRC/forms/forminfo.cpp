/*
 * Fills a form with rows of device facts and refreshes the receiver lines from a timer. buildMenu
 * creates the whole list and can run again, with the build details added, once the service key
 * combination is reached. The rows made by addModuleRow leave their label and icon in idLabels and
 * waitIcons, and updateModules rewrites those in place without rebuilding. A null entry there
 * stands for a module that has no row, so the arrays must be cleared whenever the components are.
 */
#include "forms/forminfo.h"

#include "gui/buttonbox.h"
#include "gui/image.h"
#include "gui/label.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "model/config.h"
#include "model/saveall.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/radiolink.h"
#include "runtime/system.h"

#include <cstring>

namespace {

constexpr short SMALL_SPACE = 4;
constexpr short GROUP_SPACE = 10;
// The test is for greater than, so the icon is due from 2000 ms on.
constexpr uint16_t SILENT_MS = 1999;  // a link silent for longer shows its wait icon
// The memory card as the emulator reports it, in tenths of a megabyte.
constexpr int CARD_FREE = 5120;
// In these units 40960 stands for 4096.0 MB and the free 5120 for 512.0 MB.
constexpr int CARD_SIZE = 40960;
constexpr const char* BUILD_DATE = "Mar 27 2025";
constexpr const char* BOOTLOADER_LINE = "Bootloader Ver. UNK";
constexpr const char* NO_RECEIVER = "      -";
constexpr const char* MODULE_PREFIX[FormInfo::MODULE_COUNT] = {"TXP: ", "TXS: ", "TXB: "};
constexpr const char* BAND_24 = "Tandem 2.4 (2400 - 2483MHz)";

// The 900 MHz band of the region the firmware is built for.
const char* band900()
{
    // The regions are tested in turn and the first match decides; a build that matches none gets
    // the 863 - 870 band at the end.
    if (isFCC())
        return "Tandem 900 (902 - 928MHz)";
    if (isAU())
        return "Tandem 900 (918 - 926MHz)";
    if (isTW())
        return "Tandem 900 (920 - 925MHz)";
    if (isJP())
        return isTA24() || isTB24() ? "Tandem 900 (916 - 928MHz)" : "Tandem 900 (921 - 928MHz)";
    return "Tandem 900 (863 - 870MHz)";
}

// The 900 MHz module is missing on the smaller variants outside the FCC region.
bool hasModule900()
{
    // Decides both whether the TXB identifier row is built and whether the TXB processor is
    // listed, so the two stay consistent.
    return !(isXX14G2() && !isFCC());
}

Row* captionRow(LocaleMessages caption, const String& value)
{
    Row* row = new Row();
    row->addComponent(new Label(Locale::get(caption)->text, false, CAPTION_PADDING, Font::getFont(0)));
    row->addComponent(new Label(value.text, true, CAPTION_PADDING, Font::getFont(0)));
    return row;
}

// "    0:    0  HW=0.00 SW=0.00": serial halves, then hardware and software major.minor in hex.
void appendProcessor(String& s, const McuIdRecord& r)
{
    s.uint2string(r.serialLow, 0, 5, '.', false);
    s.append(':');
    s.uint2string(r.serialHigh, 0, 5, '.', false);
    s.append("  HW=");
    // The high byte is the major number, without padding, and the low byte the minor one in two
    // digits: 0x0105 reads 1.05.
    s.hex2string(r.hardware >> 8, 0, false);
    s.append('.');
    s.hex2string(r.hardware & 0xFF, 2, true);
    s.append(" SW=");
    s.hex2string(r.software >> 8, 0, false);
    s.append('.');
    s.hex2string(r.software & 0xFF, 2, true);
}

// One module's line: its prefix and receiver, or the blank mark when the module is not in use
// (the icon then stays as it was).
void showModule(Label* label, Buttonbox* icon, const char* prefix, bool used, uint32_t id, bool silent)
{
    // A module without a row has neither label nor icon, as TXB when hasModule900 is false.
    if (!label)
        return;
    // The line starts afresh from its prefix on each call; appending to the old text would add
    // another identifier at every refresh.
    label->text.assign(prefix);
    if (!used) {
        label->text.append(NO_RECEIVER);
        return;
    }
    appendID(label->text, id);
    icon->setVisible(silent);
}

}  // namespace

FormInfo::FormInfo() : model(&config.model)
{
    setTitle(Locale::get(MSG_INFO));
    setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    fillColor = COLOR_PANEL;
    // The details stay out until buttonClicked sees the key combination.
    buildMenu(false);
}

void FormInfo::addModuleRow(Module module, const char* band)
{
    Row* row = new Row();
    // Rows and icons of the modules are for reading, so they are kept out of the focus order.
    row->disableFocus(true);
    idLabels[module] = new Label(MODULE_PREFIX[module], false, CAPTION_PADDING, Font::getFont(0));
    row->addComponent(idLabels[module]);
    waitIcons[module] = new Buttonbox(nullptr, &Images::WaitSmall, Font::getFont(0));
    waitIcons[module]->disableFocus(true);
    // Hidden until updateModules finds the link silent during an odd second.
    waitIcons[module]->setVisible(false);
    row->addComponent(waitIcons[module]);
    row->addComponent(new Label(band, true, CAPTION_PADDING, Font::getFont(3)));
    addComponent(row);
}

void FormInfo::addProcessorRows()
{
    // MCU_ID_ORDER gives the order of display as indexes into the name and record tables, and 255
    // ends it.
    for (int i = 0; MCU_ID_ORDER[i] != 255; ++i) {
        const int index = MCU_ID_ORDER[i];
        if (std::strcmp(MCU_ID_STR[index], "TXB") == 0 && !hasModule900())
            continue;
        String text;
        appendProcessor(text, mcuIdRecords[index]);
        Row* row = new Row();
        row->addComponent(new Label(MCU_ID_STR[index], false, CAPTION_PADDING, Font::getFont(1)));
        row->addComponent(new Label(text.text, true, CAPTION_PADDING, Font::getFont(0)));
        addComponent(row);
    }
}

void FormInfo::buildMenu(bool withBuildDetails)
{
    // Remembered before the components go, so that a rebuild can put the focus back at the same
    // index.
    const int focused = focusedIndex;
    clearComponents();
    // The old labels and icons no longer belong to the form after clearComponents. TXB may get no
    // new row, and its entry would otherwise still point to the old one.
    for (Label*& label : idLabels)
        label = nullptr;
    for (Buttonbox*& icon : waitIcons)
        icon = nullptr;

    String product;
    appendTxName(product);
    addComponent(captionRow(MSG_PRODUCT, product));
    String version(FIRMWARE_VERSION);
    version.append('.');
    version.append(FIRMWARE_BUILD);
    if (config.fontInstalled)
        version.append("-CJ");
    addComponent(captionRow(MSG_VERSION, version));
    if (withBuildDetails) {
        addComponent(new Label(BUILD_DATE, true, CAPTION_PADDING, Font::getFont(0)));
        addComponent(new Label(BOOTLOADER_LINE, true, CAPTION_PADDING, Font::getFont(0)));
        addComponent(new Spacer(1, SMALL_SPACE));
    }
    addComponent(new Spacer(1, SMALL_SPACE));
    String card;
    card.int2string(CARD_FREE, 1, 0, '.', false);
    card.append(*Locale::get(MSG_MB_OF));
    card.int2string(CARD_SIZE, 1, 0, '.', false);
    card.append("MB");
    addComponent(captionRow(MSG_SD_CARD_FREE, card));
    addComponent(new Spacer(1, GROUP_SPACE));

    addModuleRow(MODULE_TXP, BAND_24);
    addModuleRow(MODULE_TXS, BAND_24);
    if (hasModule900())
        addModuleRow(MODULE_TXB, band900());
    // Needs the rows above. It fills in the identifiers at once, so the lines do not show bare
    // prefixes until the first timer call.
    updateModules();
    addComponent(new Spacer(1, GROUP_SPACE));
    addProcessorRows();

    // A negative index means nothing had the focus before, as on a first build.
    if (focused >= 0)
        setFocus(true, focused);
    jumpScroll();
}

void FormInfo::updateModules()
{
    // The lowest bit of the time changes each second, which makes a silent module's icon blink:
    // shown at 1001, hidden at 1002. The 500 ms timer is quick enough to catch both phases.
    const bool oddSecond = (Config::getTimestamp() & 1u) != 0;
    Model::startEditing();
    // The second receiver counts as in use in these two trainer modes alone; in other modes its
    // line shows the blank mark.
    const bool trainer = config.trainerMode == TRAINER_TEACHER || config.trainerMode == TRAINER_DOUBLE_PATH;
    showModule(idLabels[MODULE_TXP], waitIcons[MODULE_TXP], MODULE_PREFIX[MODULE_TXP], true,
               model->receiverId1, oddSecond && packetTimeout1 > SILENT_MS);
    showModule(idLabels[MODULE_TXS], waitIcons[MODULE_TXS], MODULE_PREFIX[MODULE_TXS], trainer,
               model->receiverId2, oddSecond && packetTimeout2 > SILENT_MS);
    showModule(idLabels[MODULE_TXB], waitIcons[MODULE_TXB], MODULE_PREFIX[MODULE_TXB],
               (model->radioFlags & RADIO_RX900) != 0, model->rxId900,
               oddSecond && packetTimeout900 > SILENT_MS);
    // The model was just read, hence false here, where the forms that change it pass true.
    model->finishEditing(false);
}

bool FormInfo::timerCallback()
{
    updateModules();
    return true;
}

bool FormInfo::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    const ServiceCombination::Step step = combination.step();
    // The details appear at the moment the combination is reached, through a full rebuild of the
    // list.
    if (step == ServiceCombination::REACHED)
        buildMenu(true);
    // While the combination is being held the keys are used up here, so they cannot close the
    // form.
    if (step != ServiceCombination::NOT_HELD)
        return true;
    return closeOnKey5OrEsc(code);
}
