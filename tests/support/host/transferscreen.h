#pragma once
// Test-only main screens of the device file transfer, until the device menus open it:
// - "filetransfer" opens the file browser of the first active device with file transfer
//   (features bit 2) as soon as the link knows one, once;
// - "fileupload" sends ./Export/upload.bin to that device as "upload.bin" and follows it in the
//   progress screen, once.
// Below the title a line tells the device's id and, after an upload, its outcome, so a frame
// tells where the screen stands.

#include "gui/form.h"
#include "runtime/stringcpp.h"
#include "telemetry/deviceftp.h"

#include <cstdint>

class TransferScreen : public Form {
public:
    static constexpr int LINE_X = 20;
    static constexpr int LINE_Y = 300;
    static constexpr const char* UPLOAD_LOCAL = "./Export/upload.bin";
    static constexpr const char* UPLOAD_REMOTE = "upload.bin";

    explicit TransferScreen(bool upload);

    int16_t getTimeout() override { return 100; }
    bool timerCallback() override;
    void printForm(DisplayAdapter* adapter) override;

private:
    // The first active device with file transfer; 0 while there is none.
    static uint32_t transferDevice();
    void openBrowser(uint32_t id);
    void upload(uint32_t id);

    bool upload_;
    bool opened = false;
    DeviceFTP ftp;
    String line;  // "device <id>" and the upload's result
    String fileName;
    String target;
};
