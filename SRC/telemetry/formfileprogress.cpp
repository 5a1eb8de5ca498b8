/*
 * Drives a running file transfer and draws its progress until it finishes, fails or is cancelled.
 * Each timer call passes the elapsed time to the DeviceFTP object, which moves the transfer on;
 * each draw asks the same object how far it has come. Drawing is also where the end is noticed, so
 * printForm() may remove the form. The question flag joins keys and drawing: it selects the soft
 * keys, swaps the texts for the exit question and lets the confirming key cancel.
 */
#include "telemetry/formfileprogress.h"

#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/image.h"
#include "platform/firmware_clock.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/telemetry_units.h"
#include "telemetry/deviceftp.h"
#include "telemetry/ztlog.h"

#include <cstdio>

namespace {

constexpr int STATUS_SECONDS = 3;
constexpr int NAME_X = 10;
constexpr int ARROW_X = 140;

}  // namespace

// The form keeps the pointers and does not delete what they point to. The transfer object and both
// strings must outlive it, since later draws read them; a null string is just left out, while a
// null ftp closes the form at once.
FormFileProgress::FormFileProgress(DeviceFTP* ftp, String* fileName, String* target)
    : ftp(ftp), fileName(fileName), target(target), question(false), lastTick(txGetTime())
{
    zt_log_init();
    titleText = Locale::get(MSG_FILE_TRANSFER)->text;
    if (fileName) {
        titleText.append(" (");
        titleText.append(fileName->text);
        titleText.append(")");
    }
    setTitle(&titleText);
    checkButtons();
    if (!ftp)
        removeForm();
}

FormFileProgress::~FormFileProgress()
{
    zt_log_finish();
}

int16_t FormFileProgress::getTimeout()
{
    return TIMER_PERIOD;
}

long FormFileProgress::returnValue()
{
    return 0;
}

bool FormFileProgress::timerCallback()
{
    if (!ftp)
        return false;
    const uint32_t now = txGetTime();
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 gives 32.
    const uint32_t elapsed = now - lastTick;
    lastTick = now;
    // A late call counts as one period at most, so a stall in the interface does not reach the
    // transfer as one long step.
    return ftp->updateDeviceFTP(uint16_t(elapsed < uint32_t(TIMER_PERIOD) ? elapsed : TIMER_PERIOD));
}

void FormFileProgress::checkButtons()
{
    if (question)
        setSoftKeys({textKey(MSG_NO), NO_KEY, NO_KEY, NO_KEY, textKey(MSG_YES)});
    else
        setSoftKeys({textKey(MSG_ESC)});
}

// The same keys open and withdraw the question. The transfer keeps running meanwhile, because
// timerCallback() does not look at the flag.
void FormFileProgress::toggleQuestion()
{
    question = !question;
    checkButtons();
    FormManager::instance()->keyConsumed = 1;
}

// The base form's keys are not offered: nothing here scrolls or focuses.
bool FormFileProgress::buttonClicked(ButtonCode code, int)
{
    switch (code) {
    case KEY_1:
    case KEY_ESC:
    case KEY_MENU:
        toggleQuestion();
        return true;
    case KEY_5:
    case KEY_ENTER:
        // Confirming means something only while the question is shown; before that the key is left
        // unhandled.
        if (!question || !ftp)
            return false;
        ftp->cancelOperation();
        removeForm();
        return true;
    default:
        return false;
    }
}

int FormFileProgress::barWidth(int track, uint32_t done, uint32_t total)
{
    if (track <= 0 || total == 0)
        return 0;
    // Capping done at total keeps the bar within its track. The product is taken in 64 bits: a
    // track of 200 with 30,000,000 bytes done gives 6,000,000,000, too large for 32 bits. With 50
    // of 200 done, a track of 120 fills 30.
    const uint64_t shown = done < total ? done : total;
    return int(uint64_t(track) * shown / total);
}

void FormFileProgress::printRight(DisplayAdapter* adapter, const char* text, int y, Font_Enum font)
{
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const int w = Font::getTextWidth(font, text);
    adapter->string(o.x + adapter->getClipWidth() - RIGHT_MARGIN - w, o.y + y, text, font);
}

bool FormFileProgress::printProgress(DisplayAdapter* adapter, DeviceFTP& ftp, bool withCount)
{
    unsigned done = 0;
    unsigned total = 0;
    if (!ftp.getOperationProgress(&done, &total))
        return false;
    String count;
    // A listing reports a plain number, other operations a size in bytes.
    if (ftp.operation == DeviceFTP::FTP_LIST) {
        char digits[12];
        std::snprintf(digits, sizeof digits, "%u", done);
        count = digits;
    } else {
        appendFileSize(count, done);
    }
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const int w = adapter->getClipWidth();
    setColor(adapter, COLOR_EDIT);
    // A total of 0 means the size is not known, so a waiting image stands in for the bar.
    if (total) {
        count.append(" / ");
        appendFileSize(count, total);
        if (w > 2 * BAR_X)
            adapter->rectangle(o.x + BAR_X, o.y + BAR_Y, w - 2 * BAR_X, BAR_HEIGHT);
        const int fill = barWidth(w - FILL_LESS, done, total);
        if (fill > 0)
            adapter->filledRectangle(o.x + BAR_X + FILL_INSET, o.y + BAR_Y + FILL_INSET, fill,
                                     BAR_HEIGHT - 2 * FILL_INSET);
    } else {
        const Image& wait = Images::WaitSmall;
        adapter->drawBitmap(wait.data, (w - wait.width) / 2, (adapter->getClipHeight() - wait.height) / 2,
                            wait.width, wait.height, uint8_t(255), wait.bpp);
    }
    if (withCount) {
        setColor(adapter, COLOR_TEXT);
        printRight(adapter, count.text, COUNT_Y, Font::getFont(0));
    }
    return true;
}

void FormFileProgress::printQuestion(DisplayAdapter* adapter)
{
    setColor(adapter, COLOR_TEXT);
    const char* text = Locale::get(MSG_REALLY_EXIT)->text;
    const Font_Enum font = Font::getFont(2);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->string(o.x + (adapter->getClipWidth() - Font::getTextWidth(font, text)) / 2, o.y + QUESTION_Y,
                    text, font);
}

void FormFileProgress::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    if (!ftp)
        return;
    // Checked before the progress is asked for, so that a finished transfer closes quietly and is
    // not taken for a failed one.
    if (ftp->operationFinished(nullptr)) {
        removeForm();
        return;
    }
    // The count is one of the progress texts, which the question replaces.
    if (!printProgress(adapter, *ftp, !question)) {
        // Anything other than a write, a listing included, gets the read message.
        const bool writing = ftp->operation == DeviceFTP::FTP_WRITE;
        setStatusMessage(
            Locale::get(writing ? MSG_UNABLE_TO_WRITE_PARAMETERS : MSG_UNABLE_TO_READ_PARAMETERS),
            STATUS_SECONDS);
        removeForm();
        return;
    }
    // The bar is already drawn by now, so only the file name, arrow text and target give way to
    // the question.
    if (question) {
        printQuestion(adapter);
        return;
    }
    setColor(adapter, COLOR_TEXT);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const Font_Enum font = Font::getFont(1);
    if (fileName)
        adapter->string(o.x + NAME_X, o.y + NAME_Y, fileName->text, font);
    adapter->string(o.x + ARROW_X, o.y + NAME_Y, Locale::get(MSG_ELLIPSIS)->text, font);
    if (target)
        printRight(adapter, target->text, NAME_Y, font);
}
