// The device file transfer over a real request ring: lists, reads and writes block by block
// against a scripted file store, the finish poll, the answer time-out, refusals at the start,
// cancelling, and devices that misbehave (wrong numbers, refusals, garbage, more than they list).

#include "filesizelimit.h"
#include "ftpdevice.h"
#include "ringview.h"
#include "runtime/ioc.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace test_deviceftp {

using namespace ftpdevice;

namespace {

// A fatal assertion may only be used in a function returning void, and it leaves just this helper,
// not the test that called it. The path is relative, and each caller builds its Bench first.
void makeExport()
{
    ASSERT_EQ(createDir("Export"), 0);
}

// A packet without its sequence byte.
Bytes tail(const Bytes& p)
{
    return p.empty() ? p : Bytes(p.begin() + 1, p.end());
}

}  // namespace

TEST(DeviceFTP, ListsFoldersAndFilesThenPollsUntilFinished)
{
    for (const bool endf : {false, true}) {
        Bench b;
        b.device.endf = endf;
        // The folder is given a size of 1234 to show that it is dropped. The size 70000 needs more
        // than 16 bits; cut to 16 it would read 70000 - 65536 = 4464.
        b.device.entries
            = {{"Logs", {}, true, 1234}, {"a.txt", Bytes(30, 'a')}, {"big.bin", {}, false, 70000}};
        ASSERT_EQ(b.ftp.listFiles(ID, ""), 0);
        EXPECT_FALSE(b.link.autoPoll);
        // The request went into the ring at once: addressed, the empty path with its NUL, 35 tries.
        const auto queued = ringview::queued(b.link);
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(tail(queued[0].packet), tail(devicetest::addressed(0, 'a', ID, {0})));
        EXPECT_EQ(queued[0].retryLimit, 35);
        EXPECT_EQ(b.ftp.state, DeviceFTP::STATE_REQUEST_SENT);

        // Entries are counted while they come.
        while (b.ftp.state == DeviceFTP::STATE_REQUEST_SENT && b.steps < 100)
            b.step();
        ASSERT_EQ(b.ftp.state, DeviceFTP::STATE_WAITING_FINISHED);
        // Starting from 9 shows that both values are really written. A list's length is not known
        // beforehand, so its total is 0 while the count of entries grows.
        unsigned done = 9, total = 9;
        EXPECT_TRUE(b.ftp.getOperationProgress(&done, &total));
        EXPECT_EQ(done, 3u);
        EXPECT_EQ(total, 0u);
        ASSERT_EQ(b.run(), DeviceFTP::STATE_IDLE) << endf;
        unsigned char op = 0;
        // The finished operation still reports its kind, because nothing has been reset yet; that
        // lets the owner tell which result to collect.
        EXPECT_TRUE(b.ftp.operationFinished(&op));
        EXPECT_EQ(op, DeviceFTP::FTP_LIST);

        const Vector<FileFolder>* list = b.ftp.getFileList();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count, 3);
        EXPECT_STREQ(list->data[0].name.text, "Logs");
        EXPECT_EQ(list->data[0].size, 0u);  // bit 31: a folder, its size 0
        EXPECT_EQ(list->data[0].attributes, FILE_ATTR_FOLDER);
        EXPECT_STREQ(list->data[1].name.text, "a.txt");
        EXPECT_EQ(list->data[1].size, 30u);
        EXPECT_EQ(list->data[1].attributes, 0);
        EXPECT_EQ(list->data[2].size, 70000u);  // past 16 bits

        // Each entry acknowledged with its own number, unaddressed; then the poll with one 0 byte.
        const auto acks = b.sent('e');
        ASSERT_EQ(acks.size(), 3u);
        for (uint8_t i = 0; i < 3; i++)
            EXPECT_EQ(tail(acks[i]), Bytes({'e', 1, uint8_t(i + 1)}));
        const auto polls = b.sent('h');
        ASSERT_FALSE(polls.empty());
        EXPECT_EQ(tail(polls[0]), tail(devicetest::addressed(0, 'h', ID, {0})));
        // The list stays readable until the owner resets; then the link's own traffic runs again.
        EXPECT_FALSE(b.link.autoPoll);
        // Resetting drops the list as well, so the pointer fetched above must not be used after
        // this call.
        b.ftp.resetOperation();
        EXPECT_EQ(b.ftp.getFileList(), nullptr);
        EXPECT_TRUE(b.link.autoPoll);
    }
}

