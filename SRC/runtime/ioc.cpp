#include "runtime/ioc.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void logToStderr(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
}

std::atomic<FileLogSink> logSink{logToStderr};
std::atomic<EntryRemover> entryRemover{unlinkat};

void logLine(const char* prefix, const char* path = nullptr)
{
    char line[300];
    std::snprintf(line, sizeof line, "%s%s", prefix, path ? path : "");
    logSink.load()(line);
}

uint32_t clampSize(off_t size)
{
    if (size < 0)
        return 0;
    return uint64_t(size) > UINT32_MAX ? UINT32_MAX : uint32_t(size);
}

uint16_t fatDateOf(time_t t)
{
    struct tm utc;
    if (!gmtime_r(&t, &utc))
        return 0;
    int year = utc.tm_year + 1900;
    year = year < 0 ? 0 : (year > 0xFFFF ? 0xFFFF : year);
    return createFATDate(uint16_t(year), uint8_t(utc.tm_mon + 1), uint8_t(utc.tm_mday));
}

void fillInfo(const struct stat& st, FileFolder* folder)
{
    folder->size = clampSize(st.st_size);
    folder->date = fatDateOf(st.st_mtime);
    folder->attributes = S_ISDIR(st.st_mode) ? FILE_ATTR_FOLDER : 0;
}

bool isBlank(int c)
{
    return c == 9 || c == 11 || c == 12 || c == 32;
}

// Collects one line's bytes with the firmware's trim rules.
struct LineBuilder {
    String* line;
    bool trim;
    bool started = false;

    void add(uint8_t c)
    {
        if (trim && !started && isBlank(c))
            return;
        started = true;
        line->append(char(c));  // bytes past the String's room are dropped
    }

    void finish()
    {
        if (!trim)
            return;
        while (line->length > 0 && isBlank(uint8_t(line->text[line->length - 1]))) {
            uint8_t before = line->length;
            line->deleteChar(before - 1);
            if (line->length == before)
                break;  // a borrowed text is never written
        }
    }
};

// A path built on the C heap, so no folder depth or name length overflows it.
class PathBuffer {
public:
    ~PathBuffer() { std::free(text); }
    bool set(const char* s)
    {
        length = 0;
        return append(s, std::strlen(s));
    }
    bool append(const char* s, size_t n)
    {
        if (length + n + 1 > room) {
            size_t grown = (length + n + 1) * 2;
            char* p = static_cast<char*>(std::realloc(text, grown));
            if (!p)
                return false;
            text = p;
            room = grown;
        }
        std::memcpy(text + length, s, n);
        length += n;
        text[length] = 0;
        return true;
    }
    const char* c_str() const { return text; }
    char* data() { return text; }

private:
    char* text = nullptr;
    size_t length = 0;
    size_t room = 0;
};

bool isDotComponent(const char* p, size_t n)
{
    return (n == 1 && p[0] == '.') || (n == 2 && p[0] == '.' && p[1] == '.');
}

// Whether a path about to be created, replaced or deleted stays inside the
// user-data folder (the current folder): relative, without a "." or ".."
// component (a leading "./" names the folder itself) and without a symbolic
// link among the folders that lead to it. The last component may be a link:
// it is then removed or replaced itself, never followed. Names such as
// "a..b" are fine: only whole components count.
bool staysInside(const char* path)
{
    if (!path || path[0] == '/')
        return false;
    if (path[0] == '.' && path[1] == '/')
        path += 2;
    PathBuffer work;
    if (!*path || !work.set(path))
        return false;
    char* const text = work.data();
    for (char* p = text;;) {
        char* const end = std::strchr(p, '/');
        const size_t n = end ? size_t(end - p) : std::strlen(p);
        if (isDotComponent(p, n))
            return false;
        if (!end)
            return true;
        if (n > 0) {
            *end = 0;
            struct stat st;
            const bool link = lstat(text, &st) == 0 && S_ISLNK(st.st_mode);
            *end = '/';
            if (link)
                return false;
        }
        p = end + 1;
    }
}

// Wraps an open descriptor in a stream; 0, or 5 with the descriptor closed.
int openStream(int fd, const char* mode, const char* path, FILE** handle)
{
    if (fd < 0)
        return 5;
    FILE* f = fdopen(fd, mode);
    if (!f) {
        close(fd);
        return 5;
    }
    *handle = f;
    logLine(mode[0] == 'r' ? "Opened file (read): " : "Opened file (write): ", path);
    return 0;
}

