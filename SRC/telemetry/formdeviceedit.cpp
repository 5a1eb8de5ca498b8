/*
 * Shows one settings page of a telemetry device, built from a page description, and turns edits
 * into parameter values. Navigation only changes the page stack and requests a rebuild; buildMenu
 * then loads the top page and makes one widget entry per description item, so the two lists share
 * their indexes. setValues copies parameter values into the widgets, and the change handlers look
 * up the item behind a widget and store its new value. The updating flag keeps the handlers quiet
 * while code, not the user, changes widgets. Model and device lookups are bracketed by
 * startEditing and finishEditing.
 */
#include "telemetry/formdeviceedit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "gui/bitmapbox.h"
#include "gui/buttonbox.h"
#include "gui/channelbox.h"
#include "gui/chartbox.h"
#include "gui/datebox.h"
#include "gui/formmanager.h"
#include "gui/formyesno.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/textbox.h"
#include "gui/timebox.h"
#include "model/config.h"
#include "model/model.h"
#include "model/outputlabels.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/system.h"
#include "telemetry/devicestruct.h"
#include "telemetry/forminputdevicebox.h"
#include "telemetry/inputdevicebox.h"

namespace {

constexpr int CHANNELS_WITHOUT_24CH = 16;
constexpr int WIDTH_NUMERATOR = 450;  // description widths are given for a 310-pixel page
constexpr int WIDTH_DENOMINATOR = 310;
constexpr int CHANNEL_NUMBER_SCAN = 16;  // characters of a "channel" label searched for its number
constexpr int STATUS_SECONDS = 3;
constexpr int COMMAND_STATUS_SECONDS = 2;
constexpr int LOADING_Y = 10;
constexpr int VERSION_Y = 50;
constexpr int WAIT_Y = 80;

// The flags byte of a link or command, signed: 2 or more starts a wizard, 0 or 1 ends one.
int8_t wizardByte(const GuiParam& item)
{
    // The value 127 becomes 0xFF, which is -1 as a signed byte and so neither starts nor ends a
    // wizard. Otherwise the value is doubled: 1 gives 2 and starts one, 0 gives 0 and ends one.
    return int8_t(item.wizard() == 127 ? 0xFF : uint8_t(item.wizard() << 1));
}

// The longest time a time box shows, 99:59:59.
constexpr int64_t LONGEST_TIME_MS = (99 * 3600 + 59 * 60 + 59) * 1000LL;

// Milliseconds per stored unit of a "time" item.
int32_t timeScale(uint8_t decimals)
{
    // Used in both directions: fillWidget multiplies by it and boxChanged divides by it. With one
    // decimal a stored 25 is shown as 2500 ms, and 2500 ms is stored as 25 again.
    switch (decimals) {
    case 0:
        return 1000;
    case 1:
        return 100;
    case 2:
        return 10;
    default:
        return 1;
    }
}

// The first decimal number among the first characters of a text, or 0.
int firstNumber(const char* text)
{
    // For "Channel 12" the scan stops at index 8 and returns 12. Both loops stay within the first
    // 16 characters and stop at the terminator.
    for (int i = 0; i < CHANNEL_NUMBER_SCAN && text[i]; i++) {
        if (!std::isdigit(uint8_t(text[i])))
            continue;
        int n = 0;
        // The n < 1000 test ends the loop after a fourth significant digit, so the result never
        // passes 9999 and cannot overflow.
        for (int j = i; j < CHANNEL_NUMBER_SCAN && std::isdigit(uint8_t(text[j])) && n < 1000; j++)
            n = n * 10 + (text[j] - '0');
        return n;
    }
    return 0;
}

}  // namespace

FormDeviceEdit::FormDeviceEdit(Model* m, DeviceStruct* link, unsigned id)
    : model(m), deviceStruct(link), deviceId(id)
{
    setSoftKeys({textKey(MSG_BACK), iconKey(Images::Options), iconKey(Images::Refresh),
                 iconKey(isTBXX() ? Images::CmdLinkTB : Images::CmdLinkTA), textKey(MSG_OK)});
    bool listed = false;
    // An id the device list does not hold makes the form remove itself before labels or pages are
    // built. Null arguments and id 0 end the same way, without touching the model.
    if (model && deviceStruct && deviceId) {
        Model::startEditing();
        listed = deviceStruct->getDeviceById(deviceId) != nullptr;
        model->finishEditing(false);
    }
    if (!listed) {
        removeForm();
        return;
    }
    frameStyle = Frame::STYLE_ROUNDED;
    fillColor = GetColor(COLOR_PANEL);
    buildOutputLabels();
    // The stack is still empty here, so this pushes page 1 as the bottom entry.
    goToPage(1, "");
    if (pageStack.count)
        buildMenu(true);
    // goToPage has asked for a rebuild, but the page was just built directly, so the request is
    // dropped to avoid building it twice.
    rebuildRequested = false;
}

FormDeviceEdit::~FormDeviceEdit()
{
    // The channel lists were given the label array itself, so the widgets go first and the strings
    // they point to afterwards.
    clearComponents();
    for (unsigned i = 0; i < servoLabels.count; i++)
        delete servoLabels.data[i];
}

