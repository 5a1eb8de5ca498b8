// The headless driver end to end: a fresh folder boots, keys play, a frame comes out.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace test_driver {

TEST(HostDriver, BootsAFreshFolderPlaysKeysAndSavesTheFrame)
{
    HostDriver driver;
    driver.start();
    driver.wait(800);
    EXPECT_TRUE(QFile::exists(driver.userFolder() + "/Config.jsn"));
    // F5 on the start-up screen, F5 on the new-model screen (the default model file is missing).
    // The status message "Unable to open model file" stands 3 s.
    EXPECT_EQ(driver.runScript("key 5 60; wait 300; key 5 60; wait 3300"), QString());
    const QImage booted = driver.frame();
    ASSERT_EQ(booted.size(), QSize(480, 480));

    // Menu opens the main menu.
    const QString png = driver.configHome() + "/menu.png";
    EXPECT_EQ(driver.runScript("key Menu 60; wait 300; png " + png), QString());
    const QImage dialog(png);
    ASSERT_EQ(dialog.size(), QSize(480, 480));
    EXPECT_NE(dialog.convertToFormat(QImage::Format_RGB32), booted.convertToFormat(QImage::Format_RGB32));

    // Esc closes it again, written as a harness key script writes it; a letter that names no key
    // fails the statement.
    EXPECT_EQ(driver.runScript("keys \"X\"; wait 300"), QString());
    EXPECT_EQ(driver.frame().convertToFormat(QImage::Format_RGB32),
              booted.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(driver.runScript("keys \"U Q\""), QString("failed: keys \"U Q\""));

    // Si is absent on this transmitter: its switch stays disabled.
    EXPECT_EQ(driver.runScript("slider chan1Slider 2000; switch Si 1"), QString("failed: switch Si 1"));
    EXPECT_EQ(driver.runScript("wait x"), QString("failed: wait x"));
}

// A seed is copied as it stands: links stay links to the same target (whatever they point to,
// even a folder or nothing), a FIFO stays a FIFO (copying its bytes would block), files keep
// their bytes.
TEST(HostDriver, SeedsLinksAndFifosAsTheyStand)
{
    QTemporaryDir seed;
    ASSERT_TRUE(seed.isValid());
    const QString dir = seed.path();
    ASSERT_TRUE(QDir(dir).mkpath("Model"));
    QFile model(dir + "/Model/0001Test.jsn");
    ASSERT_TRUE(model.open(QIODevice::WriteOnly));
    model.write("{}");
    model.close();
    struct Link {
        const char* name;
        const char* target;
    };
    const Link links[]
        = {{"/Outside", "/etc/hostname"}, {"/Dangling", "nowhere/at/all"}, {"/Folder", "Model"}};
    for (const Link& link : links)
        ASSERT_EQ(symlink(link.target, QFile::encodeName(dir + link.name).constData()), 0) << link.name;
    ASSERT_EQ(mkfifo(QFile::encodeName(dir + "/Pipe").constData(), 0600), 0);

    HostDriver driver;
    ASSERT_TRUE(driver.seed(dir));
    const QString user = driver.userFolder();
    QFile copied(user + "/Model/0001Test.jsn");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("{}"));
    for (const Link& link : links) {
        char target[256] = {};
        const QByteArray path = QFile::encodeName(user + link.name);
        EXPECT_EQ(readlink(path.constData(), target, sizeof target - 1), ssize_t(strlen(link.target)))
            << link.name;
        EXPECT_STREQ(target, link.target);
    }
    struct stat st;
    ASSERT_EQ(lstat(QFile::encodeName(user + "/Pipe").constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace test_driver