// Empties the folder open as `dirFd` (which this takes over). Works relative
// to directory descriptors opened without following links, so a symbolic
// link is only ever removed itself and no path length limit applies.
bool emptyFolder(int dirFd)
{
    DIR* d = fdopendir(dirFd);
    if (!d) {
        close(dirFd);
        return false;
    }
    bool ok = true;
    while (ok) {
        errno = 0;
        struct dirent* e = readdir(d);
        if (!e) {
            ok = errno == 0;
            break;
        }
        const char* name = e->d_name;
        if (!std::strcmp(name, ".") || !std::strcmp(name, ".."))
            continue;
        struct stat st;
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
        } else if (S_ISDIR(st.st_mode)) {
            int sub = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ok = sub >= 0 && emptyFolder(sub) && entryRemover.load()(dirFd, name, AT_REMOVEDIR) == 0;
        } else {
            ok = entryRemover.load()(dirFd, name, 0) == 0;
        }
    }
    closedir(d);
    return ok;
}

}  // namespace

// Opens without waiting (a FIFO or a device could block the thread for ever)
// and keeps only a regular file: a folder, FIFO or device is no file here, as
// on the card.
int openRegular(const char* path, int flags)
{
    const int fd = open(path, flags | O_NONBLOCK, 0666);
    if (fd < 0)
        return -1;
    struct stat st;
    // Blocking again once it is known to be a file: reads and writes wait as usual.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void setFileLogSink(FileLogSink sink)
{
    logSink.store(sink ? sink : logToStderr);
}

void setEntryRemover(EntryRemover remover)
{
    entryRemover.store(remover ? remover : unlinkat);
}

// --- files ---------------------------------------------------------------------

int openFileRead(const char* path, FILE** handle)
{
    if (!path || !handle)
        return 1;
    // A relative name is a user-data file: read only inside the folder and never through a link.
    // An absolute one is a file the user chose in the host's file dialog, read as chosen.
    const bool userData = path[0] != '/';
    if (userData && !staysInside(path))
        return 5;
    // Non-blocking, so that a FIFO is looked at instead of waited on.
    const int noLink = userData ? O_NOFOLLOW : 0;
    return openStream(openRegular(path, O_RDONLY | O_CLOEXEC | noLink), "rb", path, handle);
}

int openFileWrite(const char* path, FILE** handle)
{
    if (!path || !handle)
        return 1;
    if (!staysInside(path))
        return 5;
    // Never through a link at the name.
    return openStream(openRegular(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC), "wb", path,
                      handle);
}

int openFileWriteNew(const char* path, FILE** handle)
{
    if (!path || !handle)
        return 1;
    if (!staysInside(path))
        return 5;
    // Only a file made here takes the bytes: whatever holds the name (a planted link, an old
    // file with other links) is removed, and the file made again.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(path, flags, 0666);
    if (fd < 0 && errno == EEXIST) {
        unlink(path);
        fd = open(path, flags, 0666);
    }
    return openStream(fd, "wb", path, handle);
}

int openFileCreate(const char* path, FILE** handle)
{
    if (!path || !handle)
        return 1;
    if (!staysInside(path))
        return 5;
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST)
        return 4;
    return openStream(fd, "wb", path, handle);
}

int closeFile(FILE** handle)
{
    if (!handle || !*handle)
        return 0;
    // The last buffered bytes are written here: a failure means lost data.
    int r = std::fclose(*handle);
    *handle = nullptr;
    logLine("File closed");
    return r == 0 ? 0 : 2;
}

int readFile(void* buf, int n, FILE** handle, int* count)
{
    if (count)
        *count = 0;
    if (!buf || !handle || !*handle || !count || n < 0)
        return 1;
    size_t got = std::fread(buf, 1, size_t(n), *handle);
    *count = int(got);
    if (got == size_t(n) || std::feof(*handle))
        return 0;
    return 6;
}

int writeFile(const void* data, int n, FILE** handle)
{
    if (!data || !handle || !*handle || n < 0)
        return 1;
    return std::fwrite(data, 1, size_t(n), *handle) == size_t(n) ? 0 : 2;
}

int flushFile(FILE** handle)
{
    if (!handle || !*handle)
        return 1;
    return std::fflush(*handle) == 0 ? 0 : 2;
}