void FormDeviceEdit::buildOutputLabels()
{
    Model::startEditing();
    int outputs = config.channelCount;
    // Without the 24-channel mix mode the list ends at 16 outputs, even if the configuration has
    // more.
    if (!(model->mixModeFlags & MIXMODE_24CH) && outputs > CHANNELS_WITHOUT_24CH)
        outputs = CHANNELS_WITHOUT_24CH;
    for (int i = 0; i < outputs; i++) {
        auto* label = new String();
        const ModelServo* servo = model->getServo(i);
        setServoLabel(model, servo ? servo->servoCode : -1, i, label);
        // A failed append leaves the string with this function, so it is deleted here. Stopping
        // the loop keeps every label at the index of its output.
        if (servoLabels.append(label) != 0) {
            delete label;
            break;
        }
        // Keys count from 1 while labels count from 0: the label at index 0 has key 1, which is
        // the number stored in the parameter.
        channelNumbers.append(uint16_t(i + 1));
    }
    model->finishEditing(false);
}

// --- Page stack ----------------------------------------------------------------------------------

void FormDeviceEdit::goToPage(unsigned char page, const char* file)
{
    // Moves to a page by pushing or popping. With pages 1 and 4 on the stack, going to 1 or to 255
    // pops 4, going to 7 pushes 7, and going to 4 leaves the stack alone but still rebuilds the
    // page.
    if (pageStack.count == 0) {
        PageEntry e;
        e.page = page;
        std::snprintf(e.file, sizeof e.file, "%s", file ? file : "");
        pageStack.append(e);
    } else {
        PageEntry& top = pageStack.data[pageStack.count - 1];
        // The row is remembered in the entry being left, so that focusAfterBuild can return to it
        // once the pages above have been popped.
        if (page != top.page)
            top.focusRow = int16_t(focusedIndex < 0 ? 0 : focusedIndex);
        if (pageStack.count >= 2 && (page == 255 || page == pageStack.data[pageStack.count - 2].page)) {
            pageStack.removeLast();
        } else if (page != top.page) {
            PageEntry e;
            e.page = page;
            // A link without a file name stays in the file of the current page. The name is copied
            // before the entries are shifted below, because top refers into that same array.
            std::snprintf(e.file, sizeof e.file, "%s", file && file[0] ? file : top.file);
            // A full stack forgets its oldest page. Entries 1, 2, 3 are shifted to 2, 3, 3 and the
            // doubled last one is removed, which leaves room for the new page.
            if (pageStack.count >= PAGE_STACK_LIMIT) {
                for (unsigned i = 1; i < pageStack.count; i++)
                    pageStack.data[i - 1] = pageStack.data[i];
                pageStack.removeLast();
            }
            pageStack.append(e);
        }
    }
    rebuildRequested = true;
    checkButtons();
}

void FormDeviceEdit::goBackPage()
{
    // On the last page, going back closes the form, but not before ready has been set; until then
    // the key has no effect there.
    if (pageStack.count > 1) {
        pageStack.removeLast();
        // Stepping back onto the page where the wizard began ends the wizard.
        if (pageStack.data[pageStack.count - 1].page == wizardStartPage)
            wizardStartPage = NO_WIZARD;
        rebuildRequested = true;
    } else if (ready) {
        removeForm();
    }
    checkButtons();
}

void FormDeviceEdit::wizardStep(const GuiParam& item)
{
    // Must run before goToPage: the start page recorded is the one holding the link, not its
    // target. An end likewise unwinds the stack first, and the link's own page is then opened from
    // there.
    const int8_t w = wizardByte(item);
    if (w >= 2 && pageStack.count)
        wizardStartPage = pageStack.data[pageStack.count - 1].page;
    else if (w >= 0 && wizardRunning())
        endWizard();
}

void FormDeviceEdit::endWizard()
{
    // Drops the wizard's pages: started on 3 with 1, 3, 4, 5 on the stack, it leaves 1, 3. The
    // bottom entry stays even if the start page is no longer on the stack, as after the page limit
    // pushed it out.
    while (pageStack.count > 1 && pageStack.data[pageStack.count - 1].page != wizardStartPage)
        pageStack.removeLast();
    wizardStartPage = NO_WIZARD;
}

// --- Building a page -----------------------------------------------------------------------------

