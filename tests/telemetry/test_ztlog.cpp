// The packet trace ./zt.log and the labelled hex dumps of the device link.

#include "debuglines.h"
#include "devicetest.h"
#include "runtime/ioc.h"
#include "telemetry/ztlog.h"
#include "tempuserdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace test_ztlog {

using namespace devicetest;

namespace {

// Whole trace files are compared against this text, so any change to what zt_log_init writes
// first, even a blank, must be made here too.
const std::string HEADER = "############## ZT_Log ##############\n";

void append(const Bytes& p)
{
    // The length narrows to one byte: a packet of 256 bytes would go in as length 0, so keep test
    // packets to 255 bytes at most.
    zt_log_append(p.data(), uint8_t(p.size()));
}

bool exists(const std::string& path)
{
    struct stat st;
    // lstat looks at the name itself, so a link whose target is gone still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace

TEST(PacketTrace, LinesCarryTheMnemonicAndEveryByteWithItsBlank)
{
    TempUserDir dir;
    zt_log_init();
    ASSERT_NE(zt_log_file, nullptr);
    struct Case {
        Bytes packet;
        const char* line;
    };
    const Case cases[] = {
        {{5, ':', 0}, "TEL 05 3A 00 \n"},
        {{0xFF, '@', 0}, "RES FF 40 00 \n"},
        {addressed(1, 'P', 0xA1B2C3D4, {0}), "DET 01 50 05 D4 C3 B2 A1 00 \n"},
        {{2, 'Q', 0}, "VD  02 51 00 \n"},
        {{2, 'h', 0}, "PRG 02 68 00 \n"},
        {{2, 'j', 0}, "??? 02 6A 00 \n"},
        {{2, 0, 0}, "??? 02 00 00 \n"},
        {{7}, "??? 07 \n"},
    };
    std::string expected = HEADER;
    for (const Case& c : cases) {
        append(c.packet);
        expected += c.line;
    }
    zt_log_append(nullptr, 3);  // nothing for no packet
    const uint8_t one = 1;
    zt_log_append(&one, 0);  // or no length
    zt_log_init();           // a second init keeps the file and writes no second header
    append({9, 'T', 0});
    expected += "WRI 09 54 00 \n";
    zt_log_finish();
    EXPECT_EQ(zt_log_file, nullptr);
    EXPECT_EQ(dir.readFile("zt.log"), expected);
    // Every letter with a mnemonic has its own four characters.
    for (const char* letters = ":@PQRSTUVWXabcdefgh"; *letters; letters++)
        EXPECT_EQ(std::string(zt_log_mnemonic(uint8_t(*letters))).size(), 4u) << *letters;
}

TEST(PacketTrace, ClosedItTracesNothingAndAnOpenTruncatesTheLastTrace)
{
    TempUserDir dir;
    // Nothing has been opened yet, so this append must not create the file either.
    append({5, ':', 0});
    EXPECT_FALSE(exists("zt.log"));
    dir.writeFile("zt.log", "an earlier trace\n");
    zt_log_init();
    zt_log_finish();
    zt_log_finish();  // closing twice is harmless
    EXPECT_EQ(dir.readFile("zt.log"), HEADER);
}

TEST(PacketTrace, ATraceThatCannotBeOpenedLeavesTheLinkWorking)
{
    TempUserDir dir;
    // A planted link at the trace's name is not followed, and a folder cannot be opened.
    const std::string outside = dir.path() + "/outside.txt";
    dir.writeFile("outside.txt", "keep");
    ASSERT_EQ(symlink(outside.c_str(), "zt.log"), 0);
    zt_log_init();
    // Init may refuse the link or open a fresh file in its place; both pass, as long as
    // outside.txt keeps its text.
    if (zt_log_file)
        append({5, ':', 0});
    zt_log_finish();
    EXPECT_EQ(dir.readFile("outside.txt"), "keep");
    // The name must be free again, or mkdir fails. unlink removes the link itself and leaves its
    // target alone.
    unlink("zt.log");
    ASSERT_EQ(mkdir("zt.log", 0700), 0);
    zt_log_init();
    EXPECT_EQ(zt_log_file, nullptr);
    Quiet d;
    ASSERT_TRUE(d.addBuffer(plain(1, ':').data(), 3, 1));
    EXPECT_EQ(next(d), plain(1, ':'));
}

TEST(PacketTrace, ATraceLeftOpenStaysWithinItsLimitAndKeepsTheNewestLines)
{
    TempUserDir dir;
    zt_log_init();
    ASSERT_NE(zt_log_file, nullptr);
    // Twice the limit of 30-byte packets, each numbered in its first bytes.
    Bytes packet(30, 0xAB);
    // Only the length of this line is used: 4 characters of mnemonic, 30 * 3 for the bytes and the
    // newline, 95 in all.
    const std::string lineOf30 = "??? " + std::string(30 * 3, ' ') + "\n";
    const uint32_t lines = 2 * ZT_LOG_LIMIT / uint32_t(lineOf30.size());
    uint32_t largest = 0;
    for (uint32_t i = 0; i < lines; i++) {
        packet[0] = uint8_t(i >> 16);
        packet[2] = uint8_t(i >> 8);
        packet[3] = uint8_t(i);
        append(packet);
        ASSERT_NE(zt_log_file, nullptr);
        // The position is sampled after each append because the final size alone would not show
        // that the file had grown past the limit earlier.
        const uint32_t at = fTell(&zt_log_file);
        largest = at > largest ? at : largest;
    }
    zt_log_finish();
    EXPECT_LE(largest, ZT_LOG_LIMIT);
    // The peak comes within one line of the limit, so room is not given up while another line
    // would still fit.
    EXPECT_GT(largest, ZT_LOG_LIMIT - lineOf30.size());
    const std::string trace = dir.readFile("zt.log");
    EXPECT_LE(trace.size(), ZT_LOG_LIMIT);
    EXPECT_EQ(trace.rfind(HEADER, 0), 0u);
    // Searching from 1 passes over the header at the start, so a second one anywhere later is
    // caught.
    EXPECT_EQ(trace.find(HEADER, 1), std::string::npos);
    // The last packet is the trace's last line.
    const uint32_t last = lines - 1;
    char tail[16];
    std::snprintf(tail, sizeof tail, "%02X AB %02X %02X ", unsigned(uint8_t(last >> 16)),
                  unsigned(uint8_t(last >> 8)), unsigned(uint8_t(last)));
    // The compared part is the mnemonic's 4 characters and the first four bytes at 3 characters
    // each.
    EXPECT_EQ(trace.substr(trace.size() - lineOf30.size(), 4 + 12), std::string("??? ") + tail);
}

TEST(PacketTrace, TheRingTracesWhatItHandsOutAndTheAnswersCollected)
{
    TempUserDir dir;
    Quiet d;
    zt_log_init();
    ASSERT_TRUE(d.addGeneralBufferCommand('b', nullptr, 0, 0, 15, 0));
    next(d);
    receive(d, plain(0, 'd', {1, 0x41}));
    uint8_t out[27];
    uint8_t n = 0;
    ASSERT_TRUE(d.getResponse('d', 0, out, &n, nullptr));
    next(d);  // nothing left: no line
    zt_log_finish();
    EXPECT_EQ(dir.readFile("zt.log"), HEADER + "RDF 00 62 00 \nDAT 00 64 02 01 41 \n");
}

TEST(PacketTrace, PrintbufferWritesTheLabelAndTheBytesAsOneDebugLine)
{
    DebugLines lines;
    DebugLines::clear();
    const uint8_t bytes[3] = {0x0A, 0xFF, 0x00};
    printbuffer("Label: ", bytes, 3);
    printbuffer(nullptr, bytes, 1);
    printbuffer("Empty", nullptr, 4);
    const Bytes many(300, 0xAB);
    // Of the 300 bytes, 256 are expected, each with its blank, and the label stays whole.
    printbuffer("Long ", many.data(), unsigned(many.size()));  // cut to the line's room
    const QStringList got = lines.lines();
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0].toStdString(), "Label: 0A FF 00 ");
    EXPECT_EQ(got[1].toStdString(), "0A ");
    EXPECT_EQ(got[2].toStdString(), "Empty");
    EXPECT_EQ(
        got[3].toStdString(), "Long " + [] {
            std::string s;
            for (int i = 0; i < 256; i++)
                s += "AB ";
            return s;
        }());
    // The queueing operations write their packet.
    DebugLines::clear();
    Quiet d;
    const uint8_t items[4] = {10, 0, 1, 5};
    // The length byte 09 covers four address bytes, one further byte and the four items.
    d.addWriteBufferCommand(items, 4, 0x01020304, 1, 1, true);
    d.addReadBufferCommand(items, 3, 0x05060708, 1);
    EXPECT_EQ(lines.lines().join("|").toStdString(),
              "Write p: 00 54 09 04 03 02 01 01 0A 00 01 05 |Read packet:  01 57 07 08 07 06 05 0A 00 01 ");
}

}  // namespace test_ztlog
