/*
 * A timer callback waits for a suitable device and then, a single time, opens the file browser or
 * runs an upload, depending on the constructor's flag. The outcome is gathered in one text line
 * that printForm() draws.
 */
#include "transferscreen.h"

#include "testscreens.h"

#include "gui/formmanager.h"
#include "model/config.h"
#include "telemetry/devicestruct.h"
#include "telemetry/formfileprogress.h"
#include "telemetry/formfiletransferdialog.h"

#include <cstdio>

TransferScreen::TransferScreen(bool upload)
    : upload_(upload), ftp(&config.model, &deviceSettings), line("no device"), fileName(UPLOAD_REMOTE)
{
}

uint32_t TransferScreen::transferDevice()
{
    // Held until the function returns, so it spans the whole walk; the id is returned by value and
    // no reference into the list leaves.
    const LinkAccess access(&config.model);
    for (unsigned i = 0; i < deviceSettings.devices.count; i++) {
        const Device& d = deviceSettings.devices.data[i];
        if (d.id && d.state == DEVICE_ACTIVE && (d.features & 0x04))
            return d.id;
    }
    return 0;
}

bool TransferScreen::timerCallback()
{
    if (opened)
        return false;
    const uint32_t id = transferDevice();
    if (!id)
        return false;
    // Set before any form opens, so a timer call that comes meanwhile returns early instead of
    // starting a second transfer.
    opened = true;
    char text[40];
    std::snprintf(text, sizeof text, "device %08X", unsigned(id));
    line = text;
    if (upload_)
        upload(id);
    else
        openBrowser(id);
    return true;
}

void TransferScreen::openBrowser(uint32_t id)
{
    FormManager::instance()->addForm(new FormFileTransferDialog(&config.model, &deviceSettings, id), true);
}

void TransferScreen::upload(uint32_t id)
{
    target = "";
    const int r = ftp.sendFile(UPLOAD_LOCAL, UPLOAD_REMOTE, id);
    if (r == 0) {
        FormManager::instance()->addForm(new FormFileProgress(&ftp, &fileName, &target), true);
    }
    unsigned char op = 0;
    // Success needs a started transfer, a finished operation and that operation being a write; the
    // line then reads like "device 0000002A upload done 0". It must be evaluated before
    // resetOperation().
    const bool done = r == 0 && ftp.operationFinished(&op) && op == DeviceFTP::FTP_WRITE;
    char text[40];
    std::snprintf(text, sizeof text, " upload %s %d", done ? "done" : "failed", r);
    line.append(text);
    ftp.resetOperation();
}

void TransferScreen::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    setColor(adapter, COLOR_TEXT);
    adapter->string(o.x + LINE_X, o.y + LINE_Y, line.text, FONT_STD);
    markTestScreenShown();
}
