/*
 * Draws the stored distances of the voice command templates directly through the display adapter
 * and changes none of them. The keys only alter page and graph, and printForm picks what to draw
 * from these two, reading the data anew on every call. Each change of page or graph has to be
 * followed by setKeyKinds, or the soft keys would show the former state.
 */
#include "audio/formvoicerecognitiontest.h"

#include "audio/soundformparts.h"
#include "audio/voicerecognition.h"
#include "audio/voicerecognitiondata.h"
#include "model/config.h"
#include "model/model_switches.h"

namespace {

constexpr uint8_t HELP_PAGE = 89;
constexpr int LEFT = 10;
constexpr int TOP = 5;
constexpr int DISTANCE_X[VoiceRecognitionData::SAMPLES] = {35, 135, 235};
constexpr int NOISE_LEVEL_DB = 10;

}  // namespace

FormVoiceRecognitionTest::FormVoiceRecognitionTest(bool graphPage)
    : graph(graphPage ? 1 : 0), data(&config.voiceRecognition)
{
    setTitle(Locale::get(MSG_VOICE_COMMANDS));
    helpPage = HELP_PAGE;
    soundform::setPanel(*this, false);
    setSoftKeys({NO_KEY, iconKey(Images::ButtonLeft), iconKey(Images::ButtonRight), iconKey(Images::Graph),
                 textKey(MSG_OK)});
    // Comes after setSoftKeys because it overrides the types of keys just installed.
    setKeyKinds();
}

FormVoiceRecognitionTest::~FormVoiceRecognitionTest() = default;

// The arrow to the other page is highlighted, the graph key in its toggled colours while on.
void FormVoiceRecognitionTest::setKeyKinds()
{
    softKey(F2).type = page == 0 ? SOFTKEY_IMAGE : SOFTKEY_ICON_ALT;
    softKey(F3).type = page == 0 ? SOFTKEY_ICON_ALT : SOFTKEY_IMAGE;
    softKey(F4).type = graph ? SOFTKEY_ICON_EDIT : SOFTKEY_ICON_ALT;
}

bool FormVoiceRecognitionTest::buttonClicked(ButtonCode code, int repeat)
{
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    // Both arrows also leave the graph page. They set the page outright rather than stepping, so
    // the left arrow on page 0 has nowhere further to go.
    case KEY_2:
        graph = 0;
        page = 0;
        break;
    case KEY_3:
        graph = 0;
        page = 1;
        break;
    case KEY_4:
        // The page is left alone, so a second press returns to the same eight commands.
        graph = graph ? 0 : 1;
        break;
    default:
        // Returns before setKeyKinds, since neither page nor graph has changed on this path.
        return closeOnKey5OrEsc(code);
    }
    setKeyKinds();
    return true;
}

// The command number indexes the names and the distances alike, so it must be valid for both. y is
// relative to the form's origin.
void FormVoiceRecognitionTest::printRow(DisplayAdapter* adapter, int command, int y)
{
    const Font_Enum font = Font::getFont(UI_FONT_SMALL);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->string(o.x + LEFT, o.y + y, VOICECMD_NAMES[command], font);
    for (int s = 0; s < VoiceRecognitionData::SAMPLES; ++s) {
        // Tested before the distance is read, so an unrecorded template shows "..." and not a
        // number.
        if (!data->isFilled(command, s)) {
            adapter->string(o.x + DISTANCE_X[s], o.y + y, Locale::get(MSG_ELLIPSIS)->text, font);
            continue;
        }
        const float d = data->distances[command][s];
        adapter->number(voiceTruncated(d), o.x + DISTANCE_X[s], o.y + y, font, nullptr);
    }
}

void FormVoiceRecognitionTest::printForm(DisplayAdapter* adapter)
{
    Form::printForm(adapter);
    setColor(adapter, COLOR_TEXT);
    const DisplayAdapter::PositionOffset o = adapter->origin();
    const Font_Enum bold = Font::getFont(UI_FONT_BOLD);
    const Font_Enum small = Font::getFont(UI_FONT_SMALL);
    String noise(Locale::get(MSG_NOISE_LEVEL)->text);
    noise.append(": ");
    noise.int2string(NOISE_LEVEL_DB, 0, 0, '.', false);
    noise.append("dB");
    // Placed one bold line down on both pages, which leaves the top line free for the table's
    // heading.
    adapter->string(o.x + LEFT, o.y + Font::getFontHeight(bold) + TOP, noise.text, small);
    if (graph)
        return;
    adapter->string(o.x + LEFT, o.y + TOP, Locale::get(MSG_KEYWORD_DISTANCES)->text, bold);
    // The rows start below the heading and the noise line. With font heights of 20 and 16, for
    // instance, that is 20 + 16 + 5 = 41, and row 3 lands at 89. On page 1 that row is command 1 *
    // 8 + 3 = 11.
    const int first = Font::getFontHeight(bold) + Font::getFontHeight(small) + TOP;
    for (int r = 0; r < ROWS_PER_PAGE; ++r)
        printRow(adapter, page * ROWS_PER_PAGE + r, first + r * Font::getFontHeight(small));
}