void FormDeviceEdit::buildMenu(bool firstBuild)
{
    // Handlers called by widgets during the build return at once while this is set.
    updating = true;
    clearComponents();
    // The list holds pointers to the components just cleared, so it is emptied along with them.
    widgets.clear();
    // Starts visible so that an error text can be seen. A page that loads is hidden again below
    // until updateReadiness finds its values read.
    contentVisible = true;
    Device device;
    bool present = false;
    Model::startEditing();
    if (const Device* d = deviceStruct->getDeviceById(deviceId)) {
        // A copy lets the model edit be closed before the page is loaded, which then works without
        // a pointer into the device list.
        device = *d;
        present = true;
    }
    model->finishEditing(false);
    if (present) {
        if (pageStack.count == 0)
            pageStack.append(PageEntry());
        const PageEntry& top = pageStack.data[pageStack.count - 1];
        const int r = settings.loadAllSettings(&device, top.page, top.file, firstBuild);
        if (r != 0) {
            showLoadError(r, device);
        } else {
            if (firstBuild)
                checkFirmware(device);
            contentVisible = false;
            setTitle(&settings.title);
            // These two carry the open row from one placeWidget call to the next: the row itself
            // and how many of the following widgets still belong in it.
            int rowItemsLeft = 0;
            FormComponent* openRow = nullptr;
            for (unsigned i = 0; i < settings.guiParams.count; i++) {
                GuiParam& item = settings.guiParams.data[i];
                placeWidget(item, buildWidget(item), rowItemsLeft, openRow);
            }
        }
    }
    focusAfterBuild();
    updating = false;
}

void FormDeviceEdit::showLoadError(int result, const Device& device)
{
    setTitle(nullptr);
    const Font_Enum font = Font::getFont(UI_FONT_REGULAR);
    String line("Error: ");
    // Result 5 has a message of its own; others are found by offset, so result 3 shows the message
    // at MSG_RESULT_BASE + 3.
    line.append(
        *Locale::get(result == 5 ? MSG_DEVICE_NOT_RECOGNIZED : LocaleMessages(MSG_RESULT_BASE + result)));
    addComponent(new Label(line.text, false, TEXT_PADDING, font));
    // One byte longer than the device's name field and zero-filled, so the text is terminated even
    // when the name fills its field completely.
    char name[sizeof device.name + 1] = {};
    std::memcpy(name, device.name, sizeof device.name);
    char where[64];
    std::snprintf(where, sizeof where, "%s.jsn, Line: %d", name, int(settings.errorLine));
    addComponent(new Label(where, false, TEXT_PADDING, font));
}

void FormDeviceEdit::checkFirmware(const Device& device)
{
    const uint8_t major = settings.minVersion[1];
    const uint8_t minor = settings.minVersion[0];
    // The minor number counts only when the major numbers are equal. For a minimum of 2.05, a
    // device at 2.04 is outdated and one at 3.00 is not.
    firmwareOutdated = device.verH < major || (device.verH == major && device.verL < minor);
    if (firmwareOutdated)
        setStatusMessage(Locale::get(MSG_PLEASE_UPDATE_DEVICE), STATUS_SECONDS);
}

FormComponent* FormDeviceEdit::buildWidget(GuiParam& item)
{
    const bool align = item.flags() & 0x01;
    switch (item.itemType) {
    case ITEM_OPEN_ROW:
        return new Row();
    case ITEM_LABEL:
        return buildLabel(item);
    case ITEM_LINK:
    // Links and commands share a widget and a handler; linkClicked tells them apart by the item's
    // type.
    case ITEM_COMMAND: {
        auto* link = new LinkSmall(item.text, align, TEXT_PADDING, item.font);
        link->onChange(this, &FormDeviceEdit::linkClicked);
        return link;
    }
    case ITEM_LIST:
        return buildList(item);
    case ITEM_INT:
        return buildInt(item);
    case ITEM_CHANNEL:
        return new Channelbox(0, item.font);
    case ITEM_BUTTON: {
        // Starts with the reject picture, which stays until fillWidget finds a valid value that is
        // switched on.
        auto* button = new Buttonbox(item.text.length ? new String(item.text) : nullptr, &Images::RejectSmall,
                                     item.font);
        button->toggle = 1;
        button->clicked
            = Delegate<void()>::fromMember<FormDeviceEdit, &FormDeviceEdit::buttonBoxFocused>(this);
        return button;
    }
    case ITEM_TIME: {
        auto* box = new Timebox(false, 0, item.font);
        if (!item.hour())
            box->flags &= uint8_t(~Timebox::FLAG_HOURS);
        box->onChange(this, &FormDeviceEdit::boxChanged);
        return box;
    }
    case ITEM_DATE: {
        auto* box = new Datebox(1980, 1, 1, item.font);
        box->onChange(this, &FormDeviceEdit::boxChanged);
        return box;
    }
    case ITEM_INPUT:
        return new InputDevicebox(settings.getCommandById(item.commandId()), item.font);
    case ITEM_BITMAP:
        return buildBitmap(item);
    case ITEM_CHART: {
        auto* chart = new Chartbox(item.text, item.values(), item.getWidth(), item.height, item.font);
        chart->setRange(int16_t(item.minimum()), int16_t(item.maximum()));
        chart->setDecimals(item.decimals());
        return chart;
    }
    case ITEM_TEXT: {
        // One byte per parameter: the entry counts bytes, so no character is cut at the end.
        auto* box = new Textbox(String(""), item.values(), item.font, true);
        box->onChange(this, &FormDeviceEdit::boxChanged);
        return box;
    }
    default:
        // An unknown type still yields a widget, so the widget list keeps an entry for it and the
        // indexes after it do not move.
        return new Spacer(item.getWidth(), item.height);
    }
}

