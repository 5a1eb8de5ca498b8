// The page editor's exchange with its device: every 20 ms the answers are taken in, and when
// the countdown allows, one request is built from the parameters that need reading or writing.

#include "telemetry/formdeviceedit.h"

#include "gui/formmanager.h"
#include "model/model.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "telemetry/devicestruct.h"

namespace {

constexpr int DEVICE_GONE_SECONDS = 1;
constexpr int REFUSED_SECONDS = 3;

}  // namespace

bool FormDeviceEdit::timerCallback()
{
    // The flags are raised elsewhere and acted on here, before this tick's answers are taken, so
    // the passes below already work with the new widgets. Dropping pendingCommand keeps a later
    // answer from completing a command chosen before the rebuild, and the zero countdown lets
    // requests go out in this same tick.
    if (rebuildRequested) {
        if (reloadRequested)
            settings.reset();
        if (pageStack.count)
            buildMenu(false);
        setValues();
        requestCountdown = 0;
        pendingCommand = nullptr;
        rebuildRequested = false;
        reloadRequested = false;
    }
    Model::startEditing();
    bool taken = false;
    const Status status = collectAnswers(&taken);
    if (status == STATUS_NONE) {
        // A due refresh overrides the countdown. Otherwise the wait is counted in steps of 20 ms:
        // 100 takes five ticks to reach 0, and the sixth builds the request.
        const bool due = settings.refreshGuiParams(TIMER_MS);
        if (!due && requestCountdown > 0)
            requestCountdown -= TIMER_MS;
        else
            buildRequests();
    }
    // The model access has to be closed by here: fail() and liveWrite(), which widgetPass() can
    // reach, each open and close their own.
    model->finishEditing(false);
    if (status != STATUS_NONE) {
        fail(status);
        return true;
    }
    if (taken)
        setValues();
    if (tickDivider == 0)
        widgetPass();
    tickDivider = uint8_t((tickDivider + 1) % WIDGET_PASS_TICKS);
    checkButtons();
    return taken;
}

// Both answer slots are polled in one tick, so a write answer is still stored when the read was
// refused. If both are refused, the read's status is the one kept.
FormDeviceEdit::Status FormDeviceEdit::collectAnswers(bool* taken)
{
    if (deviceStruct->getDeviceState(deviceId) != DEVICE_ACTIVE)
        return STATUS_DEVICE_GONE;
    uint8_t payload[DeviceStruct::RESPONSE_MAX];
    uint8_t length = 0;
    uint8_t mode = 0;
    Status status = STATUS_NONE;
    if (deviceStruct->getResponse(DEVICE_READ, deviceId, payload, &length, &mode)) {
        if (mode != 0) {
            status = STATUS_READ_REFUSED;
        } else {
            readData(payload, length, false);
            // Clearing the countdown lets timerCallback() build the next request in this same
            // tick, so a run of requests is paced by the answers and not by the idle wait.
            requestCountdown = 0;
            *taken = true;
        }
    }
    if (deviceStruct->getResponse(DEVICE_WRITE, deviceId, payload, &length, &mode)) {
        if (mode != 0) {
            status = status == STATUS_NONE ? STATUS_WRITE_REFUSED : status;
        } else {
            readData(payload, length, true);
            requestCountdown = 0;
            *taken = true;
        }
    }
    return status;
}

// Ends the form: timerCallback() returns straight after this call, so nothing more touches the
// widgets in that tick. The default branch serves STATUS_WRITE_REFUSED.
void FormDeviceEdit::fail(Status status)
{
    switch (status) {
    case STATUS_DEVICE_GONE:
        setStatusMessage(Locale::get(MSG_DEVICE_DISCONNECTED), DEVICE_GONE_SECONDS);
        break;
    case STATUS_READ_REFUSED:
        setStatusMessage(Locale::get(MSG_UNABLE_TO_READ_PARAMETERS), REFUSED_SECONDS);
        break;
    default:
        setStatusMessage(Locale::get(MSG_UNABLE_TO_WRITE_PARAMETERS), REFUSED_SECONDS);
        break;
    }
    Model::startEditing();
    deviceStruct->reset(false);
    model->finishEditing(false);
    removeForm();
}

