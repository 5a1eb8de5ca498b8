#pragma once
// The audio tester: feeds WAV files to the voice-command recogniser and writes what it finds to
// the debug output, one "Frame n" line per block and, after a file that completed a word, the
// word's distance to every word kept so far. The only source of audio for the recogniser.

#include <QFrame>
#include <QString>

#include <vector>

#include "audio/voicerecognition.h"

namespace Ui {
class AudioTester;
}

// The result of reading a canonical WAV header: whether it says 16-bit mono PCM at the
// recogniser's 11,025 Hz. The data is fed as such either way.
bool isRecogniserFormat(const QByteArray& header);

class AudioTester : public QFrame {
    Q_OBJECT

public:
    static constexpr int HEADER_BYTES = 44;
    static constexpr int BLOCK_BYTES = 220;  // 110 samples, about 10 ms

    explicit AudioTester(QWidget* parent);
    ~AudioTester() override;

    // The words found so far, oldest first.
    const std::vector<TimeSeries>& words() const { return wordList; }

private slots:
    void on_pushButton_clicked();
    void on_freqBox_currentIndexChanged(int index);
    void on_pushButton_2_clicked();

private:
    void runPass(const QString& path);
    void takeWord();

    Ui::AudioTester* ui;
    QString lastPath;
    int frameCounter = 0;
    std::vector<TimeSeries> wordList;
};