FormComponent* FormDeviceEdit::buildLabel(GuiParam& item)
{
    const bool align = item.align() != 0;
    if (item.meaning == MEANING_CHANNEL) {
        // A "channel" label shows the name of the output its text mentions: a text with the number
        // 3 shows the label at index 2. No number, or one beyond the outputs, falls through to the
        // ordinary text.
        const int n = firstNumber(item.text.text ? item.text.text : "");
        if (n >= 1 && n <= int(servoLabels.count))
            return new Label(servoLabels.data[n - 1]->text, align, TEXT_PADDING, item.font);
    }
    if (item.dynamic()) {
        auto* label = new LabelFormatted(item.text, align, TEXT_PADDING, item.font);
        // The expressions in the text are resolved through this callback, with settings passed as
        // its context.
        label->expressionCallback = DeviceSettings::ExprParseId;
        label->expressionContext = &settings;
        return label;
    }
    return new Label(item.text.text ? item.text.text : "", align, TEXT_PADDING, item.font);
}

FormComponent* FormDeviceEdit::buildList(GuiParam& item)
{
    KeyValueSelectbox* box;
    if (item.meaning == MEANING_CHANNEL) {
        box = new KeyValueSelectbox(servoLabels.data, int(servoLabels.count), item.font, false);
        // The box gets a pointer into the vector's storage. That works because the constructor
        // fills channelNumbers completely before the first page is built.
        box->keys = channelNumbers.data;
    } else {
        int count = 0;
        short* values = nullptr;
        String** options = settings.getListbox(uint16_t(item.listId()), &count, &values);
        box = new KeyValueSelectbox(options, options ? count : 0, item.font, false);
        // The description's keys are signed but the box reads them as unsigned 16-bit numbers, so
        // a key of -1 is held as 65535.
        box->keys = reinterpret_cast<const uint16_t*>(values);
    }
    box->picker = item.flags() & 0x01;  // "dispAll"
    box->onChange(this, &FormDeviceEdit::boxChanged);
    return box;
}

FormComponent* FormDeviceEdit::buildInt(GuiParam& item)
{
    auto* box = new Intbox32(item.minimum(), item.maximum(), 0, 1, 0, nullptr, item.font);
    box->setToAppend(item.text.length ? item.text.text : nullptr);
    box->setDecimals(item.decimals());
    box->flags |= Intbox32::FLAG_UNCLAMPED_REFERENCE;
    if (!(item.flags() & 0x01))
        box->flags |= Intbox32::FLAG_NO_ARROW;
    box->onChange(this, &FormDeviceEdit::boxChanged);
    return box;
}

FormComponent* FormDeviceEdit::buildBitmap(GuiParam& item)
{
    String name(item.text);
    const uint8_t ext = item.ext();
    // The highest bit wins when several are set: 6 gives ".jpg". Without any of the three bits the
    // name is used as written.
    const char* suffix = (ext & 0x04) ? ".jpg" : (ext & 0x02) ? ".png" : (ext & 0x01) ? ".bmp" : "";
    name.append(suffix);
    // A description names its pictures: one that would leave the user-data folder shows as missing.
    if (name.length && name.text[0] != ':' && !isUserDataPath(name.text))
        name.assign("");
    return new Bitmapbox(name, (ext & 0x06) != 0, item.font);
}

void FormDeviceEdit::placeWidget(GuiParam& item, FormComponent* widget, int& rowItemsLeft,
                                 FormComponent*& openRow)
{
    if (item.itemType != ITEM_OPEN_ROW) {
        // Scales to the real page: a described width of 155 becomes 225 pixels, and heights are
        // doubled. A size of 0 leaves the widget's own size in place.
        if (item.width > 0)
            widget->fixedWidth = int16_t(item.width * WIDTH_NUMERATOR / WIDTH_DENOMINATOR);
        if (item.height > 0)
            widget->fixedHeight = int16_t(item.height * 2);
        widget->padding = TEXT_PADDING;
    }
    // A widget refused by a full row is deleted by it: keep the entry so indexes stay in step.
    if (item.itemType != ITEM_OPEN_ROW && openRow && rowItemsLeft > 0) {
        // Counted even if the row then refuses the widget, so the items after it still land where
        // the description puts them.
        rowItemsLeft--;
        if (static_cast<Row*>(openRow)->addComponent(widget, widget->fixedWidth) != 0)
            widget = nullptr;
    } else {
        addComponent(widget);
        if (item.itemType == ITEM_OPEN_ROW) {
            // The row goes into the form and collects the items that follow. With items() at 3 the
            // next three widgets go into the row and the fourth goes into the form again. Another
            // row item replaces the open one.
            openRow = widget;
            rowItemsLeft = item.items();
        }
    }
    widgets.append(widget);
    if (!widget)
        return;
    widget->setVisible(settings.isGuiItemVisible(&item));
    if (settings.isGuiItemReadOnly(&item))
        widget->disableFocus(true);
}

