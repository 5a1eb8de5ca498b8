// The recording mark of the voice-command learning screen, in the real window on emulated time:
// the screen opened by keys (Voice Commands, mode Push-To-Talk, V01's "Learn >>"), then the
// window's audio tester fed a spoken word cut off while it is still being said. The firmware
// draws the mark while the recogniser holds the unfinished word, and takes it away once a
// second file ends the word.

#include "driverrun.h"  // first: the window's header takes Qt's application header before the firmware

#include <gtest/gtest.h>

#include <QFile>

#include "screentext.h"

namespace test_voicerecording_endtoend {

using driverrun::keys;
using driverrun::repeat;

namespace {

constexpr int HEADER = 44;
constexpr int RATE = 11025;
// Where the mark goes: the strip in front of the three sample marks ("..." "..." "..."), from the
// body's left edge to just before the first of them, over the height of that line.
const QRect MARK_PLACE(10, 318, 36, 40);

QByteArray spokenWord()
{
    return readFileBytes(QString::fromUtf8(testpaths::binaryDir()) + "/voicefixtures/zero.wav");
}

// The first `data` bytes of samples behind the fixture's own header, its sizes left as they
// were: the tester reads on to the end of the file.
bool writeWave(const QString& path, const QByteArray& word, const QByteArray& data)
{
    return writeFileBytes(path, word.left(HEADER) + data);
}

}  // namespace

TEST(VoiceRecordingEndToEnd, TheLearningScreenMarksAWordTheTesterLeftUnfinished)
{
    const QByteArray word = spokenWord();
    ASSERT_GT(word.size(), HEADER + 4 * RATE) << "the spoken fixtures (espeak-ng, sox) are missing";
    // A second of silence and a third of a second of the word, then the rest of it.
    const int cut = 2 * (RATE + RATE / 3);
    const QByteArray samples = word.mid(HEADER);

    const QString script = driverrun::pastStartUp()
        // Menu, Advanced Properties, Voice Commands; the mode to Push-To-Talk (its dialog's OK).
        + keys({"Menu", "Up", "Up", "Enter"}) + repeat("Up", 7) + keys({"Enter"}) + "wait 300; "
        + keys({"Enter", "Up"}) + "wait 300; " + keys({"Enter", "Enter"})
        + "wait 300; "
        // V01's row, inside it past the label and the check box to "Learn >>".
        + keys({"Up", "Up", "Enter", "Up", "Up", "Enter"}) + "wait 500; png %DIR%/1_learning.png; "
        + "audiotest cut.wav; wait 500; png %DIR%/2_recording.png; "
        + "audiotest rest.wav; wait 500; png %DIR%/3_ended.png; ";
    const driverrun::DriverRun run("en", nullptr, script, [&](const QString& seed) {
        return writeWave(seed + "/cut.wav", word, samples.left(cut))
            && writeWave(seed + "/rest.wav", word, samples.mid(cut));
    });
    run.keepForReview("voicerecording", {"1_learning.png", "2_recording.png", "3_ended.png"});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const driverrun::Reference reference("en");
    const QRect body(0, 80, 480, 355);
    const QImage learning = run.frame("1_learning.png");
    const QImage recording = run.frame("2_recording.png");
    const QImage ended = run.frame("3_ended.png");

    for (const QImage& frame : {learning, recording, ended}) {
        EXPECT_TRUE(screentext::showsTitle(frame, MSG_VOICE_COMMANDS));
        EXPECT_TRUE(screentext::showsRow(frame, MSG_SENSITIVITY, "50%", body));
    }
    // The mark is the one change in the body while the word is open, and it goes with the word.
    const QRect mark = differingArea(learning, recording, body);
    EXPECT_TRUE(MARK_PLACE.contains(mark))
        << mark.x() << "," << mark.y() << " " << mark.width() << "x" << mark.height();
    EXPECT_GT(mark.width(), 8);
    EXPECT_GT(mark.height(), 8);
    EXPECT_EQ(differing(learning, ended, body), 0);
}

}  // namespace test_voicerecording_endtoend
