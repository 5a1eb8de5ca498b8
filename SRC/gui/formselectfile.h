#pragma once

// The general file chooser: the files of a folder that carry one of a set of extensions, in pages
// of 20 between a Back and a Next row, folders to walk into and back out of, an optional delete
// key and a "None" entry. It works on the caller's path String in place: while the user browses
// it holds the current folder, after a choice the chosen file's path ("" for "None").
//
// The chooser's root is the user-data folder: "" and "/" list it, ".." never climbs above it, a
// caller path that is absolute or holds ".." starts there, and folders are opened only through
// the file API's confined listing (no link on the way, none at the folder itself).

#include "gui/form.h"
#include "runtime/vector.h"

#include <cstdint>
#include <dirent.h>

class Label;
class String;

// One listed entry. Not byte-packed: its 32-bit key stays aligned.
struct FileEntry {
    static constexpr int NAME_BYTES = 14;
    static constexpr int32_t FOLDER = -1;  // sortKey of a folder and of ".."
    static constexpr int32_t NONE = 0;     // sortKey of the "None" entry (and of an empty file)

    char entryName[NAME_BYTES + 1];
    int32_t sortKey;  // FOLDER, NONE, else the size or (date mode) the FAT date

    FileEntry();
    FileEntry(const char* name, int32_t key);

    bool isFolder() const { return sortKey == FOLDER; }
    // The list's order: nothing moves in front of an entry keyed NONE; folders before files;
    // names ignoring ASCII case.
    bool operator<(const FileEntry& o) const;
    // Same folder-ness and the same name ignoring ASCII case.
    bool operator==(const FileEntry& o) const;
};

class FormSelectFile : public Form {
public:
    static constexpr int PAGE = 20;
    static constexpr uint16_t MAX_ENTRIES = 500;
    static constexpr int EXTENSION_BYTES = 32;
    static constexpr int16_t TIMER_PERIOD = 100;

    enum : uint8_t {
        OPTION_DELETE = 0x01,
        OPTION_HIDE_EXTENSION = 0x02,
        OPTION_DATE = 0x04,
        OPTION_FOLDERS = 0x08,
    };

    int16_t first;  // index of the first entry shown, a multiple of PAGE
    Vector<FileEntry> fileList{MAX_ENTRIES};
    Vector<FileEntry> folderStack;  // one entry per path component, the current folder last
    FileEntry rememberedEntry;      // brought into view by the next listing; FOLDER and "" = none
    Label* nameLabels[PAGE];
    Label* infoLabels[PAGE];
    int64_t result;                    // 1 when a file or "None" was chosen
    char extensions[EXTENSION_BYTES];  // upper case, each item ended by a NUL
    uint8_t extensionCount;
    String* path;  // the caller's, rewritten while browsing
    uint8_t options;

    FormSelectFile(String* path, const char* extensions, bool allowDelete, bool hideExtension, bool showDate,
                   bool allowFolders);
    ~FormSelectFile() override;

    void loadFiles();
    // One step of the folder stack ("..", "...", "/", "." or a chosen name); *path follows. 0, or
    // 1 when the caller's String could not take the path (it then holds the previous one).
    int buildPath(const char* step);
    void buildMenu();
    void checkButtons();

    bool buttonClicked(ButtonCode code, int repeat) override;
    bool timerCallback() override;
    int16_t getTimeout() override;
    long returnValue() override;
    // Drawn by its rows alone.
    void describeShown(ShownState& state) override { describeWidgets(state); }

private:
    void parseExtensions(const char* text);
    void splitCallerPath();
    bool extensionAccepted(const char* name) const;
    const char* listPath() const;  // the folder to list: "" for the root
    int openFolder(DIR** dir);
    void readFolder(DIR** dir, const char* folder);
    int fileRowEntry(int row) const;  // entry index of a row that may be deleted, else -1
    void addEntryRow(int i);
    void showPage(int16_t newFirst, bool fromTop);
    void reload();
    void deleteEntry(int row);
    void enterRow(int row);
};