void FormDeviceEdit::focusAfterBuild()
{
    // The remembered row may no longer exist or accept focus, since items can be hidden or
    // read-only by now; then the first row that accepts focus gets it.
    const int row = pageStack.count ? pageStack.data[pageStack.count - 1].focusRow : 0;
    if (row >= 0 && row < componentCount() && setFocus(true, row))
        return;
    for (int r = 0; r < componentCount(); r++)
        if (setFocus(true, r))
            return;
}

// --- Filling the widgets -------------------------------------------------------------------------

void FormDeviceEdit::setValues()
{
    // Setting a widget's value could call boxChanged, which would store the value straight back as
    // an edit; the flag prevents that.
    updating = true;
    for (unsigned i = 0; i < widgets.count && i < settings.guiParams.count; i++) {
        GuiParam& item = settings.guiParams.data[i];
        FormComponent* widget = widgets.data[i];
        DevParam* param = item.paramId() ? settings.getParamById(item.paramId()) : nullptr;
        if (!widget || !param)
            continue;
        // Refilled on every call, because the changed flag of one parameter is not enough for
        // them: a chart also draws the parameters that follow, and a button's picture depends on
        // the valid flag too.
        const bool always = item.itemType == ITEM_BUTTON || item.itemType == ITEM_CHART;
        // After a rebuild the widgets are new and empty, so unchanged values are filled in as
        // well.
        if (!always && !(param->flags & PARAM_CHANGED) && !rebuildRequested)
            continue;
        fillWidget(item, widget, param);
        param->flags &= uint8_t(~PARAM_CHANGED);
    }
    fillInputs();
    updateVisibility();
    applyReadOnly();
    updateReadiness();
    updating = false;
    // Comes last because the keys depend on ready and contentVisible, which updateReadiness has
    // just set.
    checkButtons();
}

void FormDeviceEdit::fillWidget(GuiParam& item, FormComponent* widget, DevParam* param)
{
    const int32_t value = param->currentValue();
    switch (item.itemType) {
    case ITEM_LIST:
        static_cast<KeyValueSelectbox*>(widget)->setValue(int16_t(uint16_t(value)));
        break;
    case ITEM_INT: {
        // Shown as the device holds it, even outside the box's range; edits stay inside.
        auto* box = static_cast<Intbox32*>(widget);
        box->value = value;
        box->reference = value;
        break;
    }
    case ITEM_CHANNEL: {
        auto* box = static_cast<Channelbox*>(widget);
        box->channel = int8_t(uint8_t(value));
        box->label.assign("");
        if (item.text.length) {
            // The item's text is an expression here, not a caption. A result of 75 is shown as
            // "OK" with prop 0, "75%" with prop 1 and "75" otherwise; with prop 0 a result of 0 or
            // less shows "X".
            const int v = settings.parseExpr(item.text);
            char text[16];
            if (item.prop() == 0)
                std::snprintf(text, sizeof text, "%s", v > 0 ? "OK" : "X");
            else
                std::snprintf(text, sizeof text, item.prop() == 1 ? "%d%%" : "%d", v);
            box->label.assign(text);
        }
        break;
    }
    case ITEM_BUTTON: {
        const uint8_t bit = item.bitNo();
        const bool valid = param->flags & PARAM_VALID;
        // A bit number that is negative as a signed byte, such as 255, means the whole value, and
        // anything but 0 is on. Otherwise one bit decides: value 4 is on for bit 2 and off for bit
        // 1.
        const bool on = int8_t(bit) >= 0 ? ((uint32_t(value) >> (bit % 32)) & 1) != 0 : value != 0;
        static_cast<Buttonbox*>(widget)->image = valid && on ? &Images::ConfirmSmall : &Images::RejectSmall;
        break;
    }
    case ITEM_CHART: {
        auto* chart = static_cast<Chartbox*>(widget);
        const DevParam* p = param;
        for (unsigned j = 0; j < item.values() && p; j++) {
            if (p->flags & PARAM_VALID)
                chart->updateValueData(uint8_t(j), int16_t(p->currentValue()));
            // The next point is the parameter that starts where this one ends: after address 100
            // with size 2 comes address 102. A gap ends the chain, while a value not yet read only
            // skips its point.
            p = settings.getDeviceParamByAddr(uint16_t(p->addr + p->size));
        }
        break;
    }
    case ITEM_TIME: {
        // In 64 bits: a device's count of seconds past 24 days passes 32 bits as milliseconds. No time
        // box shows more than 99:59:59: a longer time is handed over as that, not wrapped.
        const int64_t ms = int64_t(value) * timeScale(item.decimals());
        static_cast<Timebox*>(widget)->setValue(
            int(std::clamp<int64_t>(ms, -LONGEST_TIME_MS, LONGEST_TIME_MS)));
        break;
    }
    case ITEM_DATE: {
        uint16_t year = 0;
        uint8_t month = 0;
        uint8_t day = 0;
        getDate(uint16_t(value), &year, &month, &day);
        static_cast<Datebox*>(widget)->setValue(year, month, day);
        break;
    }
    case ITEM_TEXT:
        fillText(item, widget, param);
        break;
    default:
        break;
    }
}

