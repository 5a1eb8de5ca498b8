// The audio tester opened from the window's Tools menu, its file dialog answered through the
// window's chooser: spoken words (made at build time with a second of silence around them) fed
// to the recogniser block by block, the distance lines after each word, a file that ends
// mid-word, and hostile files.

#include "tooltest.h"  // first: the window's header takes Qt's application header first

#include "../../tools/audiotester.h"
#include "debuglines.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <random>

namespace test_audiotester {

namespace {

QString fixture(const char* word)
{
    return QString::fromUtf8(testpaths::binaryDir()) + "/voicefixtures/" + word + ".wav";
}

QByteArray fixtureBytes(const char* word)
{
    QFile f(fixture(word));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A canonical header of the given format in front of `data`.
QByteArray wav(int channels, int rate, int bits, const QByteArray& data)
{
    QByteArray h("RIFF\0\0\0\0WAVEfmt \x10\0\0\0", 20);
    auto put = [&h](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h += char((v >> (8 * i)) & 0xFF);
    };
    put(1, 2);
    put(uint32_t(channels), 2);
    put(uint32_t(rate), 4);
    put(uint32_t(rate * channels * bits / 8), 4);
    put(uint32_t(channels * bits / 8), 2);
    put(uint32_t(bits), 2);
    h += "data";
    put(uint32_t(data.size()), 4);
    return h + data;
}

class AudioTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        tool = session.open<AudioTester>("actionAudio_tester");
        ASSERT_NE(tool, nullptr);
        QDir().mkpath(session.path(""));
        DebugLines::clear();
    }

    // One recognition pass over `path`; the debug lines it wrote.
    QStringList pass(const QString& path)
    {
        DebugLines::clear();
        session.answer(path);
        tool->findChild<QPushButton*>("pushButton_2")->click();
        return debug.lines();
    }