int cutFile(uint32_t size, FILE** handle)
{
    if (!handle || !*handle)
        return 1;
    // Held bytes would otherwise go out on closing, past the cut.
    __fpurge(*handle);
    clearerr(*handle);
    if (ftruncate(fileno(*handle), off_t(size)) != 0)
        return 2;
    return fseeko(*handle, off_t(size), SEEK_SET) == 0 ? 0 : 2;
}

int fSeek(uint32_t offset, FILE** handle)
{
    if (!handle || !*handle)
        return 1;
    return fseeko(*handle, off_t(offset), SEEK_SET) == 0 ? 0 : 6;
}

uint32_t fTell(FILE** handle)
{
    if (!handle || !*handle)
        return 0;
    return clampSize(ftello(*handle));
}

uint32_t fSize(FILE** handle)
{
    if (!handle || !*handle)
        return 0;
    off_t pos = ftello(*handle);
    if (pos < 0 || fseeko(*handle, 0, SEEK_END) != 0)
        return 0;
    off_t end = ftello(*handle);
    fseeko(*handle, pos, SEEK_SET);
    return clampSize(end);
}

int isEOF(FILE** handle)
{
    if (!handle || !*handle)
        return 1;
    off_t pos = ftello(*handle);
    if (pos < 0)
        return 1;
    return uint64_t(pos) >= fSize(handle) ? 1 : 0;
}

int moveFile(const char* from, const char* to)
{
    if (!from || !to)
        return 1;
    if (!staysInside(from) || !staysInside(to))
        return 5;
    return std::rename(from, to) == 0 ? 0 : 2;
}

int unlinkFile(const char* path)
{
    if (!path)
        return 1;
    if (!staysInside(path))
        return 5;
    return unlink(path) == 0 ? 0 : 2;
}

bool isUserDataPath(const char* path)
{
    struct stat st;
    return staysInside(path) && !(lstat(path, &st) == 0 && S_ISLNK(st.st_mode));
}

int fileInfo(const char* path, FileFolder* folder)
{
    struct stat st;
    if (!path || !folder || stat(path, &st) != 0)
        return 0;
    fillInfo(st, folder);
    return 1;
}

