/*
 * Steps one file operation through its states, from the first request to the device's report that
 * it has finished. A start call fills the request buffer and tries to queue it; each
 * updateDeviceFTP call then either queues what is still waiting or looks for an answer. A nonzero
 * requestLength marks a request the ring has not yet taken, and no data answer is looked for until
 * it is gone. Failure, cancelling, reset and destruction all release the list, file and temporary
 * file through closeTransfer. The operation stays set after it ends, so the owner must reset or
 * cancel before starting another.
 */
#include "telemetry/deviceftp.h"

#include "model/model.h"
#include "telemetry/devicestruct.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// Set in a list entry's size field when the entry is a folder.
constexpr uint32_t FOLDER_BIT = 0x80000000u;
constexpr uint8_t LIST_ENTRY_MIN = 6;  // block number, size and at least the NUL

uint32_t u32At(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The end of a list or a read: the block number alone (or nothing), or [k]"ENDF".
bool isEndBlock(const uint8_t* p, uint8_t n)
{
    return n <= 1 || (n == 5 && std::memcmp(p + 1, "ENDF", 4) == 0);
}

// A name of 22 bytes and its NUL take 23 of the request's 30 bytes, so start can copy it without a
// further check.
bool nameFits(const char* name)
{
    return name && std::strlen(name) <= DeviceFTP::REMOTE_NAME_MAX;
}

}  // namespace

LinkAccess::LinkAccess(Model* model) : model(model), opened(Model::startEditingIf())
{
}

LinkAccess::~LinkAccess()
{
    // Only the object that opened the access closes it, so nested uses leave the outer one open.
    // Without a model the flag is cleared directly.
    if (opened && model)
        model->finishEditing(false);
    else if (opened)
        modelEditing = false;
}

DeviceFTP::DeviceFTP(Model* model, DeviceStruct* link)
    : link(link), model(model), operation(FTP_NONE), state(STATE_IDLE), blockNumber(0), request{},
      requestLength(0), list(nullptr), record(nullptr), deviceId(0), stepTimer(0)
{
}

DeviceFTP::~DeviceFTP()
{
    // This also switches automatic traffic back on through the link, so a link that was given must
    // outlive this object.
    cleanUp();
}

// ---- starting ---------------------------------------------------------------------------------

int DeviceFTP::startCheck(const char* name) const
{
    return operation != FTP_NONE || !nameFits(name) ? 7 : 0;
}

// The common start: the request (the name with its NUL), the state, and the first try to queue.
void DeviceFTP::start(uint8_t op, uint8_t firstState, uint32_t id, const char* name)
{
    operation = op;
    state = firstState;
    deviceId = id;
    stepTimer = 0;
    const size_t n = std::strlen(name) + 1;
    std::memcpy(request, name, n);
    requestLength = uint8_t(n);
    // A delete exchanges no numbered blocks and leaves automatic traffic running.
    if (op != FTP_DELETE) {
        blockNumber = 1;
        setAutoPoll(false);
    }
    // If the ring has no room, the state stays as it is and the next update tries again.
    processStateRWL();
}

int DeviceFTP::listFiles(unsigned int id, const char* path)
{
    if (const int refused = startCheck(path))
        return refused;
    list = new Vector<FileFolder>(LIST_MAX);
    start(FTP_LIST, STATE_LIST_REQUEST, id, path);
    return 0;
}

int DeviceFTP::receiveFile(const char* remoteName, const char* localPath, unsigned int id, int size)
{
    if (const int refused = startCheck(remoteName))
        return refused;
    if (size < 0)
        return 7;
    if (!localPath || !isUserDataPath(localPath))
        return 5;
    String partial(localPath);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".tmp.%ld", long(getpid()));
    if (partial.append(suffix) != 0)
        return 5;
    FILE* file = nullptr;
    if (openFileWriteNew(partial.text, &file) != 0)
        return 5;
    // Remembered only once the file is open: closeTransfer unlinks whatever partialPath names, so
    // a failed open must not leave a path here.
    partialPath = partial;
    targetPath = localPath;
    record = new FileRecord{file, 1, uint32_t(size), 0};
    start(FTP_READ, STATE_READ_REQUEST, id, remoteName);
    return 0;
}

