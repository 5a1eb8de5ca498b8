#pragma once
// The firmware's file API: FAT-style calls over the host's files and folders.
// Paths are relative to the current folder, which the host makes the
// user-data folder. Results are small codes:
//   0 done
//   1 a required argument is null
//   2 write, close, rename, delete or folder removal failed
//   4 the name exists (openFileCreate)
//   5 cannot open; end of a directory listing or of a line stream; path refused
//   6 short read that is not at the end of the file; seek refused
//
// Every call that creates, replaces or deletes refuses (5) a path that could
// reach outside the user-data folder: an absolute path, a "." or ".."
// component (a leading "./" names the folder itself) or a symbolic link among
// the folders on the way. A link as the last component is never followed.

#include <cstdint>
#include <cstdio>
#include <dirent.h>

#include "runtime/stringcpp.h"

// One directory entry.
struct FileFolder {
    String name;             // entry name without path
    uint32_t size = 0;       // bytes
    uint16_t date = 0;       // FAT-packed modification date (UTC), see createFATDate
    uint8_t attributes = 0;  // FILE_ATTR_FOLDER or 0
};

enum : uint8_t {
    FILE_ATTR_SYSTEM = 0x04,  // not a plain file or folder: a symbolic link, FIFO, device or socket
    FILE_ATTR_FOLDER = 0x10,
};

// Read-ahead for readLineBuffered, and the chunk of the JSON writer.
struct Buffer128 {
    uint8_t data[128];
    int16_t position = 0;  // next byte to take
    int16_t length = 0;    // bytes valid in data
    uint8_t eof = 0;       // 1 once a read gave fewer than 128 bytes
};

// Diagnostic lines ("Opened file (read): ...", "File closed"). They go to
// stderr unless a host installs its own sink; null restores stderr.
using FileLogSink = void (*)(const char* line);
void setFileLogSink(FileLogSink sink);

// Files. The handle is passed by reference and owned by the caller until
// closeFile, which clears it (a second close is a no-op).
// The descriptor of `path` opened with open(2) `flags` when it is a regular file, blocking as usual
// from then on; -1 otherwise, at once.
int openRegular(const char* path, int flags);
// Only regular files open; a folder, FIFO or device gives 5 at once, never a wait.
// A relative path is read only inside the user-data folder, never through a symbolic link (5);
// an absolute one (the host's file dialog) is read as chosen.
int openFileRead(const char* path, FILE** handle);   // 0, 5
int openFileWrite(const char* path, FILE** handle);  // 0, 5; creates or truncates
// Removes whatever has the name, then creates the file anew (never through a
// link, never into a file that exists): the way to open a temporary file.
int openFileWriteNew(const char* path, FILE** handle);  // 0, 5
// Creates the file only when nothing holds the name yet: 4 when it exists, so
// that an earlier file is never truncated or appended to.
int openFileCreate(const char* path, FILE** handle);  // 0, 4, 5
int closeFile(FILE** handle);                         // 0, 2 when the final flush or close failed
// Reads up to n bytes, their number into *count: 0 when all n came or the end
// of the file was reached, else 6.
int readFile(void* buf, int n, FILE** handle, int* count);
int writeFile(const void* data, int n, FILE** handle);  // 0, 2 on a short write
int flushFile(FILE** handle);                           // hands the buffered bytes on; 0, 2 when that failed
// Drops the bytes the stream still holds and cuts the file to its first `size` bytes, the
// position then; for a write that the disk took only in part. 0, 2 when refused.
int cutFile(uint32_t size, FILE** handle);
int fSeek(uint32_t offset, FILE** handle);       // absolute; 0, 6 when refused
uint32_t fTell(FILE** handle);                   // 0 when it cannot be told
uint32_t fSize(FILE** handle);                   // the position is kept
int isEOF(FILE** handle);                        // 1 when the position is at the end
int moveFile(const char* from, const char* to);  // replaces `to` in one step; 0, 2, 5
int unlinkFile(const char* path);                // 0, 2, 5
// 1 when `path` exists, with size, date and attributes filled (not name); 0 when not.
int fileInfo(const char* path, FileFolder* folder);
// Whether a path that a settings file names may be read: relative, without a "." or ".."
// component (a leading "./" names the folder itself) and without a symbolic link on the way or
// as its last component, so that it names nothing outside the user-data folder.
bool isUserDataPath(const char* path);
int fileChmod(const char* path, uint8_t mode);  // no file attributes here; 0
// Both paths name one existing file (links followed, so "./a" and "sub/../a" are the same).
bool isSameFile(const char* a, const char* b);

// The text after the last '.', or an empty text without one.
const char* getExt(const char* name);
// True for the extensions "WAV" and "MP3", upper case only.
bool isSoundFile(const char* name);

// FAT date: bits 15-9 year - 1980, bits 8-5 month, bits 4-0 day. Years are
// clamped to 1980..2107, the range the 7-bit field holds.
void getDate(uint16_t fat, uint16_t* year, uint8_t* month, uint8_t* day);
uint16_t createFATDate(uint16_t year, uint8_t month, uint8_t day);

// Lines end at '\n' or '\r' (not stored), so CR LF gives an extra empty line.
// With `trim`, blanks (tab, vertical tab, form feed, space) at both ends go.
// readLine: 0, 1 for a null line or handle; *atEnd (optional) set at the end of the file. With
// `maxBytes` at 0 or more it reads no more than that many bytes (a file without line ends may be
// huge; only the start of its line is wanted), and the rest of the line is left unread.
int readLine(String* line, FILE** handle, bool* atEnd, bool trim, int maxBytes = -1);
// Through the caller's read-ahead buffer (start it empty; clear position and
// length after a seek): 0 with a line, 5 when no line is left, 1 for a null argument.
// `maxBytes` bounds the bytes taken as readLine's does.
int readLineBuffered(String* line, FILE** handle, Buffer128* buf, bool trim, int maxBytes = -1);

// Folders.
int createDir(const char* path);                            // one folder; 0, 5 when refused
int createDirRecursive(const char* path, bool isFileName);  // every folder along path; 0, 5 when refused
int openDir(const char* path, DIR** dir);                   // "" = the current folder; 0, 5
// openDir for a path that comes from the user: refuses (5) what could list outside the
// user-data folder: an absolute path, a "." or ".." component (a leading "./" names the folder
// itself) and a symbolic link anywhere on the way, the last component included.
// "", "." and "./" open the current folder.
int openDirInside(const char* path, DIR** dir);
// Next entry of the open folder, examined as path + "/" + name (a link that
// leads nowhere as the link itself): 0, or 5 at the end of the listing (name
// emptied). An entry that cannot be examined at all is skipped. Links, FIFOs,
// devices and sockets carry FILE_ATTR_SYSTEM (a link to a folder also FILE_ATTR_FOLDER).
int readDir(const char* path, DIR** dir, FileFolder* folder, int unused = 0);
int closeDir(DIR** dir);  // closes when open and clears the handle; 0
// Deletes a folder with everything in it. Symbolic links inside are removed
// as links; their targets are never touched. 0, 5 when the folder cannot be
// opened, 2 when something in it or the folder itself cannot be removed.
int unlinkDir(const char* path);
// The call that removes one entry of a folder unlinkDir empties (unlinkat's
// arguments and result). Tests put a refusing one in its place, as no folder
// permission binds root; null restores the system's.
using EntryRemover = int (*)(int dirFd, const char* name, int flags);
void setEntryRemover(EntryRemover remover);