uint8_t FormDeviceEdit::requestLimit() const
{
    return shortRequests ? DeviceExchange::SHORT_REQUEST_LIMIT : DeviceExchange::REQUEST_LIMIT;
}

// Three passes, each only when the ones before it chose nothing: missing values, refreshes,
// writes.
void FormDeviceEdit::buildRequests()
{
    // The long wait is set first because queueRead() and queueWrite() may shorten it. After an
    // accepted read it stays at 1000 ms as the longest wait for an answer, which collectAnswers()
    // cuts to 0 on arrival.
    requestCountdown = IDLE_COUNTDOWN;
    if (readPass(true))
        return;
    if (readPass(false))
        return;
    writePass();
}

// True when the pass chose a parameter (and so ends the tick's building).
bool FormDeviceEdit::readPass(bool missing)
{
    DeviceExchange::RequestBuilder request;
    request.start(false, requestLimit());
    bool chosen = false;
    // The index moves on inside the body only, because a parameter that did not fit must be looked
    // at again for the next request.
    for (int i = 0; DevParam* p = settings.getDeviceParam(i);) {
        bool wanted;
        if (missing) {
            wanted = (p->flags & PARAM_READABLE) && !(p->flags & PARAM_VALID);
            // Counts 1 to 10 still ask for the value; count 11 gives it up. Without a limit, one
            // value that never arrives would hold back the refreshes and writes for good.
            if (wanted && ++p->readAttempts > READ_ATTEMPTS_LIMIT) {
                // Given up: never asked for again until the description is loaded anew.
                p->flags = uint8_t((p->flags & ~(PARAM_READABLE | PARAM_WRITABLE)) | PARAM_C);
                wanted = false;
            }
        } else {
            // A description may set C itself: given up is C with reading and writing cleared.
            const bool givenUp = (p->flags & PARAM_C) && !(p->flags & (PARAM_READABLE | PARAM_WRITABLE));
            wanted = (p->flags & PARAM_READ_REQUESTED) && !givenUp;
        }
        if (!wanted) {
            i++;
            continue;
        }
        // Set even if the link then refuses the request, so writes wait as long as a readable
        // value is missing.
        chosen = true;
        // A parameter refused by a still empty request is passed over, so the code below never
        // queues an empty request.
        if (request.add(*p) || request.empty()) {
            i++;
            continue;
        }
        // The missing pass goes on filling requests until the link refuses one; the refresh pass
        // stops after its first full request.
        if (!queueRead(request) || !missing)
            return true;
        request.start(false, requestLimit());  // the same parameter starts the next request
    }
    if (!request.empty())
        queueRead(request);
    return chosen;
}

// Sends at most one request per call. All three flags must be set: a value changed before it was
// ever read is not VALID and is held back. The flags are left as they are here, so parameters that
// did not fit are found again by a later pass.
void FormDeviceEdit::writePass()
{
    DeviceExchange::RequestBuilder request;
    request.start(true, requestLimit());
    const uint8_t wanted = PARAM_VALID | PARAM_WRITABLE | PARAM_MODIFIED;
    for (int i = 0; DevParam* p = settings.getDeviceParam(i); i++) {
        if ((p->flags & wanted) != wanted)
            continue;
        ready = false;
        if (!request.add(*p))
            break;
    }
    if (!request.empty())
        queueWrite(request);
}

bool FormDeviceEdit::queueRead(const DeviceExchange::RequestBuilder& request)
{
    if (deviceStruct->addReadBufferCommand(request.data(), request.size(), deviceId, RETRY_LIMIT))
        return true;
    requestCountdown = REFUSED_COUNTDOWN;
    return false;
}