int DeviceFTP::sendFile(const char* localPath, const char* remoteName, unsigned int id)
{
    if (const int refused = startCheck(remoteName))
        return refused;
    FILE* file = nullptr;
    // The path is checked before the open, so a path outside the user data is never opened. The
    // size taken below serves only as the progress total.
    if (!localPath || !isUserDataPath(localPath) || openFileRead(localPath, &file) != 0)
        return 5;
    record = new FileRecord{file, 1, fSize(&file), 0};
    start(FTP_WRITE, STATE_WRITE_REQUEST, id, remoteName);
    return 0;
}

int DeviceFTP::deleteFile(const char* remoteName, unsigned int id)
{
    if (const int refused = startCheck(remoteName))
        return refused;
    start(FTP_DELETE, STATE_DELETE_REQUEST, id, remoteName);
    return 0;
}

// ---- the link ---------------------------------------------------------------------------------

bool DeviceFTP::queueRequest(uint8_t type, uint32_t id, uint8_t retries)
{
    bool taken = false;
    if (link) {
        LinkAccess access(model);
        taken = link->addGeneralBufferCommand(type, request, requestLength, id, retries, 0);
    }
    // Cleared only when the ring took the request; otherwise the same bytes are offered again on a
    // later step.
    if (taken)
        requestLength = 0;
    return taken;
}

// An answer's payload into out (27 bytes). Every answer but the finish poll's restarts the step
// timer: the device has another 1000 ms for the next one.
bool DeviceFTP::takeAnswer(uint8_t type, uint32_t id, uint8_t* out, uint8_t* length)
{
    if (!link)
        return false;
    bool taken = false;
    {
        LinkAccess access(model);
        taken = link->getResponse(type, id, out, length, nullptr);
    }
    if (taken && type != DEVICE_FILE_PROGRESS)
        stepTimer = 0;
    return taken;
}

void DeviceFTP::setAutoPoll(bool on)
{
    if (!link)
        return;
    LinkAccess access(model);
    link->autoPoll = on;
}

// ---- stepping ---------------------------------------------------------------------------------

bool DeviceFTP::updateDeviceFTP(unsigned short elapsedMs)
{
    // Checked before the new time is added, so with 100 ms steps and no answer the tenth step
    // reaches 1000 and the eleventh fails. The failure is reported as true once; later steps
    // return false.
    if (stepTimer >= ANSWER_TIMEOUT) {
        if (state == STATE_FAILED)
            return false;
        return fail();
    }
    const uint32_t t = uint32_t(stepTimer) + elapsedMs;
    // Held at the top of the range, since a wrap would hide the timeout: 500 + 65500 would become
    // 464.
    stepTimer = uint16_t(t > 0xFFFF ? 0xFFFF : t);
    switch (state) {
    case STATE_READ_REQUEST:
    case STATE_WRITE_REQUEST:
    case STATE_LIST_REQUEST:
    case STATE_DELETE_REQUEST:
        return processStateRWL();
    case STATE_REQUEST_SENT:
        return processStateRequestSent();
    case STATE_WRITE_REQUEST_SENT:
        return processStateWriteRequestSent();
    case STATE_WAITING_FINISHED:
        return processStateWaitingFinished();
    default:
        return false;
    }
}

bool DeviceFTP::fail()
{
    // The operation stays set, so operationFinished returns false for a failed transfer and
    // getOperationProgress returns false too.
    state = STATE_FAILED;
    closeTransfer(false);
    return true;
}

bool DeviceFTP::processStateRWL()
{
    uint8_t type = DEVICE_FILE_WRITE;
    if (state == STATE_LIST_REQUEST)
        type = DEVICE_FILE_LIST;
    else if (state == STATE_READ_REQUEST)
        type = DEVICE_FILE_READ;
    else if (state == STATE_DELETE_REQUEST)
        type = DEVICE_FILE_DELETE;
    if (requestLength == 0)
        return fail();
    // A write goes on to send blocks and wait for acknowledgements; the others wait for data or a
    // result.
    if (queueRequest(type, deviceId, RETRIES))
        state = type == DEVICE_FILE_WRITE ? STATE_WRITE_REQUEST_SENT : STATE_REQUEST_SENT;
    return false;
}