TEST(DeviceFTP, ReadsAFileBlockByBlockIntoItsTarget)
{
    struct Case {
        size_t bytes;
        int listed;  // the size the caller passes
        bool endf;
    };
    // A block carries up to 20 bytes. 70001 bytes take 3501 blocks, far more than a one-byte
    // number can tell apart, and the last of them holds a single byte.
    const Case cases[] = {
        {4000, 4000, false},   // 200 blocks
        {70001, 70001, true},  // past 16 bits, block numbers wrap
        {4000, 100, false},    // more than the list announced: every byte is kept
        {0, 0, true},          // an empty file
        {19, 19, false},       // one short block
    };
    for (const Case& c : cases) {
        Bench b;
        makeExport();
        b.device.endf = c.endf;
        b.device.entries = {{"data.bin", pattern(c.bytes)}};
        // The existing file lets the test tell when the target is replaced: received bytes collect
        // in a temporary file, and the target changes only once the read has succeeded.
        b.dir.writeFile("Export/data.bin", "older");
        ASSERT_EQ(b.ftp.receiveFile("data.bin", "./Export/data.bin", ID, c.listed), 0);
        // Halfway the progress counts bytes of the given size, and the older file is untouched.
        while (b.ftp.state == DeviceFTP::STATE_REQUEST_SENT && b.steps < int(c.bytes / 40 + 2))
            b.step();
        unsigned done = 0, total = 0;
        if (b.ftp.state == DeviceFTP::STATE_REQUEST_SENT) {
            EXPECT_TRUE(b.ftp.getOperationProgress(&done, &total));
            // The total is the size passed by the caller, even where the file turns out longer:
            // the row with 4000 bytes and 100 announced keeps a total of 100.
            EXPECT_EQ(total, unsigned(c.listed));
            EXPECT_GT(done, 0u);
            EXPECT_EQ(b.dir.readFile("Export/data.bin"), "older");
        }
        ASSERT_EQ(b.run(), DeviceFTP::STATE_IDLE) << c.bytes;
        EXPECT_EQ(b.dir.readFile("Export/data.bin"), asText(pattern(c.bytes))) << c.bytes;
        // Rounds up to whole blocks, one acknowledgement each: 19 bytes give 38 / 20 = 1, 70001
        // give 3501, and an empty file gives 0.
        EXPECT_EQ(b.sent('e').size(), (c.bytes + 19) / 20) << c.bytes;
        FileFolder info;
        // Here 0 means that no such file was found: the temporary file is gone once the read is
        // complete.
        EXPECT_EQ(fileInfo(tempFileName("./Export/data.bin.tmp").c_str(), &info), 0);
        // Unlike a list, a finished read turns the link's own traffic back on by itself, without
        // waiting for a reset.
        EXPECT_TRUE(b.link.autoPoll);
    }
}

TEST(DeviceFTP, WritesAFileInNumberedBlocksEndedByAnEmptyOne)
{
    for (const size_t bytes : {size_t(0), size_t(35), size_t(6000)}) {  // 6000: 300 blocks, numbers wrap
        Bench b;
        b.dir.writeFile("Export/up.bin", asText(pattern(bytes, 3)));
        ASSERT_EQ(b.ftp.sendFile("./Export/up.bin", "up.bin", ID), 0);
        EXPECT_EQ(b.ftp.state, DeviceFTP::STATE_WRITE_REQUEST_SENT);
        ASSERT_EQ(b.run(), DeviceFTP::STATE_IDLE) << bytes;
        EXPECT_EQ(b.device.writtenName, "up.bin");
        EXPECT_EQ(b.device.written, pattern(bytes, 3)) << bytes;
        EXPECT_TRUE(b.device.writeEnded);
        // Blocks 2, 3, ... wrapping after 255, the last one without data.
        const size_t blocks = (bytes + 19) / 20 + 1;
        ASSERT_EQ(b.device.writeNumbers.size(), blocks);
        // The cast follows the one-byte numbering: index 253 is block 255, index 254 wraps to 0,
        // and the last of 301 blocks, index 300, is 302 - 256 = 46.
        for (size_t i = 0; i < blocks; i++)
            EXPECT_EQ(b.device.writeNumbers[i], uint8_t(i + 2)) << i;
        // Four bytes are the sequence, type, count and block number, so nothing is left for data.
        EXPECT_EQ(b.sent('d').back().size(), 4u);
    }
}

