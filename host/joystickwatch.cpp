#include "joystickwatch.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

std::atomic<unsigned> JoystickWatch::announcements{0};

namespace {

// The kernel's button codes of joysticks (BTN_JOYSTICK 0x120 ...) and gamepads (... 0x13f).
constexpr unsigned FIRST_STICK_BUTTON = 0x120;
constexpr unsigned LAST_STICK_BUTTON = 0x13F;
constexpr unsigned WORD_BITS = 64;  // sysfs prints the bit map in words of a long, highest first

// Whether a sysfs capability map ("1f0000 0 0 0 0 ...") sets a bit of [first, last].
bool anyBit(const std::string& map, unsigned first, unsigned last)
{
    std::istringstream words(map);
    std::vector<unsigned long long> values;
    std::string word;
    while (words >> word)
        values.push_back(std::strtoull(word.c_str(), nullptr, 16));
    for (unsigned bit = first; bit <= last; bit++) {
        const size_t index = bit / WORD_BITS;  // counted from the last word
        if (index < values.size() && (values[values.size() - 1 - index] >> (bit % WORD_BITS) & 1))
            return true;
    }
    return false;
}

std::string firstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

bool joystickListed(const std::string& sysInputFolder)
{
    DIR* folder = opendir(sysInputFolder.c_str());
    if (!folder)
        return false;
    bool found = false;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.compare(0, 2, "js") == 0) {
            found = true;
        } else if (name.compare(0, 5, "event") == 0) {
            const std::string keys = firstLine(sysInputFolder + '/' + name + "/device/capabilities/key");
            found = anyBit(keys, FIRST_STICK_BUTTON, LAST_STICK_BUTTON);
        }
        if (found)
            break;
    }
    closedir(folder);
    return found;
}

JoystickWatch::JoystickWatch(std::string devFolder, std::string sysInputFolder)
    : devFolder(std::move(devFolder)), sysInputFolder(std::move(sysInputFolder)),
      seenAnnouncements(announcements.load(std::memory_order_acquire))
{
    notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify < 0)
        return;
    // The folder itself, for an input folder made later (a first device on a bare system).
    inotify_add_watch(notify, this->devFolder.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    watchInputFolder();
}

JoystickWatch::~JoystickWatch()
{
    if (notify >= 0)
        close(notify);
}

void JoystickWatch::watchInputFolder()
{
    const std::string input = devFolder + "/input";
    inputWatch = inotify_add_watch(notify, input.c_str(),
                                   IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_ONLYDIR);
}

void JoystickWatch::announce()
{
    announcements.fetch_add(1, std::memory_order_release);
}

bool JoystickWatch::nodesChanged()
{
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    ssize_t n;
    while ((n = read(notify, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->wd == inputWatch || (event->mask & IN_Q_OVERFLOW)) {
                changed = true;
                // The folder went with its last device: watch <dev> for the next one again.
                if (event->wd == inputWatch && (event->mask & IN_IGNORED))
                    inputWatch = -1;
            } else if (inputWatch < 0 && event->len > 0 && std::strcmp(event->name, "input") == 0) {
                watchInputFolder();
                changed = true;
            }
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return changed;
}

bool JoystickWatch::shouldLook()
{
    const auto now = std::chrono::steady_clock::now();
    bool look = false;
    // Without inotify the input class folder is read every few seconds instead.
    bool changed = notify >= 0 && nodesChanged();
    if (notify < 0 && now >= nextPoll) {
        nextPoll = now + POLL;
        changed = true;
    }
    if ((first || changed) && joystickListed(sysInputFolder))
        lookUntil = now + SETTLE;
    first = false;
    const unsigned announced = announcements.load(std::memory_order_acquire);
    if (announced != seenAnnouncements) {
        seenAnnouncements = announced;
        look = true;
    }
    if (again) {
        again = false;
        look = true;
    }
    return look || now < lookUntil;
}
