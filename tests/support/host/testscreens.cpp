/*
 * One table maps screen names to factory functions, and both the lookup and the list of names are
 * built from it. A process-wide flag beside it records that a test screen has been shown; nothing
 * here clears it again.
 */
#include "testscreens.h"

#include "curvescreen.h"
#include "fieldsscreen.h"
#include "filesscreen.h"
#include "htmlviewscreen.h"
#include "textentryscreen.h"
#include "transferscreen.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {

// Set on the firmware thread, read on the window's.
std::atomic<bool> shown{false};

Form* newFieldsScreen()
{
    return new FieldsScreen();
}

Form* newTextEntryScreen()
{
    return new TextEntryScreen();
}

// Unlike the other factories, this one sets the shown flag itself, before the screen is
// constructed.
Form* newHtmlViewScreen()
{
    markTestScreenShown();
    return new HtmlViewScreen();
}

Form* newFilesScreen()
{
    return new FilesScreen();
}

Form* newCurveScreen()
{
    return new CurveScreen();
}

Form* newFileTransferScreen()
{
    return new TransferScreen(false);
}

Form* newFileUploadScreen()
{
    return new TransferScreen(true);
}

// A row here is enough to make a screen selectable and listed; the row order is the order of the
// names.
const struct {
    const char* name;
    MainScreenFactory factory;
} SCREENS[] = {
    // clang-format off
    {"textentry", newTextEntryScreen},
    {"htmlview", newHtmlViewScreen},
    {"fields", newFieldsScreen},
    {"curves", newCurveScreen},
    {"files", newFilesScreen},
    {"filetransfer", newFileTransferScreen},
    {"fileupload", newFileUploadScreen},
    // clang-format on
};

}  // namespace

// The match is exact and case-sensitive, and a null name finds nothing.
MainScreenFactory testScreenFactory(const char* name)
{
    for (const auto& s : SCREENS)
        if (name && std::strcmp(s.name, name) == 0)
            return s.factory;
    return nullptr;
}

std::string testScreenNames()
{
    std::string names;
    for (const auto& s : SCREENS)
        names += (names.empty() ? "" : " ") + std::string(s.name);
    return names;
}

bool testScreenShown()
{
    return shown.load(std::memory_order_acquire);
}

void markTestScreenShown()
{
    // Pairs with the acquire load in testScreenShown(): a thread that reads true also sees what
    // this thread wrote before the call.
    shown.store(true, std::memory_order_release);
}