bool DeviceFTP::processStateRequestSent()
{
    // The acknowledgement of the last block must be in the ring before the next block can be
    // expected.
    if (requestLength != 0) {
        queueRequest(DEVICE_FILE_ACK, 0, RETRIES);
        return false;
    }
    uint8_t p[DeviceStruct::RESPONSE_MAX];
    uint8_t n = 0;
    if (takeAnswer(DEVICE_FILE_DATA, 0, p, &n))
        return dataBlock(p, n);
    if (takeAnswer(DEVICE_FILE_ERROR, 0, p, &n))
        return fail();
    if (takeAnswer(DEVICE_FILE_DELETE, deviceId, p, &n)) {
        // The first byte is the device's result; an empty answer counts as a failure like any
        // nonzero result.
        if (n == 0 || p[0] != 0)
            return fail();
        state = STATE_WAITING_FINISHED;
        return true;
    }
    return false;
}

// A 'd' block while reading or listing.
bool DeviceFTP::dataBlock(const uint8_t* p, uint8_t n)
{
    // This also catches empty payloads, so listEntry and readBlock get at least two bytes. A
    // finished listing keeps its list for getFileList; a read closes its file but keeps the
    // temporary path for finishRead.
    if (isEndBlock(p, n)) {
        state = STATE_WAITING_FINISHED;
        // The close writes a read file's last buffered bytes: a file cut short is no success.
        if ((operation == FTP_READ || operation == FTP_WRITE) && !closeTransfer(true))
            return fail();
        return true;
    }
    if (operation == FTP_LIST)
        return listEntry(p, n);
    if (operation == FTP_READ)
        return readBlock(p, n);
    return false;
}

// [block][size u32][name NUL]; the name is read only up to the NUL that ends the payload.
bool DeviceFTP::listEntry(const uint8_t* p, uint8_t n)
{
    // The checks guarantee that the name starting at byte 5 ends inside the payload. Any other
    // block number than the expected one ends the listing.
    if (n < LIST_ENTRY_MIN || p[n - 1] != 0 || p[0] != blockNumber || !list)
        return fail();
    FileFolder entry;
    const uint32_t size = u32At(p + 1);
    entry.name = reinterpret_cast<const char*>(p + 5);
    entry.size = size & FOLDER_BIT ? 0 : size;
    entry.attributes = size & FOLDER_BIT ? FILE_ATTR_FOLDER : 0;
    list->append(entry);  // dropped when the list is full
    sendAck();
    return false;
}

bool DeviceFTP::readBlock(const uint8_t* p, uint8_t n)
{
    // Blocks must arrive in order; a repeated or skipped number fails the read instead of
    // corrupting the file.
    if (p[0] != blockNumber || !record)
        return fail();
    const int bytes = n - 1;
    if (writeFile(p + 1, bytes, &record->file) != 0)
        return fail();
    record->transferred += uint32_t(bytes);
    sendAck();
    return false;
}

void DeviceFTP::sendAck()
{
    // Acknowledges the block just taken and then expects the next. The number is one byte, so 0
    // follows 255.
    request[0] = blockNumber++;
    requestLength = 1;
    queueRequest(DEVICE_FILE_ACK, 0, RETRIES);
}

bool DeviceFTP::processStateWriteRequestSent()
{
    if (requestLength != 0) {
        queueRequest(DEVICE_FILE_DATA, 0, RETRIES);
        return false;
    }
    uint8_t p[DeviceStruct::RESPONSE_MAX];
    uint8_t n = 0;
    if (takeAnswer(DEVICE_FILE_ACK, 0, p, &n)) {
        // The first acknowledgement answers the write request itself and must carry 1, the number
        // set by start.
        if (n == 0 || p[0] != blockNumber)
            return fail();
        if (!record) {  // the block without data was the one acknowledged
            state = STATE_WAITING_FINISHED;
            return true;
        }
        return nextWriteBlock();
    }
    if (takeAnswer(DEVICE_FILE_ERROR, 0, p, &n))
        return fail();
    return false;
}

// The next data block, read from the local file (outside the model access); a block without data
// ends the write.
bool DeviceFTP::nextWriteBlock()
{
    // The first data block is therefore number 2. A 45-byte file goes out as blocks 2 and 3 with
    // 20 bytes, 4 with 5 bytes and 5 with none.
    blockNumber++;
    request[0] = blockNumber;
    int count = 0;
    if (readFile(request + 1, DATA_BLOCK, &record->file, &count) != 0 || count < 0)
        return fail();
    record->transferred += uint32_t(count);
    requestLength = uint8_t(1 + count);
    // The missing record is what tells processStateWriteRequestSent that the next acknowledgement
    // is the last, so it must be cleared here.
    if (count == 0) {
        closeFile(&record->file);
        delete record;
        record = nullptr;
    }
    queueRequest(DEVICE_FILE_DATA, 0, RETRIES);
    return false;
}

