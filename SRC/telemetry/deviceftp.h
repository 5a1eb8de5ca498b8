#pragma once
// One file operation with a device on the radio link: list a folder, copy a file from the device
// (read), copy a file to it (write) or delete one. The owner starts an operation and steps it
// every tick with updateDeviceFTP; the requests go through the link layer's ring, one block in
// flight, each block acknowledged before the next, and a finish poll at the end. Every link call
// runs inside the model access; every file read or write runs outside it.
//
// A file read from a device is written to a temporary file beside its target, which replaces the
// target only when the device has reported the operation finished: a failed or cancelled read
// removes the temporary file and leaves an older file of the target's name as it was.

#include "runtime/ioc.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

#include <cstdint>
#include <cstdio>

class DeviceStruct;
class Model;

// The model access around a call into the link layer; a no-op when the caller already holds it.
class LinkAccess {
public:
    explicit LinkAccess(Model* model);
    ~LinkAccess();
    LinkAccess(const LinkAccess&) = delete;
    LinkAccess& operator=(const LinkAccess&) = delete;

private:
    Model* model;
    bool opened;
};

class DeviceFTP {
public:
    enum Operation : uint8_t { FTP_NONE = 0, FTP_READ = 1, FTP_WRITE = 2, FTP_LIST = 3, FTP_DELETE = 4 };
    enum State : uint8_t {
        STATE_IDLE = 0,  // idle, or the operation is finished
        STATE_READ_REQUEST = 1,
        STATE_WRITE_REQUEST = 2,
        STATE_LIST_REQUEST = 3,
        STATE_FAILED = 4,
        STATE_REQUEST_SENT = 5,
        STATE_WRITE_REQUEST_SENT = 6,
        STATE_CANCELLED = 7,
        STATE_WAITING_FINISHED = 8,
        STATE_DELETE_REQUEST = 9,
    };
    static constexpr uint8_t REQUEST_ROOM = 30;
    static constexpr uint8_t REMOTE_NAME_MAX = 22;  // bytes of a remote name or path, its NUL not counted
    static constexpr uint8_t DATA_BLOCK = 20;
    static constexpr uint16_t ANSWER_TIMEOUT = 1000;  // ms of step time for each answer
    static constexpr uint8_t RETRIES = 35;
    static constexpr uint8_t POLL_RETRIES = 15;
    static constexpr uint16_t LIST_MAX = 1000;  // entries kept of one listing

    // The local side of a read or write.
    struct FileRecord {
        FILE* file = nullptr;
        uint8_t open = 0;
        uint32_t size = 0;         // reading: the size the caller gave; writing: the local file's
        uint32_t transferred = 0;  // bytes so far
    };

    DeviceStruct* link;
    Model* model;
    uint8_t operation;
    uint8_t state;
    uint8_t blockNumber;  // expected next (reading, listing) or last sent (writing)
    uint8_t request[REQUEST_ROOM];
    uint8_t requestLength;  // 0: nothing waiting to be queued
    // The transfer object: the list while listing, the file record while reading or writing.
    Vector<FileFolder>* list;
    FileRecord* record;
    uint32_t deviceId;
    uint16_t stepTimer;  // ms since the last answer

    DeviceFTP(Model* model, DeviceStruct* link);
    ~DeviceFTP();
    DeviceFTP(const DeviceFTP&) = delete;
    DeviceFTP& operator=(const DeviceFTP&) = delete;

    // Starts: 0; 7 while an operation is set or for a bad name, path or size; 5 when the local
    // file cannot be made or opened (or its path leaves the user-data folder).
    int listFiles(unsigned int deviceId, const char* path);
    int receiveFile(const char* remoteName, const char* localPath, unsigned int deviceId, int size);
    int sendFile(const char* localPath, const char* remoteName, unsigned int deviceId);
    int deleteFile(const char* remoteName, unsigned int deviceId);

    // One step; true when it ended the operation or an answer changed the state (redraw).
    bool updateDeviceFTP(unsigned short elapsedMs);
    // Stores the operation; with one set, true when it is done; with none, true unless cancelled.
    bool operationFinished(unsigned char* operation) const;
    // done and total (bytes, or entries while listing); false when the device is not active or the
    // operation failed or was cancelled.
    bool getOperationProgress(unsigned int* done, unsigned int* total);
    // The received list while listing, else null.
    const Vector<FileFolder>* getFileList() const;

    // Empties the whole request ring (other requesters' too) and ends in state 7.
    void cancelOperation();
    // Back to idle (operation 0, state 0).
    void resetOperation();
    // Block number 0, automatic traffic on, the transfer object destroyed (an unfinished read's
    // temporary file removed).
    void cleanUp();

    // Step functions.
    bool processStateRWL();
    bool processStateRequestSent();
    bool processStateWriteRequestSent();
    bool processStateWaitingFinished();
    void sendAck();

private:
    int startCheck(const char* name) const;
    void start(uint8_t operation, uint8_t state, uint32_t deviceId, const char* name);
    bool queueRequest(uint8_t type, uint32_t id, uint8_t retries);
    bool takeAnswer(uint8_t type, uint32_t id, uint8_t* out, uint8_t* length);
    bool fail();
    // False when the local file's last bytes could not be written.
    bool closeTransfer(bool keepPartial);
    bool dataBlock(const uint8_t* p, uint8_t n);
    bool listEntry(const uint8_t* p, uint8_t n);
    bool readBlock(const uint8_t* p, uint8_t n);
    bool nextWriteBlock();
    bool finishRead();
    void setAutoPoll(bool on);

    // A read's temporary file and its target; empty when none is pending.
    String partialPath;
    String targetPath;
};
