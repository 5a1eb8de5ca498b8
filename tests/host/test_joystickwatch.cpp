// When the joystick reader looks for a device (and so loads SDL): over a temporary device folder
// and input class folder, with nodes made and removed as the kernel and udev do.

#include "joystickwatch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace test_joystickwatch {

namespace {

// The key capability maps sysfs prints (highest word first).
constexpr const char* KEYBOARD = "0 0 fffffffffffffffe";
constexpr const char* MOUSE = "1f0000 0 0 0 0";
constexpr const char* JOYSTICK = "ffff00000000 0 0 0 0";     // trigger, thumb, ... (0x120-0x12f)
constexpr const char* GAMEPAD = "7cdb000000000000 0 0 0 0";  // south, east, ... (0x130-0x13e)

class Folders {
public:
    Folders() { EXPECT_TRUE(QDir(root.path()).mkpath("sys")); }

    std::string dev() const { return (root.path() + "/dev").toStdString(); }
    std::string sys() const { return (root.path() + "/sys").toStdString(); }

    void makeInputFolder() { ASSERT_TRUE(QDir(root.path()).mkpath("dev/input")); }

    // A device as the kernel lists it; its node under dev/input when the folder exists.
    void addDevice(const QString& name, const char* keys)
    {
        const QString device = root.path() + "/sys/" + name + "/device/capabilities";
        ASSERT_TRUE(QDir().mkpath(device));
        QFile map(device + "/key");
        ASSERT_TRUE(map.open(QIODevice::WriteOnly));
        map.write(QByteArray(keys) + '\n');
        map.close();
        QFile node(root.path() + "/dev/input/" + name);
        if (QDir(root.path() + "/dev/input").exists()) {
            ASSERT_TRUE(node.open(QIODevice::WriteOnly));
        }
    }

private:
    QTemporaryDir root;
};

TEST(JoystickWatch, ListsJoysticksByTheirButtonsOrTheirNode)
{
    struct Case {
        const char* name;
        const char* keys;
        bool listed;
    };
    const Case cases[] = {
        {"event0", KEYBOARD, false},   {"event1", MOUSE, false}, {"event2", JOYSTICK, true},
        {"event3", GAMEPAD, true},     {"event4", "", false},    {"event5", "ffffffffffffffff", false},
        {"event6", "zz 1 0 0", false}, {"js0", "", true},
    };
    for (const Case& c : cases) {
        Folders folders;
        folders.addDevice(c.name, c.keys);
        EXPECT_EQ(joystickListed(folders.sys()), c.listed) << c.name << " " << c.keys;
    }
    EXPECT_FALSE(joystickListed("/nonexistent/input"));
}

TEST(JoystickWatch, LooksWhenAJoystickArrivesButNotForOtherDevices)
{
    Folders folders;
    folders.makeInputFolder();
    folders.addDevice("event0", KEYBOARD);
    JoystickWatch watch(folders.dev(), folders.sys());
    EXPECT_FALSE(watch.shouldLook());  // no joystick at the start: SDL stays unloaded
    folders.addDevice("event1", MOUSE);
    EXPECT_FALSE(watch.shouldLook());
    EXPECT_FALSE(watch.shouldLook());
    folders.addDevice("event2", GAMEPAD);
    EXPECT_TRUE(watch.shouldLook());
}

TEST(JoystickWatch, LooksAtOnceForAJoystickPresentAtTheStart)
{
    Folders folders;
    folders.makeInputFolder();
    folders.addDevice("event2", JOYSTICK);
    JoystickWatch watch(folders.dev(), folders.sys());
    EXPECT_TRUE(watch.shouldLook());
}

TEST(JoystickWatch, FindsTheInputFolderMadeAfterItsStart)
{
    Folders folders;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folders.dev())));
    JoystickWatch bare(folders.dev(), folders.sys());
    EXPECT_FALSE(bare.shouldLook());
    folders.makeInputFolder();
    folders.addDevice("event0", GAMEPAD);
    EXPECT_TRUE(bare.shouldLook());
}

// The kernel removes the input folder with the last device in it and makes it again with the next.
TEST(JoystickWatch, FindsTheInputFolderMadeAgainAfterItWent)
{
    Folders folders;
    folders.makeInputFolder();
    JoystickWatch watch(folders.dev(), folders.sys());
    EXPECT_FALSE(watch.shouldLook());
    ASSERT_TRUE(QDir(QString::fromStdString(folders.dev() + "/input")).removeRecursively());
    EXPECT_FALSE(watch.shouldLook());
    folders.makeInputFolder();
    EXPECT_FALSE(watch.shouldLook());
    folders.addDevice("event0", GAMEPAD);
    EXPECT_TRUE(watch.shouldLook());
}

TEST(JoystickWatch, LooksOnceForAnAnnouncedDeviceOrWhenAskedAgain)
{
    Folders folders;
    folders.makeInputFolder();
    JoystickWatch watch(folders.dev(), folders.sys());
    EXPECT_FALSE(watch.shouldLook());
    JoystickWatch::announce();
    EXPECT_TRUE(watch.shouldLook());
    EXPECT_FALSE(watch.shouldLook());
    watch.lookAgain();
    EXPECT_TRUE(watch.shouldLook());
    EXPECT_FALSE(watch.shouldLook());
}

}  // namespace

}  // namespace test_joystickwatch
