#pragma once
// When the joystick reader should look for a device while none is open, so that it loads SDL
// and enumerates only then: a joystick among the input devices at the first look, a change of
// the device nodes under <dev>/input (made, removed, given new permissions; seen through
// inotify, so an idle tick costs one empty read), or a device attached inside the process (SDL's
// virtual devices make no node; announced after the watch is made). After a change the reader looks on each
// tick for a few seconds, as udev finishes a device (permissions, its own events) after the node appears.

#include <atomic>
#include <chrono>
#include <string>

class JoystickWatch {
public:
    // The folders are the system's; tests hand in their own trees.
    explicit JoystickWatch(std::string devFolder = "/dev", std::string sysInputFolder = "/sys/class/input");
    ~JoystickWatch();
    JoystickWatch(const JoystickWatch&) = delete;
    JoystickWatch& operator=(const JoystickWatch&) = delete;

    // Whether to look now; called once per tick while no device is open.
    bool shouldLook();
    // One look on the next call (the open device went away; another may be there).
    void lookAgain() { again = true; }

    // Another part of the process attached a device the node watch cannot see; any thread.
    static void announce();

    static constexpr std::chrono::milliseconds SETTLE{3000};

private:
    // Reads the waiting inotify events; true when one concerns the input devices.
    bool nodesChanged();
    void watchInputFolder();

    std::string devFolder;
    std::string sysInputFolder;
    int notify = -1;
    int inputWatch = -1;  // -1 while <dev>/input is missing (then <dev> is watched for it)
    bool first = true;
    bool again = false;
    unsigned seenAnnouncements;
    std::chrono::steady_clock::time_point lookUntil{};
    // Without inotify: the input class folder read this often.
    std::chrono::steady_clock::time_point nextPoll{};
    static constexpr std::chrono::milliseconds POLL{3000};

    static std::atomic<unsigned> announcements;
};

// Whether the input class folder (sysfs's /sys/class/input) lists a joystick: a joystick node
// ("js0") or an event device with joystick or gamepad buttons.
bool joystickListed(const std::string& sysInputFolder);
