#pragma once

// The telemetry log chooser: the day folders under ./Log, then the logs of one folder, ten entries a
// page between a Back and a Next row, newest first. A log row shows its start time, the model name
// of its header and its size. F3 deletes the focused folder or log (behind the model lock's
// passphrase and a question); Ok on a log writes its path into the caller's String and answers 1.
//
// Only ./Log is listed: links, FIFOs and other special entries are never shown, a linked ./Log is
// not opened, and deleting a folder removes links inside it as links.

#include "gui/form.h"
#include "runtime/ioc.h"
#include "runtime/stringcpp.h"
#include "runtime/vector.h"

#include <cstdint>

class Row;

class FormDataSelectLog : public Form {
public:
    static constexpr int PAGE = 10;
    static constexpr int16_t TIMER_PERIOD = 100;
    static constexpr int DELETE_FAILED_SECONDS = 3;

    // The entry next to which a page begins; an empty name is no cursor.
    struct PageKey {
        String name;
        uint8_t attributes = 0;
    };

    Vector<FileFolder> entries{PAGE, true};
    PageKey cursor;
    bool forward = true;
    int pageOffset = 0;
    bool folderLevel = true;
    String folderPath;  // "./Log/<day>" at the log level, empty at the folder level
    int savedOffset = 0;
    PageKey savedCursor;
    bool savedForward = true;
    int savedRow = 0;
    String* target;
    int result = 0;
    int matching = 0;     // entries of the listed folder that the chooser shows
    String questionName;  // the line of the delete question, which may outlive the asking call

    explicit FormDataSelectLog(String* target);
    ~FormDataSelectLog() override;

    void buildMenu();

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override;
    long returnValue() override;

private:
    const char* listedFolder() const;
    bool shown(const FileFolder& entry) const;
    bool candidate(const FileFolder& entry) const;
    void keep(const FileFolder& entry);
    void readEntries();
    Row* entryRow(const FileFolder& entry);
    void appendLogText(String& text, const FileFolder& entry);
    bool isEntryRow(int row) const;
    void checkButtons();
    void previousPage(const PageKey* deleted);
    void nextPage();
    void openFolder(int row);
    void leaveFolder();
    void deleteEntry(int row);
    bool unlockForDelete();
    int removeEntry(const FileFolder& entry);
    void enterRow(int row);
};