// The low bytes of a chain of parameters, ending at a 0 value, a gap or a value not yet read.
void FormDeviceEdit::fillText(GuiParam& item, FormComponent* widget, DevParam* param)
{
    auto* box = static_cast<Textbox*>(widget);
    // Zero-filled, so the text is terminated after the last character copied.
    char text[256] = {};
    int n = 0;
    const DevParam* p = param;
    while (p && n < item.values() && (p->flags & PARAM_VALID)) {
        const char c = char(p->currentValue() & 0xFF);
        if (c == 0)
            break;
        text[n++] = c;
        p = settings.getDeviceParamByAddr(uint16_t(p->addr + p->size));
    }
    box->text.assign(text);
}

void FormDeviceEdit::fillInputs()
{
    // An input item shows the model's assignment of a device command rather than a parameter. It
    // has no changed flag to go by, so it is read afresh on every setValues.
    Model::startEditing();
    for (unsigned i = 0; i < widgets.count && i < settings.guiParams.count; i++) {
        GuiParam& item = settings.guiParams.data[i];
        if (item.itemType != ITEM_INPUT || !widgets.data[i])
            continue;
        auto* box = static_cast<InputDevicebox*>(widgets.data[i]);
        const Command* command = settings.getCommandById(item.commandId());
        DeviceControlCommand* c = command ? model->getDeviceCommandByCommandId(*command) : nullptr;
        // Cleared first, so a command with no assignment shows an empty label and 0 instead of
        // what was there before.
        box->label[0] = '\0';
        box->value = 0;
        if (c) {
            char text[DeviceControlCommand::DESCRIPTION_SIZE];
            c->getDescription(text);
            const size_t n = utf8CutLength(text, std::strlen(text), FormInputDevicebox::DESCRIPTION_CHARS);
            std::memcpy(box->label, text, n);
            // memcpy brings over just the n bytes kept, so the terminator is set by hand.
            box->label[n] = '\0';
            box->value = int16_t(c->getRawValue());
        }
    }
    model->finishEditing(false);
}

void FormDeviceEdit::updateVisibility()
{
    // Runs after an edit as well as after new values arrive, so items whose visibility depends on
    // a parameter follow it without a rebuild.
    for (unsigned i = 0; i < widgets.count && i < settings.guiParams.count; i++)
        if (widgets.data[i])
            widgets.data[i]->setVisible(settings.isGuiItemVisible(&settings.guiParams.data[i]));
}

// A parameter given up while the page was shown makes its items read-only at once.
void FormDeviceEdit::applyReadOnly()
{
    // Works in one direction: focus is taken away here and comes back only when a rebuild makes
    // new widgets.
    for (unsigned i = 0; i < widgets.count && i < settings.guiParams.count; i++)
        if (widgets.data[i] && widgets.data[i]->isFocusable()
            && settings.isGuiItemReadOnly(&settings.guiParams.data[i])
            && settings.guiParams.data[i].itemType != ITEM_OPEN_ROW)
            widgets.data[i]->disableFocus(true);
}

void FormDeviceEdit::updateReadiness()
{
    bool allRead = true;
    int pendingWrites = 0;
    for (unsigned i = 0; i < settings.params.count; i++) {
        const DevParam& p = settings.params.data[i];
        if ((p.flags & PARAM_READABLE) && !(p.flags & PARAM_VALID))
            allRead = false;
        if ((p.flags & PARAM_WRITABLE) && (p.flags & PARAM_MODIFIED))
            pendingWrites++;
    }
    // A single unsent edit keeps the page on screen; two or more, or one readable value still
    // missing, bring the waiting picture back.
    contentVisible = allRead && pendingWrites <= 1;
    // Once set, ready is not cleared here, so later edits do not stop the user from leaving the
    // page.
    if (pendingWrites == 0)
        ready = true;
}

// --- Edits ---------------------------------------------------------------------------------------

GuiParam* FormDeviceEdit::itemOf(FormComponent* component)
{
    // Goes by the shared index of widgets and items. The null test on component matters because a
    // widget refused by its row leaves a null entry that would otherwise match.
    for (unsigned i = 0; component && i < widgets.count && i < settings.guiParams.count; i++)
        if (widgets.data[i] == component)
            return &settings.guiParams.data[i];
    return nullptr;
}

void FormDeviceEdit::storeValue(DevParam* param, int32_t value)
{
    if (param)
        param->storeInt(value);
}

