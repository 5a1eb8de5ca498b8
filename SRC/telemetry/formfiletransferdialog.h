#pragma once
// "File Browser (<device>)": the files of one device on the radio link. F2 or Enter copies the
// focused file into ./Export (asking first, with the path to edit and an overwrite question),
// F3 lists again, F4 deletes on the device. While an operation runs the list gives way to its
// progress, and F5 or Esc ask "Really exit?", whose Yes cancels it. The dialog closes when its
// device stops being active.

#include "gui/form.h"
#include "runtime/ioc.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"
#include "telemetry/deviceftp.h"

#include <cstdint>

class DeviceStruct;
class Model;

class FormFileTransferDialog : public Form {
public:
    static constexpr int16_t TIMER_PERIOD = 20;
    static constexpr int PATH_MAX_CHARS = 32;

    DeviceFTP ftp;
    Vector<FileFolder> files;
    String localPath;  // the target of a running read; empty otherwise
    String titleText;
    bool question;  // "Really exit?" is asked
    Model* model;
    DeviceStruct* link;
    uint32_t deviceId;
    uint32_t lastTick;     // txGetTime of the last step
    int16_t focusRow = 0;  // the row focused last while the rows showed; rebuilt rows keep it

    FormFileTransferDialog(Model* model, DeviceStruct* link, unsigned int deviceId);
    ~FormFileTransferDialog() override;

    int16_t getTimeout() override;
    void buildMenu();
    void checkButtons();
    bool timerCallback() override;
    bool buttonClicked(ButtonCode code, int repeat) override;
    void printForm(DisplayAdapter* adapter) override;

    // "./Export/" and the last component of a remote name, with separators and control bytes
    // replaced, so that whatever the device calls its file the proposal stays in ./Export.
    static void proposedPath(const char* remoteName, String& out);
    // Whether an edited path may be written: below ./Export, no "." or ".." component, no
    // backslash or control byte, a name at the end.
    static bool acceptablePath(const char* path);

private:
    bool running() const;
    void setQuestion(bool on);
    void startList();
    void showResult(int code);
    void focusRemembered();
    void seeFinished(uint8_t operation);
    void seeFailed(uint8_t operation);
    bool deviceActive();
    const FileFolder* focusedEntry();
    void download(const FileFolder& entry);
    bool askPath();
    void remove(const FileFolder& entry);
    bool ownKey(ButtonCode code);
};
