#include "audiotester.h"

#include "mainwindow.h"
#include "toolfiles.h"
#include "ui_audiotester.h"

#include <QDebug>
#include <QFile>

#include <cstdint>

namespace {

constexpr int WORD_LIST_STEP = 8;
constexpr uint16_t PCM = 1;
constexpr uint16_t CHANNELS = 1;
constexpr uint32_t SAMPLE_RATE = 11025;
constexpr uint16_t SAMPLE_BITS = 16;

uint32_t littleEndian(const QByteArray& bytes, int at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | uint8_t(bytes[at + i]);
    return value;
}

// The block's bytes as 16-bit little-endian samples; an odd last byte is left out.
int toSamples(const QByteArray& block, int16_t* samples)
{
    const int count = int(block.size() / 2);
    for (int i = 0; i < count; ++i)
        samples[i] = int16_t(littleEndian(block, 2 * i, 2));
    return count;
}

}  // namespace

bool isRecogniserFormat(const QByteArray& header)
{
    return header.size() == AudioTester::HEADER_BYTES && littleEndian(header, 20, 2) == PCM
        && littleEndian(header, 22, 2) == CHANNELS && littleEndian(header, 24, 4) == SAMPLE_RATE
        && littleEndian(header, 34, 2) == SAMPLE_BITS;
}

AudioTester::AudioTester(QWidget* parent) : QFrame(parent), ui(new Ui::AudioTester)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog);
    wordList.reserve(WORD_LIST_STEP);
}

AudioTester::~AudioTester()
{
    for (TimeSeries& word : wordList)
        word.destroy();
    delete ui;
}

// "Run sinus", the output frequency and "Open file for voice activity" have no behaviour.
void AudioTester::on_pushButton_clicked()
{
}

void AudioTester::on_freqBox_currentIndexChanged(int)
{
}

void AudioTester::on_pushButton_2_clicked()
{
    const QString path = chooseFile(this, QStringLiteral("Open wav file"),
                                    QStringLiteral("WAV files (*.wav);;All files(*.*)"), false);
    if (!path.isEmpty())
        runPass(path);
}

// The header is skipped unchecked but for one warning: the data is fed as 16-bit mono samples
// at 11,025 Hz whatever it says. A file that cannot be opened reads as empty: one block of no
// samples; so does what is no regular file (a device or FIFO would never end).
void AudioTester::runPass(const QString& path)
{
    lastPath = path;
    frameCounter = 0;
    QFile file(path);
    if (!openToolInput(file))
        qDebug().noquote() << QStringLiteral("Cannot open %1").arg(path);
    const QByteArray header = file.read(HEADER_BYTES);
    if (!isRecogniserFormat(header))
        qDebug().noquote() << QStringLiteral("Not a 16-bit mono 11025 Hz PCM file: %1").arg(path);
    voiceRecognition.enabled = 1;
    voiceRecognition.setPushToTalkActive(true, false);
    int16_t samples[BLOCK_BYTES / 2];
    for (;;) {
        const QByteArray block = file.read(BLOCK_BYTES);
        qDebug().noquote() << QStringLiteral("Frame %1").arg(frameCounter++);
        voiceRecognition.analyse_frame(samples, toSamples(block, samples));
        // The first block after enabling initialises the recogniser, which clears the flags.
        voiceRecognition.setPushToTalkActive(true, false);
        if (block.size() != BLOCK_BYTES)
            break;
    }
    takeWord();
}

// At most one word per pass, and only a finished one; its distance to every kept word, itself
// (the last) included.
void AudioTester::takeWord()
{
    if (!voiceRecognition.isWordReady())
        return;
    wordList.push_back(voiceRecognition.getNewWord());
    const TimeSeries& word = wordList.back();
    for (size_t e = 0; e < wordList.size(); ++e) {
        const float d
            = voiceRecognition.getWarpDistBetween(word, wordList[e], &VoiceRecognition::EuklideanDistance);
        qDebug().noquote() << QStringLiteral("Index %1,Distance %2").arg(e).arg(double(d), 0, 'f', 6);
    }
}