bool isSameFile(const char* a, const char* b)
{
    struct stat sa;
    struct stat sb;
    if (!a || !b || stat(a, &sa) != 0 || stat(b, &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int fileChmod(const char* path, uint8_t mode)
{
    return 0;
}

const char* getExt(const char* name)
{
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    return dot ? dot + 1 : "";
}

bool isSoundFile(const char* name)
{
    if (!name || !std::strchr(name, '.'))
        return false;
    const char* ext = getExt(name);
    return !std::strcmp(ext, "WAV") || !std::strcmp(ext, "MP3");
}

void getDate(uint16_t fat, uint16_t* year, uint8_t* month, uint8_t* day)
{
    if (year)
        *year = uint16_t(1980 + (fat >> 9));
    if (month)
        *month = uint8_t((fat >> 5) & 0x0F);
    if (day)
        *day = uint8_t(fat & 0x1F);
}

uint16_t createFATDate(uint16_t year, uint8_t month, uint8_t day)
{
    // The field holds 1980..2107; outside it the year would wrap into another.
    if (year < 1980)
        year = 1980;
    if (year > 2107)
        year = 2107;
    return uint16_t(((year - 1980) << 9) | ((month & 0x0F) << 5) | (day & 0x1F));
}

// --- lines ---------------------------------------------------------------------

int readLine(String* line, FILE** handle, bool* atEnd, bool trim, int maxBytes)
{
    if (!line || !handle || !*handle)
        return 1;
    line->clear();
    if (atEnd)
        *atEnd = false;
    LineBuilder b{line, trim};
    for (int n = 0; maxBytes < 0 || n < maxBytes; n++) {
        int c = std::fgetc(*handle);
        if (c == EOF) {
            if (atEnd)
                *atEnd = true;
            break;
        }
        if (c == '\n' || c == '\r')
            break;
        b.add(uint8_t(c));
    }
    b.finish();
    return 0;
}

int readLineBuffered(String* line, FILE** handle, Buffer128* buf, bool trim, int maxBytes)
{
    if (!line || !handle || !*handle || !buf)
        return 1;
    if (buf->position < 0 || buf->length < 0 || buf->length > int16_t(sizeof buf->data)
        || buf->position > buf->length) {
        buf->position = buf->length = 0;  // not a state this reader leaves: start over
    }
    if (buf->eof && buf->position >= buf->length)
        return 5;
    line->clear();
    LineBuilder b{line, trim};
    bool taken = false;
    for (int n = 0; maxBytes < 0 || n < maxBytes; n++) {
        if (buf->position >= buf->length) {
            if (buf->eof)
                break;
            size_t got = std::fread(buf->data, 1, sizeof buf->data, *handle);
            buf->length = int16_t(got);
            buf->position = 0;
            if (got < sizeof buf->data)
                buf->eof = 1;
            if (got == 0) {
                // Nothing came and nothing was taken: there is no further line,
                // also when the file ends exactly at a 128-byte boundary.
                if (!taken)
                    return 5;
                break;
            }
            n--;  // a refill takes no byte
            continue;
        }
        uint8_t c = buf->data[buf->position++];
        taken = true;
        if (c == '\n' || c == '\r')
            break;
        b.add(c);
    }
    b.finish();
    return 0;
}

// --- folders -------------------------------------------------------------------

int createDir(const char* path)
{
    if (!path)
        return 0;
    if (!staysInside(path))
        return 5;
    mkdir(path, 0777);
    return 0;
}

int createDirRecursive(const char* path, bool isFileName)
{
    if (!path)
        return 0;
    if (path[0] == '.' && path[1] == '/')
        path += 2;
    if (!*path)
        return 0;

    char work[256];
    size_t len = std::strlen(path);
    if (len > sizeof work - 1)
        len = sizeof work - 1;
    std::memcpy(work, path, len);
    work[len] = 0;
    if (len > 0 && work[len - 1] == '/')
        work[--len] = 0;
    // Checked as cut: the cut may end in a new last component.
    if (!staysInside(work))
        return 5;

    for (size_t i = 1; i < len; ++i) {
        if (work[i] == '/') {
            work[i] = 0;
            mkdir(work, 0777);
            work[i] = '/';
        }
    }
    if (!isFileName && len > 0)
        mkdir(work, 0777);
    return 0;
}

int openDir(const char* path, DIR** dir)
{
    if (!dir)
        return 1;
    DIR* d = opendir(path && *path ? path : ".");
    if (!d)
        return 5;
    *dir = d;
    return 0;
}

int openDirInside(const char* path, DIR** dir)
{
    if (!dir)
        return 1;
    const bool current = !path || !*path || std::strcmp(path, ".") == 0 || std::strcmp(path, "./") == 0;
    if (!current) {
        struct stat st;
        // staysInside checks the folders on the way; the folder itself must not be a link either.
        if (!staysInside(path) || lstat(path, &st) != 0 || !S_ISDIR(st.st_mode))
            return 5;
    }
    return openDir(current ? "" : path, dir);
}

int readDir(const char* path, DIR** dir, FileFolder* folder, int)
{
    if (!dir || !*dir || !folder)
        return 1;
    for (;;) {
        struct dirent* e = readdir(*dir);
        if (!e) {
            folder->name.clear();  // callers that loop until an empty name stop here
            return 5;
        }
        // A name longer than a String holds cannot be used by the firmware: skip it.
        if (folder->name.assign(e->d_name) != 0)
            continue;
        PathBuffer full;
        const bool built = path && *path
            ? full.set(path) && full.append("/", 1) && full.append(e->d_name, std::strlen(e->d_name))
            : full.set(e->d_name);
        if (!built)
            return 5;
        // A link that leads nowhere is listed as itself; an entry gone meanwhile is skipped.
        struct stat own, st;
        if (lstat(full.c_str(), &own) != 0)
            continue;
        fillInfo(stat(full.c_str(), &st) == 0 ? st : own, folder);
        if (!S_ISREG(own.st_mode) && !S_ISDIR(own.st_mode))
            folder->attributes |= FILE_ATTR_SYSTEM;
        return 0;
    }
}

int closeDir(DIR** dir)
{
    if (dir && *dir) {
        closedir(*dir);
        *dir = nullptr;
    }
    return 0;
}

int unlinkDir(const char* path)
{
    if (!path)
        return 1;
    if (!staysInside(path))
        return 5;
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 5;
    if (!emptyFolder(fd))
        return 2;
    return rmdir(path) == 0 ? 0 : 2;
}