bool DeviceFTP::processStateWaitingFinished()
{
    uint8_t p[DeviceStruct::RESPONSE_MAX];
    uint8_t n = 0;
    if (takeAnswer(DEVICE_FILE_PROGRESS, deviceId, p, &n)) {
        // A nonzero first byte means the device is still busy. Such answers do not restart the
        // step timer, so the whole wait falls under one timeout.
        if (n == 0 || p[0] != 0)
            return false;
        if (operation == FTP_READ)
            return finishRead();
        // Idle with the operation still set is what operationFinished reports as done. After a
        // list or write, automatic traffic stays off until the owner resets or cancels.
        state = STATE_IDLE;
        return true;
    }
    request[0] = 0;
    requestLength = 1;
    queueRequest(DEVICE_FILE_PROGRESS, deviceId, POLL_RETRIES);
    requestLength = 0;  // asked again on the next step while no answer is there
    return false;
}

// The device has finished: the temporary file takes the target's place.
bool DeviceFTP::finishRead()
{
    // If the move fails, fail removes the temporary file. After a success both paths are cleared,
    // so a later cleanup has nothing to unlink.
    if (partialPath.length && moveFile(partialPath.text, targetPath.text) != 0)
        return fail();
    partialPath.clear();
    targetPath.clear();
    state = STATE_IDLE;
    return true;
}

// ---- owner's view -----------------------------------------------------------------------------

bool DeviceFTP::operationFinished(unsigned char* op) const
{
    if (op)
        *op = operation;
    if (operation != FTP_NONE)
        return state == STATE_IDLE;
    return state != STATE_CANCELLED;
}

bool DeviceFTP::getOperationProgress(unsigned int* done, unsigned int* total)
{
    // Set first, so the caller gets zeros even when the result is false.
    if (done)
        *done = 0;
    if (total)
        *total = 0;
    uint32_t deviceState = 0;
    if (link) {
        LinkAccess access(model);
        deviceState = link->getDeviceState(deviceId);
    }
    if (deviceState != DEVICE_ACTIVE || state == STATE_FAILED || state == STATE_CANCELLED)
        return false;
    // A listing has no known total, so total stays 0. Once a read or write has dropped its record,
    // both numbers are 0 while the finish poll runs.
    if (operation == FTP_LIST && list) {
        if (done)
            *done = list->count;
    } else if (record) {
        if (done)
            *done = record->transferred;
        if (total)
            *total = record->size;
    }
    return true;
}

const Vector<FileFolder>* DeviceFTP::getFileList() const
{
    return operation == FTP_LIST ? list : nullptr;
}

void DeviceFTP::cancelOperation()
{
    // The ring is emptied first, so no queued request of this operation goes out after its file is
    // closed.
    if (link) {
        LinkAccess access(model);
        link->reset(false);
    }
    cleanUp();
    deviceId = 0;
    operation = FTP_NONE;
    // With no operation set, this state alone makes operationFinished return false; a new start is
    // accepted at once.
    state = STATE_CANCELLED;
    requestLength = 0;
}

void DeviceFTP::resetOperation()
{
    // Unlike cancelOperation, this leaves the request ring alone.
    cleanUp();
    deviceId = 0;
    operation = FTP_NONE;
    state = STATE_IDLE;
    requestLength = 0;
}

void DeviceFTP::cleanUp()
{
    closeTransfer(false);
}

bool DeviceFTP::closeTransfer(bool keepPartial)
{
    // May be called repeatedly: pointers and paths are emptied as they are released, so a second
    // call finds nothing to free.
    blockNumber = 0;
    setAutoPoll(true);
    delete list;
    list = nullptr;
    bool closed = true;
    if (record) {
        // The file is closed before it is unlinked or moved, and the result is kept because
        // closing can fail while writing buffered bytes.
        closed = closeFile(&record->file) == 0;
        delete record;
        record = nullptr;
    }
    if (!keepPartial && partialPath.length) {
        unlinkFile(partialPath.text);
        partialPath.clear();
        targetPath.clear();
    }
    return closed;
}