void FormDeviceEdit::boxChanged(FormComponent* component)
{
    // Returns without storing when the change came from code rather than the user, or when the
    // widget belongs to no item.
    GuiParam* item = updating ? nullptr : itemOf(component);
    if (!item)
        return;
    updating = true;
    item->refreshTimer = 0;
    DevParam* param = item->paramId() ? settings.getParamById(item->paramId()) : nullptr;
    bool stored = true;
    switch (item->itemType) {
    case ITEM_INT:
        storeValue(param, static_cast<Intbox32*>(component)->value);
        break;
    case ITEM_LIST:
        stored = storeListChoice(*item, component, param);
        break;
    case ITEM_DATE: {
        uint16_t year = 0;
        uint8_t month = 0;
        uint8_t day = 0;
        static_cast<Datebox*>(component)->getValue(&year, &month, &day);
        storeValue(param, createFATDate(year, month, day));
        break;
    }
    case ITEM_TIME:
        // Integer division drops what the unit cannot hold: with one decimal, 2590 ms is stored as
        // 25.
        storeValue(param, static_cast<Timebox*>(component)->getValue() / timeScale(item->decimals()));
        break;
    case ITEM_TEXT: {
        const String& text = static_cast<Textbox*>(component)->text;
        DevParam* p = param;
        for (int j = 0; j < item->values() && p; j++) {
            // One character per parameter, with zeros after the end of the text. Entering "AB"
            // over four parameters stores 'A', 'B', 0, 0, so nothing of a longer old text remains.
            storeValue(p, j < text.length ? uint8_t(text.text[j]) : 0);
            p = settings.getDeviceParamByAddr(uint16_t(p->addr + p->size));
        }
        break;
    }
    default:
        break;
    }
    // The countdown is set to zero only for a change that was stored; a choice refused in the
    // question leaves it running.
    if (stored)
        requestCountdown = 0;
    updateVisibility();
    updating = false;
}

// A "confirm" list asks first; No puts the list back on the parameter's value.
bool FormDeviceEdit::storeListChoice(GuiParam& item, FormComponent* component, DevParam* param)
{
    auto* box = static_cast<KeyValueSelectbox*>(component);
    const int key = box->selectedValue();
    if (item.flags() & 0x02) {
        String line(box->index >= 0 ? box->optionText(box->index) : "");
        FormManager* manager = FormManager::instance();
        manager->addForm(new FormYesNo(Locale::get(MSG_APPLY_CHANGES), &line, nullptr, 0, false, 0), true);
        // The answer is read right after addForm, so that call has to return only once the
        // question is closed. Anything but 1 counts as No.
        if (manager->returnValue != 1) {
            // The updating flag set by boxChanged still holds, so putting the old choice back is
            // not taken for a new edit. Without a parameter the list goes back to 0.
            box->setValue(int16_t(uint16_t(param ? param->currentValue() : 0)));
            return false;
        }
    }
    storeValue(param, int32_t(uint16_t(key)));
    return true;
}

void FormDeviceEdit::buttonBoxFocused()
{
    // The button's callback carries no argument, so the component in focus is taken as the one
    // pressed.
    buttonBoxClicked(getFocusedComponent());
}

void FormDeviceEdit::buttonBoxClicked(FormComponent* component)
{
    GuiParam* item = updating ? nullptr : itemOf(component);
    if (!item || item->itemType != ITEM_BUTTON)
        return;
    updating = true;
    DevParam* param = item->paramId() ? settings.getParamById(item->paramId()) : nullptr;
    const int32_t old = param ? param->currentValue() : 0;
    const uint8_t bit = item->bitNo();
    int32_t value;
    bool on;
    if (int8_t(bit) >= 0) {
        // Flips the one bit and leaves the others alone: old value 5 with bit 1 becomes 7 and is
        // on, and a second press gives 5 again.
        value = int32_t(uint32_t(old) ^ (1u << (bit % 32)));
        on = (uint32_t(value) >> (bit % 32)) & 1;
    } else {
        // Without a bit number the value switches between 0 and 1; any other old value counts as
        // on and becomes 0.
        value = old == 0 ? 1 : 0;
        on = value == 1;
    }
    // The picture changes at once, without waiting for the device to confirm the value.
    static_cast<Buttonbox*>(component)->image = on ? &Images::ConfirmSmall : &Images::RejectSmall;
    storeValue(param, value);
    item->refreshTimer = 0;
    requestCountdown = 0;
    updating = false;
}

void FormDeviceEdit::linkClicked(FormComponent* component)
{
    GuiParam* item = updating ? nullptr : itemOf(component);
    if (!item)
        return;
    if (item->itemType == ITEM_LINK) {
        wizardStep(*item);
        if (item->meaning == MEANING_RESET) {
            rebuildRequested = true;
            // A reset link asks for a reload on top of the rebuild that goToPage requests for any
            // link.
            reloadRequested = true;
        }
        goToPage(item->page(), item->file());
    } else if (item->itemType == ITEM_COMMAND) {
        runCommand(*item);
    }
}

void FormDeviceEdit::runCommand(GuiParam& item)
{
    Command* command = settings.getCommandById(item.commandId());
    if (!command)
        return;
    if (command->flags & COMMAND_CONFIRM) {
        FormManager* manager = FormManager::instance();
        manager->addForm(new FormYesNo(Locale::get(MSG_APPLY_CHANGES), &command->text, nullptr, 0, false, 0),
                         true);
        if (manager->returnValue != 1)
            return;
    }
    // The block holds the address with its low byte first, then the size, then the data, also low
    // byte first. Address 0x0123 with size 2 and value 0x0A0B gives 23 01 02 0B 0A.
    uint8_t block[DeviceExchange::BLOCK_HEADER + 4]
        = {uint8_t(command->addr), uint8_t(command->addr >> 8), command->size};
    // The item's value supplies at most four data bytes, and the block has room for no more.
    const uint8_t size = command->size > 4 ? 4 : command->size;
    for (uint8_t i = 0; i < size; i++)
        block[DeviceExchange::BLOCK_HEADER + i] = uint8_t(uint32_t(item.value()) >> (8 * i));
    Model::startEditing();
    deviceStruct->addWriteBufferCommand(block, uint8_t(DeviceExchange::BLOCK_HEADER + size), deviceId,
                                        RETRY_LIMIT, MODE_WRITE, false);
    model->finishEditing(false);
    setStatusMessage(&command->text, COMMAND_STATUS_SECONDS);
    // Only the address is kept; the item itself still belongs to settings.guiParams.
    pendingCommand = &item;
}