TEST(DeviceFTP, DeletesAndPollsUntilFinishedLeavingTheLinkAlone)
{
    Bench b;
    b.link.autoPoll = true;
    // A nonzero sequence makes the check of the block number mean something: a number taken from
    // the link's counter would not be 0.
    b.link.sequence = 40;
    ASSERT_EQ(b.ftp.deleteFile("old.log", ID), 0);
    EXPECT_TRUE(b.link.autoPoll);
    EXPECT_EQ(b.ftp.blockNumber, 0);
    ASSERT_EQ(b.run(), DeviceFTP::STATE_IDLE);
    const auto dels = b.sent('g');
    ASSERT_EQ(dels.size(), 1u);
    // The name starts at byte 7, after the four id bytes. The explicit length of 8 makes the
    // expected string include the NUL behind the seven letters.
    EXPECT_EQ(asText(Bytes(dels[0].begin() + 7, dels[0].end())), std::string("old.log", 8));
}

TEST(DeviceFTP, MisbehavingDevicesFailTheOperation)
{
    struct Case {
        const char* what;
        int op;  // DeviceFTP::Operation
        void (*setUp)(FileDevice&);
        int failsAt;  // the step that ends in state 4; 0: any
    };
    // One answer is taken per step, one step after it was given, so a fault in answer n shows at
    // step n + 1: block 30 fails at step 31. Silence is noticed on the 51st step without an
    // answer. After ten answers, the last taken at step 11, that is 11 + 51 = 62.
    const Case cases[] = {
        {"read: block 2 while 1 is expected", DeviceFTP::FTP_READ, [](FileDevice& d) { d.wrongBlockAt = 1; },
         2},
        {"read: a later block out of order", DeviceFTP::FTP_READ, [](FileDevice& d) { d.wrongBlockAt = 30; },
         31},
        {"read: 'f' refusal", DeviceFTP::FTP_READ, [](FileDevice& d) { d.refuse = true; }, 2},
        {"write: 'f' refusal", DeviceFTP::FTP_WRITE, [](FileDevice& d) { d.refuse = true; }, 2},
        {"write: a wrong acknowledgement", DeviceFTP::FTP_WRITE, [](FileDevice& d) { d.ackOffset = 1; }, 3},
        {"list: an entry without its NUL", DeviceFTP::FTP_LIST, [](FileDevice& d) { d.unterminated = true; },
         2},
        {"list: a wrong number", DeviceFTP::FTP_LIST, [](FileDevice& d) { d.wrongBlockAt = 2; }, 3},
        {"delete: status 1", DeviceFTP::FTP_DELETE, [](FileDevice& d) { d.deleteStatus = 1; }, 2},
        {"silence from the start", DeviceFTP::FTP_READ, [](FileDevice& d) { d.silentAfter = 0; }, 51},
        {"silence mid-read", DeviceFTP::FTP_READ, [](FileDevice& d) { d.silentAfter = 10; }, 62},
        {"a finish poll that never says 0", DeviceFTP::FTP_LIST, [](FileDevice& d) { d.finishStatus = 2; },
         0},
    };
    for (const Case& c : cases) {
        Bench b;
        makeExport();
        b.device.entries = {{"f.bin", pattern(1000)}, {"g.txt", pattern(50)}};
        b.dir.writeFile("Export/f.bin", "older");
        b.dir.writeFile("Export/up.bin", asText(pattern(100)));
        c.setUp(b.device);
        int started = -1;
        switch (c.op) {
        case DeviceFTP::FTP_READ:
            started = b.ftp.receiveFile("f.bin", "./Export/f.bin", ID, 1000);
            break;
        case DeviceFTP::FTP_WRITE:
            started = b.ftp.sendFile("./Export/up.bin", "up.bin", ID);
            break;
        case DeviceFTP::FTP_LIST:
            started = b.ftp.listFiles(ID, "");
            break;
        default:
            started = b.ftp.deleteFile("f.bin", ID);
            break;
        }
        ASSERT_EQ(started, 0) << c.what;
        int failedAt = 0;
        // The loop stops at the first failed step. The bound of 400 covers the row whose finish
        // poll keeps saying 2, where the failing step is not fixed in the table.
        for (int i = 1; i <= 400 && !failedAt; i++) {
            const bool changed = b.step();
            if (b.ftp.state == DeviceFTP::STATE_FAILED) {
                failedAt = i;
                EXPECT_TRUE(changed) << c.what;
            }
            // Being idle would mean that the misbehaviour passed as success, so the test ends at
            // once instead of stepping on.
            ASSERT_NE(b.ftp.state, DeviceFTP::STATE_IDLE) << c.what;
        }
        // Answers are collected on the step after they came: the step that takes a bad one fails.
        if (c.failsAt)
            EXPECT_EQ(failedAt, c.failsAt) << c.what;
        else
            EXPECT_GT(failedAt, 0) << c.what;
        unsigned done = 0, total = 0;
        EXPECT_FALSE(b.ftp.getOperationProgress(&done, &total)) << c.what;
        // This holds for lists too: a successful list keeps the link's own traffic off until the
        // reset, while a failed one has nothing to be read and turns it on at once.
        EXPECT_TRUE(b.link.autoPoll) << c.what;
        EXPECT_EQ(b.ftp.record, nullptr) << c.what;
        // A failed read leaves no partial file and the older one as it was.
        EXPECT_EQ(b.dir.readFile("Export/f.bin"), "older") << c.what;
        FileFolder info;
        EXPECT_EQ(fileInfo(tempFileName("./Export/f.bin.tmp").c_str(), &info), 0) << c.what;
        // It stays failed until the owner resets it.
        EXPECT_FALSE(b.ftp.updateDeviceFTP(20));
        unsigned char op = 0;
        EXPECT_FALSE(b.ftp.operationFinished(&op));
        b.ftp.resetOperation();
        // After a reset this returns true again, since the state is idle, but the kind is 0. The
        // return value alone does not tell a completed operation from none; the kind has to be
        // looked at as well.
        EXPECT_TRUE(b.ftp.operationFinished(&op));
        EXPECT_EQ(op, 0);
    }
}