    QString write(const char* name, const QByteArray& bytes)
    {
        const QString path = session.path(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return path;
    }

    static QStringList starting(const QStringList& lines, const char* prefix)
    {
        QStringList out;
        for (const QString& l : lines)
            if (l.startsWith(prefix))
                out << l;
        return out;
    }

    DebugLines debug;
    ToolSession session;
    AudioTester* tool = nullptr;
};

}  // namespace

TEST_F(AudioTool, OpensNonModalFromTheToolsMenuWithItsDesignerForm)
{
    EXPECT_EQ(tool->windowTitle(), "AudioTester");
    EXPECT_EQ(tool->size(), QSize(713, 481));
    EXPECT_EQ(tool->parent(), session.window);
    EXPECT_FALSE(tool->isModal());
    EXPECT_TRUE(tool->isWindow());
    EXPECT_EQ(tool->findChild<QPushButton*>("pushButton")->text(), "Run sinus");
    EXPECT_EQ(tool->findChild<QLabel*>("pathLabel")->text(), "...");
    EXPECT_EQ(tool->findChild<QComboBox*>("freqBox")->count(), 8);
    EXPECT_EQ(tool->findChild<QComboBox*>("freqBox")->itemText(6), "44100");
    auto* table = tool->findChild<QTableWidget*>("table");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Sample right");
    EXPECT_EQ(tool->findChild<QGroupBox*>("groupBox")->title(), "Voice analyzer");
    EXPECT_EQ(tool->findChild<QPushButton*>("pushButton_3")->text(), "Open file for voice activity");
    // A cancelled dialog runs no pass.
    EXPECT_TRUE(starting(pass(QString()), "Frame").isEmpty());
    EXPECT_EQ(session.captions, QStringList({"Open wav file (open)"}));
}

TEST_F(AudioTool, SpokenWordsGiveAFrameLinePerBlockAndTheirDistancesEndingAtZero)
{
    const QByteArray zero = fixtureBytes("zero");
    ASSERT_GT(zero.size(), 44 + 220 * 200) << "the spoken fixtures (espeak-ng, sox) are missing";
    const QStringList first = pass(fixture("zero"));
    // Every full block and the short (or empty) last one, counted from 0.
    const int blocks = (zero.size() - 44) / 220 + 1;
    const QStringList frames = starting(first, "Frame ");
    ASSERT_EQ(frames.size(), blocks);
    EXPECT_EQ(frames.first(), "Frame 0");
    EXPECT_EQ(frames.last(), QStringLiteral("Frame %1").arg(blocks - 1));
    EXPECT_EQ(starting(first, "VAD: ").size(), blocks);
    EXPECT_TRUE(starting(first, "Not a 16-bit").isEmpty());
    EXPECT_EQ(starting(first, "Index "), QStringList({"Index 0,Distance 0.000000"}));
    ASSERT_EQ(tool->words().size(), 1u);
    EXPECT_GT(tool->words()[0].length, 14);

    // A second word: its distance to the first, then to itself.
    const QStringList second = starting(pass(fixture("alarm")), "Index ");
    ASSERT_EQ(second.size(), 2);
    EXPECT_TRUE(second[0].startsWith("Index 0,Distance "));
    EXPECT_NE(second[0], "Index 0,Distance 0.000000");
    EXPECT_EQ(second[1], "Index 1,Distance 0.000000");
}

TEST_F(AudioTool, AFileEndingMidWordGivesNoWordUntilTheNextFileEndsIt)
{
    const QByteArray zero = fixtureBytes("zero");
    ASSERT_GT(zero.size(), 44 + 11025 * 2) << "the spoken fixtures (espeak-ng, sox) are missing";
    // A second of silence and a third of a second of the word: the word is still being spoken.
    const QByteArray cut = zero.left(44 + 2 * (11025 + 3675));
    const QStringList lines = pass(write("cut.wav", cut));
    EXPECT_TRUE(starting(lines, "Index ").isEmpty());
    EXPECT_TRUE(tool->words().empty());
    EXPECT_TRUE(voiceRecognition.isWord());
    // The rest of the word and its silence in the next pass end it: one word.
    const QStringList rest = pass(write("rest.wav", wav(1, 11025, 16, zero.mid(cut.size()))));
    EXPECT_EQ(starting(rest, "Index "), QStringList({"Index 0,Distance 0.000000"}));
    EXPECT_FALSE(voiceRecognition.isWord());
    EXPECT_EQ(tool->words().size(), 1u);
}

TEST_F(AudioTool, HostileFilesEachCompleteTheirPassWithTheWarning)
{
    std::mt19937 rng(5);
    QByteArray random(5000, '\0');
    for (char& c : random)
        c = char(rng());
    const QByteArray tone = fixtureBytes("zero").mid(44, 20000);
    struct Case {
        const char* name;
        QByteArray bytes;
        int frames;  // "Frame" lines
    };
    const Case cases[] = {
        {"eight-bit.wav", wav(1, 11025, 8, tone), 20000 / 220 + 1},
        {"stereo.wav", wav(2, 11025, 16, tone), 20000 / 220 + 1},
        {"cd-rate.wav", wav(1, 44100, 16, tone), 20000 / 220 + 1},
        {"empty.wav", QByteArray(), 1},
        {"odd.wav", wav(2, 8000, 16, QByteArray(221, '\x7f')), 2},
        {"random.wav", random, (5000 - 44) / 220 + 1},
    };
    for (const Case& c : cases) {
        const QStringList lines = pass(write(c.name, c.bytes));
        EXPECT_EQ(starting(lines, "Frame ").size(), c.frames) << c.name;
        EXPECT_EQ(starting(lines, "Not a 16-bit mono 11025 Hz PCM file").size(), 1) << c.name;
    }
    // A file that cannot be opened reads as empty: one block of no samples. A device or a FIFO
    // is turned away the same way, without waiting for its end.
    const QStringList missing = pass(session.path("missing.wav"));
    EXPECT_EQ(starting(missing, "Frame ").size(), 1);
    FifoFeed fifo(session.path("pipe.wav"), wav(1, 11025, 16, tone));
    ASSERT_TRUE(fifo.made);
    for (const QString& path : {session.path("pipe.wav"), QStringLiteral("/dev/zero")}) {
        if (!QFile::exists(path))
            continue;
        const QStringList lines = pass(path);
        EXPECT_EQ(starting(lines, "Cannot open ").size(), 1) << path.toStdString();
        EXPECT_EQ(starting(lines, "Frame ").size(), 1) << path.toStdString();
    }
}

}  // namespace test_audiotester