// --- Soft keys and keys --------------------------------------------------------------------------

void FormDeviceEdit::checkButtons()
{
    const bool usable = ready && contentVisible;
    // The device menu is marked as unavailable during a wizard, while refresh depends only on the
    // page being usable. buttonClicked applies the same conditions, so both must be changed
    // together.
    softKey(F2) = iconKey(Images::Options, usable && !wizardRunning() ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE);
    softKey(F3) = iconKey(Images::Refresh, usable ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE);
    if (fsValFocused)
        softKey(F4) = textKey(MSG_APPLY, applyOn ? SOFTKEY_TEXT_EDIT : SOFTKEY_TEXT_ALT);
    else
        softKey(F4) = iconKey(isTBXX() ? Images::CmdLinkTB : Images::CmdLinkTA);
    softKey(F5) = textKey(MSG_OK, wizardRunning() ? SOFTKEY_TEXT : SOFTKEY_TEXT_ALT);
}

bool FormDeviceEdit::buttonClicked(ButtonCode code, int repeat)
{
    // Focused widgets get the key first, and a key they use goes no further. While the waiting
    // picture is shown they are passed over, so hidden content cannot be edited.
    if (contentVisible && Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_1:
    case KEY_ESC:
        goBackPage();
        return true;
    case KEY_2:
        if (ready && contentVisible && !wizardRunning())
            openDeviceMenu();
        return true;
    case KEY_3:
        // Ignored while a rebuild is already due, so repeated presses do not add further reloads.
        if (ready && !rebuildRequested && contentVisible) {
            rebuildRequested = true;
            reloadRequested = true;
        }
        return true;
    case KEY_4:
        if (fsValFocused) {
            applyOn = !applyOn;
            checkButtons();
        } else {
            FormManager::instance()->addForm(new FormInputDevicebox(nullptr), true);
        }
        return true;
    case KEY_5:
    case KEY_MENU:
        // Before ready, or inside a wizard, the form stays open and the key is marked as consumed
        // instead.
        if (ready && !wizardRunning())
            removeForm();
        else
            FormManager::instance()->keyConsumed = 1;
        return true;
    default:
        return false;
    }
}

// --- Drawing -------------------------------------------------------------------------------------

void FormDeviceEdit::versionText(char* out, size_t size) const
{
    // Both version bytes are printed in hexadecimal, the minor one with two digits: bytes 0x01 and
    // 0x12 read "1.12".
    std::snprintf(out, size, "%s %X.%02X", Locale::get(MSG_RECOMMENDED_MINIMUM_VERSION)->text,
                  unsigned(settings.minVersion[1]), unsigned(settings.minVersion[0]));
}

void FormDeviceEdit::printForm(DisplayAdapter* adapter)
{
    if (contentVisible) {
        Form::printForm(adapter);
    } else {
        fillArea(adapter, COLOR_PANEL, PANEL_RADIUS);
        const int w = adapter->getWidth();
        const DisplayAdapter::PositionOffset o = adapter->origin();
        const Image& wait = Images::WaitSmall;
        setColor(adapter, COLOR_TEXT);
        // Centred by halving the space left over: on a width of 450, a picture 50 wide starts 200
        // pixels from the form's left edge.
        adapter->drawBitmap(wait.data, o.x + (w - wait.width) / 2, o.y + WAIT_Y, wait.width, wait.height,
                            FONT_STD, wait.bpp);
        const Font_Enum regular = Font::getFont(UI_FONT_REGULAR);
        const char* loading = Locale::get(MSG_LOADING)->text;
        adapter->string(o.x + (w - Font::getTextWidth(regular, loading)) / 2, o.y + LOADING_Y, loading,
                        regular);
        if (firmwareOutdated) {
            char text[80];
            versionText(text, sizeof text);
            const Font_Enum bold = Font::getFont(UI_FONT_BOLD);
            adapter->string(o.x + (w - Font::getTextWidth(bold, text)) / 2, o.y + VERSION_Y, text, bold);
        }
    }
    if (firmwareOutdated && drawCount <= OUTDATED_DRAWINGS) {
        // Posts the version message once, on the drawing that takes the counter past the limit.
        // After that the outer test fails and the counter stops rising.
        if (++drawCount > OUTDATED_DRAWINGS) {
            char text[80];
            versionText(text, sizeof text);
            setStatusMessage(text, STATUS_SECONDS);
        }
    }
}