// A disk that fills while a device file comes in: a small file's bytes wait in the stream's buffer
// until the close, a large one's fail on the way. Either fails, and the older file stays.
TEST(DeviceFTP, AFullDiskFailsTheReadAndKeepsTheOlderFile)
{
    for (const size_t bytes : {size_t(1000), size_t(70001)}) {
        SCOPED_TRACE(bytes);
        Bench b;
        makeExport();
        b.device.entries = {{"data.bin", pattern(bytes)}};
        b.dir.writeFile("Export/data.bin", "older");
        ASSERT_EQ(b.ftp.receiveFile("data.bin", "./Export/data.bin", ID, int(bytes)), 0);
        int state = 0;
        {
            // The limit is lifted at the end of this block, before the checks below use the files.
            // It is set only after the older file is written, and 100 bytes is less than either
            // transfer needs.
            FileSizeLimit full(100);
            state = b.run();
        }
        EXPECT_EQ(state, DeviceFTP::STATE_FAILED);
        EXPECT_EQ(b.dir.readFile("Export/data.bin"), "older");
        FileFolder info;
        EXPECT_EQ(fileInfo(tempFileName("./Export/data.bin.tmp").c_str(), &info), 0);
        EXPECT_TRUE(b.link.autoPoll);
    }
}

TEST(DeviceFTP, NoAnswerFailsOnTheFiftyFirstStep)
{
    Bench b;
    b.device.silentAfter = 0;
    ASSERT_EQ(b.ftp.listFiles(ID, "Logs"), 0);
    // Fifty updates of 20 ms reach exactly 1000 ms, which is still in time; the next one goes past
    // it. The update returns true only for the step that changes the state, so the call after the
    // failure gives false again.
    for (int i = 1; i <= 50; i++) {
        EXPECT_FALSE(b.ftp.updateDeviceFTP(20)) << i;
        ASSERT_NE(b.ftp.state, DeviceFTP::STATE_FAILED) << i;
    }
    EXPECT_TRUE(b.ftp.updateDeviceFTP(20));
    EXPECT_EQ(b.ftp.state, DeviceFTP::STATE_FAILED);
    EXPECT_FALSE(b.ftp.updateDeviceFTP(20));
}

