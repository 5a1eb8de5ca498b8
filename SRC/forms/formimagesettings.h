#pragma once

// "Model Image & Colors": the look of a model. The transparency of the main-screen tiles, the
// model picture, the colour profile (applied at once, so the screen previews it) and the
// background picture with its transparency. Opened from the model menu for the current model,
// and by the new-model wizard for the model being made, where F1 goes back and F5 forward.
// Every change is written into the model as it is made; Esc undoes nothing.

#include "gui/form.h"
#include "gui/media.h"
#include "runtime/messageids.h"

#include <cstdint>

class Buttonbox;
class Canvas;
class Intbox32;
class LinkSmall;
class Model;
class Row;
class Selectbox;

class FormImageSettings : public Form {
public:
    static constexpr int PICTURE_WIDTH = 225;  // both pictures are shown within this box
    static constexpr int PICTURE_HEIGHT = 182;
    static constexpr uint8_t HELP_PAGE = 49;
    static constexpr long RETURN_BACK = 1;     // the wizard's step back
    static constexpr long RETURN_FORWARD = 5;  // the wizard's step forward

    // model: the model to edit; null: the current model.
    explicit FormImageSettings(Model* model);
    ~FormImageSettings() override;

    static Form* instance(void*) { return new FormImageSettings(nullptr); }

    void buildMenu();
    bool buttonClicked(ButtonCode code, int repeat) override;
    long returnValue() override;
    // Closes the form; outside the wizard the current model's colour profile is applied again.
    void remove();

    // The change callbacks of the widgets.
    void selectedIndexChanged(FormComponent* sender);  // a "Select image" link
    void colorIndexChanged(FormComponent* sender);
    void transparencyIndexChanged(FormComponent* sender);
    void buttonIndexChanged(FormComponent* sender);  // the background switch

    // The canvas painters.
    void printModelImage(DisplayAdapter* adapter);
    void printBgImage(DisplayAdapter* adapter);
    // The background picture cut to fill PICTURE_WIDTH x PICTURE_HEIGHT; empty when it cannot
    // be loaded.
    void createBgImgThumbnail(const String& path);

    // The main-screen transparency in percent from the tiles' opacity 0..255, and back.
    static int transparencyOf(uint8_t opacity) { return 100 - (opacity * 100 + 128) / 255; }
    static uint8_t opacityOf(int transparency) { return uint8_t((25550 - transparency * 255) / 100); }

    // The widgets, for tests.
    Intbox32* screenTransparencyField() const { return screenTransparency; }
    Intbox32* backgroundTransparencyField() const { return bgTransparency; }
    Selectbox* profileField() const { return colorProfile; }
    Buttonbox* backgroundButton() const { return bgButton; }
    Canvas* modelCanvas() const { return modelPicture; }
    Canvas* backgroundCanvas() const { return bgPicture; }
    LinkSmall* modelLink() const { return modelSelect; }
    LinkSmall* backgroundLink() const { return bgSelect; }
    Row* backgroundTransparencyRow() const { return bgTransparencyRow; }
    const Media::MediaImage& backgroundThumbnail() const { return bgThumbnail; }
    bool inWizard() const { return wizard != 0; }

private:
    Model* model;
    Intbox32* bgTransparency = nullptr;
    Intbox32* screenTransparency = nullptr;
    Selectbox* colorProfile = nullptr;
    Buttonbox* bgButton = nullptr;
    Row* bgTransparencyRow = nullptr;
    LinkSmall* modelSelect = nullptr;
    LinkSmall* bgSelect = nullptr;
    Canvas* modelPicture = nullptr;
    Canvas* bgPicture = nullptr;
    uint8_t wizard;
    uint8_t back = 0;
    uint8_t forward = 0;
    Media::MediaImage bgThumbnail;

    Frame* addSection(LocaleMessages title, uint8_t titlePadding);
    Row* addTransparencyRow(Frame* section, int value, Intbox32** field);
    LinkSmall* addSelectLink(Frame* section);
    void addScreenSection();
    void addModelSection();
    void addProfileSection();
    void addBackgroundSection();
    void showBackground(bool shown);
    int16_t modelPictureHeight() const;
    void printPicture(DisplayAdapter* adapter, const Media::MediaImage& picture, const String& path);
};