// A refused write is not reported: its parameters stay modified and go out again later.
void FormDeviceEdit::queueWrite(const DeviceExchange::RequestBuilder& request)
{
    // The apply mode needs Apply on and a fail-safe value in focus, as the last widgetPass() found
    // it. Its 40 ms countdown repeats writes sooner than the usual 100 ms.
    const bool apply = applyOn && fsValFocused;
    requestCountdown = apply ? APPLY_COUNTDOWN : REFUSED_COUNTDOWN;
    deviceStruct->addWriteBufferCommand(request.data(), request.size(), deviceId, RETRY_LIMIT,
                                        apply ? MODE_WRITE_APPLY : MODE_WRITE, false);
}

// Takes both kinds of answer, with verify set for those to writes. An answer too short for a block
// header, or one that yields no value, switches requestLimit() to the short limit for the requests
// that follow.
void FormDeviceEdit::readData(unsigned char* data, unsigned char length, bool verify)
{
    if (length < DeviceExchange::BLOCK_HEADER)
        return void(shortRequests = true);
    const DeviceExchange::AnswerResult r = DeviceExchange::takeAnswer(settings, data, length, verify);
    bool resetCompleted = false;
    if (r.unknownAddress && pendingCommand) {
        // Must be worked out before completeCommand(), which clears pendingCommand. A finished
        // reset is exempt from the short-request rule below, since its answer may carry no value.
        resetCompleted = pendingCommand->itemType == ITEM_COMMAND && pendingCommand->meaning == MEANING_RESET;
        completeCommand();
    }
    if (r.taken == 0 && !resetCompleted)
        shortRequests = true;
}

// The answer to a command's write: its wizard step and page follow.
void FormDeviceEdit::completeCommand()
{
    GuiParam* item = pendingCommand;
    pendingCommand = nullptr;
    if (item->itemType != ITEM_COMMAND)
        return;
    if (item->meaning == MEANING_RESET) {
        // Only requested here, because the item is still read below; the next timerCallback()
        // resets the settings and rebuilds the page.
        rebuildRequested = true;
        reloadRequested = true;
    }
    wizardStep(*item);
    if (item->page() != 0)
        goToPage(item->page(), "");
}

// Every 100 ms: input items follow the model's commands, visibility follows the values, and a
// focused fail-safe value goes out live while Apply is on.
void FormDeviceEdit::widgetPass()
{
    // Worked out afresh in each pass, so moving the focus off the fail-safe value also turns Apply
    // off at the end, within 100 ms.
    fsValFocused = false;
    fillInputs();
    FormComponent* focused = getFocusedComponent();
    // Widgets and page items are matched by index, so the loop stops at the shorter list; an item
    // without a widget has a null entry.
    for (unsigned i = 0; i < widgets.count && i < settings.guiParams.count; i++) {
        GuiParam& item = settings.guiParams.data[i];
        FormComponent* widget = widgets.data[i];
        if (!widget)
            continue;
        widget->setVisible(settings.isGuiItemVisible(&item));
        const bool fsValue = item.meaning == MEANING_FS_VALUE
            && (item.itemType == ITEM_LIST || item.itemType == ITEM_INT) && item.paramId() != 0;
        if (!fsValue || widget != focused)
            continue;
        DevParam* param = settings.getParamById(item.paramId());
        if (applyOn && param)
            liveWrite(*param);
        fsValFocused = true;
    }
    if (!fsValFocused)
        applyOn = false;
}

// Sends the value without changing the parameter's flags and with no retries, as the next pass
// sends it again anyway. The block starts with the address, low byte first: 0x0123 goes out as
// 0x23, 0x01. At most four value bytes follow, which is all the room the block has.
void FormDeviceEdit::liveWrite(const DevParam& param)
{
    uint8_t block[DeviceExchange::BLOCK_HEADER + 4]
        = {uint8_t(param.addr), uint8_t(param.addr >> 8), param.size};
    DeviceExchange::valueBytes(param, block + DeviceExchange::BLOCK_HEADER);
    const uint8_t size = param.size > 4 ? 4 : param.size;
    Model::startEditing();
    deviceStruct->addWriteBufferCommand(block, uint8_t(DeviceExchange::BLOCK_HEADER + size), deviceId, 0,
                                        MODE_LIVE, false);
    model->finishEditing(false);
}