TEST(DeviceFTP, StartsAreRefusedWithoutTouchingTheRing)
{
    const std::string name22(22, 'n');
    const std::string name23(23, 'n');
    struct Case {
        const char* what;
        int (*start)(DeviceFTP&, const std::string&);
        // The results expected for names of 22 and 23 bytes, the longest accepted and the first
        // refused.
        int for22;
        int for23;
    };
    const Case cases[] = {
        {"list", [](DeviceFTP& f, const std::string& n) { return f.listFiles(ID, n.c_str()); }, 0, 7},
        {"delete", [](DeviceFTP& f, const std::string& n) { return f.deleteFile(n.c_str(), ID); }, 0, 7},
        {"read",
         [](DeviceFTP& f, const std::string& n) { return f.receiveFile(n.c_str(), "./Export/x", ID, 10); }, 0,
         7},
        {"write",
         [](DeviceFTP& f, const std::string& n) { return f.sendFile("./Export/up.bin", n.c_str(), ID); }, 0,
         7},
    };
    for (const Case& c : cases) {
        Bench b;
        makeExport();
        b.dir.writeFile("Export/up.bin", "12345");
        // The refused start comes first on the same object: it must leave no operation set, or the
        // 22-byte start further down would be refused too.
        EXPECT_EQ(c.start(b.ftp, name23), c.for23) << c.what;
        EXPECT_EQ(b.ftp.operation, 0) << c.what;
        EXPECT_EQ(b.link.queuedCount(), 0) << c.what;
        EXPECT_TRUE(b.link.autoPoll) << c.what;
        // A 22-byte name goes out whole; any start while that operation is set is refused.
        ASSERT_EQ(c.start(b.ftp, name22), c.for22) << c.what;
        const auto queued = ringview::queued(b.link);
        ASSERT_EQ(queued.size(), 1u) << c.what;
        // Seven bytes of header and id, then the 22 letters and their NUL: 30 bytes in all.
        EXPECT_EQ(queued[0].packet.size(), 7u + 23u) << c.what;
        for (const Case& other : cases)
            EXPECT_EQ(other.start(b.ftp, "x"), 7) << c.what << " then " << other.what;
        EXPECT_EQ(b.link.queuedCount(), 1) << c.what;
    }

    // A finished operation not yet reset, a negative size, local paths that leave the folder or
    // a local file that is not there.
    Bench b;
    makeExport();
    b.device.entries = {{"a", {}}};
    ASSERT_EQ(b.ftp.listFiles(ID, ""), 0);
    ASSERT_EQ(b.run(), DeviceFTP::STATE_IDLE);
    // Idle is not enough for a new start. The finished list still counts as the current operation,
    // so the owner must reset before the next one.
    EXPECT_EQ(b.ftp.listFiles(ID, ""), 7);
    b.ftp.resetOperation();
    EXPECT_EQ(b.ftp.receiveFile("a", "./Export/a", ID, -1), 7);
    // The third path begins inside the folder but climbs out of it, and the fourth names a folder
    // that does not exist. All give 5, the result for local paths, where 7 stands for a refused
    // request.
    for (const char* path : {"../a", "/tmp/a", "./Export/../../a", "./Missing/a"})
        EXPECT_EQ(b.ftp.receiveFile("a", path, ID, 1), 5) << path;
    for (const char* path : {"./Export/none", "../up.bin", "/etc/hostname"})
        EXPECT_EQ(b.ftp.sendFile(path, "a", ID), 5) << path;
    EXPECT_EQ(b.ftp.operation, 0);
    EXPECT_EQ(b.link.queuedCount(), 0);
}

TEST(DeviceFTP, CancelEmptiesTheRingAndRemovesThePartialFile)
{
    Bench b;
    makeExport();
    b.device.entries = {{"f.bin", pattern(4000)}};
    b.dir.writeFile("Export/f.bin", "older");
    ASSERT_EQ(b.ftp.receiveFile("f.bin", "./Export/f.bin", ID, 4000), 0);
    // Twenty steps are far from the 200 blocks of this file, so the cancel comes in mid-read, with
    // the temporary file still open.
    for (int i = 0; i < 20; i++)
        b.step();
    ASSERT_TRUE(b.link.addGeneralBufferCommand('Q', nullptr, 0, 0, 15, 0));  // another requester's
    b.ftp.cancelOperation();
    // The ring is emptied as a whole, not just of the transfer's own requests: the 'Q' queued
    // above is lost too, and whoever queued it gets no answer.
    EXPECT_EQ(b.link.queuedCount(), 0);
    EXPECT_EQ(b.ftp.state, DeviceFTP::STATE_CANCELLED);
    unsigned char op = 9;
    EXPECT_FALSE(b.ftp.operationFinished(&op));
    EXPECT_EQ(op, 0);
    EXPECT_EQ(b.dir.readFile("Export/f.bin"), "older");
    FileFolder info;
    EXPECT_EQ(fileInfo(tempFileName("./Export/f.bin.tmp").c_str(), &info), 0);
    // Left cancelled, it turns failed after the answer time.
    for (int i = 0; i < 50; i++)
        EXPECT_FALSE(b.ftp.updateDeviceFTP(20));
    EXPECT_TRUE(b.ftp.updateDeviceFTP(20));
    EXPECT_EQ(b.ftp.state, DeviceFTP::STATE_FAILED);
}

TEST(DeviceFTP, AnAcknowledgementWaitsWhileTheRingIsFull)
{
    Bench b;
    ASSERT_EQ(b.ftp.listFiles(ID, ""), 0);
    // Queues commands until one is refused; the loop needs no body because the call itself does
    // the work.
    while (b.link.addGeneralBufferCommand('Q', nullptr, 0, 0, 15, 0)) {
    }
    b.ftp.sendAck();
    // The acknowledgement could not be queued, so its one byte of payload is kept for later. The
    // expected block number has already moved on to 2.
    EXPECT_EQ(b.ftp.requestLength, 1);
    EXPECT_EQ(b.ftp.blockNumber, 2);
    // This empties the ring, including the list request, so the next update finds room for the
    // held acknowledgement.
    b.link.reset(false);
    EXPECT_FALSE(b.ftp.updateDeviceFTP(20));
    EXPECT_EQ(b.ftp.requestLength, 0);
    const auto queued = ringview::queued(b.link);
    ASSERT_EQ(queued.size(), 1u);
    // The late acknowledgement still carries number 1, the entry it was made for, and not the 2
    // that is expected next.
    EXPECT_EQ(tail(queued[0].packet), Bytes({'e', 1, 1}));
    EXPECT_EQ(queued[0].retryLimit, 35);
}

TEST(DeviceFTP, GarbageAnswersNeverReadPastTheirBytes)
{
    // The fixed seed makes each run produce the same answers, so a failing round number can be
    // reproduced.
    std::mt19937 random(11);
    for (int round = 0; round < 300; round++) {
        Bench b;
        makeExport();
        const int op = round % 3;
        ASSERT_EQ(op == 0       ? b.ftp.listFiles(ID, "")
                      : op == 1 ? b.ftp.receiveFile("x", "./Export/x", ID, 100)
                                : b.ftp.deleteFile("x", ID),
                  0);
        // Eighty steps are more than the 51 that end an unanswered operation, so rounds whose
        // answers are all ignored can still time out.
        for (int i = 0; i < 80 && !b.ended(); i++) {
            b.ftp.updateDeviceFTP(20);
            const Bytes p = devicetest::next(b.link);
            if (p.empty())
                continue;
            static const uint8_t types[] = {'d', 'e', 'f', 'g', 'h'};
            // The real sequence byte makes the link accept the answer for the pending request, so
            // the garbage gets as far as the transfer. The third byte, the count, is random and
            // need not agree with the length. A braced list is evaluated left to right, which
            // keeps the random order fixed.
            Bytes a = {p[0], types[random() % 5], uint8_t(random())};
            const size_t more = random() % 28;
            for (size_t k = 0; k < more; k++)
                a.push_back(random() % 3 ? uint8_t(random()) : 0);
            if (random() % 2 && a.size() >= 7)
                for (int k = 0; k < 4; k++)
                    a[3 + k] = uint8_t(ID >> (8 * k));
            devicetest::receive(b.link, a);
        }
        if (const Vector<FileFolder>* list = b.ftp.getFileList()) {
            for (unsigned i = 0; i < list->count; i++)
                ASSERT_LE(list->data[i].name.length, 22) << round;
        }
        // A round can stop with a read still under way, so the reset must also remove the
        // temporary file; the check below would find it otherwise.
        b.ftp.resetOperation();
        FileFolder info;
        ASSERT_EQ(fileInfo(tempFileName("./Export/x.tmp").c_str(), &info), 0) << round;
    }
}

}  // namespace test_deviceftp
