/*
 * Builds four framed sections of widgets over one Model and keeps the two in step through change
 * callbacks. The add functions store pointers to the widgets, and callbacks shared by two widgets
 * compare the sender with those pointers to know which field to write. Writes to the model sit
 * between Model::startEditing and finishEditing, and the widgets or the applied colour profile are
 * refreshed afterwards. The canvas painters read the model's paths when they draw; the background
 * comes from the thumbnail kept in bgThumbnail, so a new path needs a new thumbnail and a new
 * canvas height. Closing goes through remove, which puts the current model's colours back outside
 * the wizard.
 */
#include "forms/formimagesettings.h"

#include "gui/buttonbox.h"
#include "gui/canvas.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/formmanager.h"
#include "gui/formselectfile.h"
#include "gui/frame.h"
#include "gui/image.h"
#include "gui/intbox32.h"
#include "gui/label.h"
#include "gui/link.h"
#include "gui/metrics.h"
#include "gui/row.h"
#include "gui/selectbox.h"
#include "gui/theme.h"
#include "model/config.h"
#include "model/model.h"
#include "platform/lcd.h"
#include "runtime/ioc.h"
#include "runtime/json.h"
#include "runtime/localecpp.h"

namespace {

// Preset as the chosen path before the file chooser opens.
constexpr const char* PICTURE_FOLDER = "./Img";
constexpr const char* PICTURE_EXTENSIONS = "jpg,jpeg,png";
constexpr const char* ARROW = " >>";
constexpr uint32_t PICTURE_GREY = 0xFF777777;  // the frame and the path of both pictures
constexpr int PICTURE_X = 15;
constexpr int PATH_GAP = 10;  // between the picture's frame and its path
constexpr int SECTION_GAP = 5;
constexpr int CANVAS_GAP = 4;
constexpr uint8_t MAIN_TITLE_PADDING = 10;
constexpr uint8_t PROFILE_TITLE_PADDING = 2;

// Used both when the section is built and after a press, so the switch shows the same picture for
// the same stored state.
const Image* backgroundButtonImage(uint8_t on)
{
    return on ? &Images::ConfirmSmall : &Images::RejectSmall;
}

}  // namespace

// The wizard flag is read through the member model, which works because the class declares model
// before wizard and members are initialised in that order. Moving wizard above model in the class
// would read an unset pointer.
FormImageSettings::FormImageSettings(Model* edited)
    : model(edited ? edited : &config.model), wizard(model->creationFlags & CREATION_WIZARD_NEW ? 1 : 0)
{
    // The wizard gets a key at each end for its two directions; outside it the single OK key
    // closes the form.
    if (wizard)
        setSoftKeys({iconKey(Images::Backward), NO_KEY, NO_KEY, NO_KEY, iconKey(Images::Forward)});
    else
        setSoftKeys({NO_KEY, NO_KEY, NO_KEY, NO_KEY, textKey(MSG_OK)});
    helpPage = HELP_PAGE;
    setTitle(Locale::get(MSG_MODEL_IMAGE_COLORS));
    // Needs model to be set, because the sections read their starting values from it while they
    // are built.
    buildMenu();
}

FormImageSettings::~FormImageSettings() = default;

// ---- building ------------------------------------------------------------------------------------

void FormImageSettings::buildMenu()
{
    addScreenSection();
    addComponent(new Spacer(1, SECTION_GAP));
    addModelSection();
    addComponent(new Spacer(1, SECTION_GAP));
    addProfileSection();
    addComponent(new Spacer(1, SECTION_GAP));
    addBackgroundSection();
}

// Adds an empty panel to the form and returns it for the caller to fill. A title of 0 leaves the
// heading out, as the background section does because its heading shares a row with the switch.
Frame* FormImageSettings::addSection(LocaleMessages title, uint8_t titlePadding)
{
    Frame* section = new Frame(-1, SECTION_PADDING, false, false);
    section->frameStyle = STYLE_ROUNDED | STYLE_FILL_ROLE;
    section->fillColor = COLOR_PANEL;
    if (title)
        section->addComponent(new Label(Locale::get(title)->text, false, titlePadding, Font::getFont(1)));
    addComponent(section);
    return section;
}

// "Transparency" and a field 0..100 %.
Row* FormImageSettings::addTransparencyRow(Frame* section, int value, Intbox32** field)
{
    Row* row = new Row();
    row->addComponent(new Label(Locale::get(MSG_TRANSPARENCY)->text, false, TEXT_PADDING, Font::getFont(0)));
    Intbox32* box = new Intbox32(0, 100, value, 1, 3, Locale::get(MSG_PERCENT), Font::getFont(0));
    box->flags |= Intbox32::FLAG_NO_ARROW;
    // Both transparency fields report to the same callback, which tells them apart by the pointer
    // handed back through field.
    box->onChange(this, &FormImageSettings::transparencyIndexChanged);
    row->addComponent(box);
    section->addComponent(row);
    *field = box;
    return row;
}

// Both links made here share selectedIndexChanged, so the caller has to keep the returned pointer:
// modelSelect is what the callback compares the sender with.
LinkSmall* FormImageSettings::addSelectLink(Frame* section)
{
    String text(*Locale::get(MSG_SELECT_IMAGE));
    text.append(ARROW);
    LinkSmall* link = new LinkSmall(text, false, TEXT_PADDING, Font::getFont(0));
    link->onChange(this, &FormImageSettings::selectedIndexChanged);
    section->addComponent(link);
    return link;
}

void FormImageSettings::addScreenSection()
{
    Frame* section = addSection(MSG_MAIN_SCREEN, MAIN_TITLE_PADDING);
    // The model holds opacity while the field shows transparency, so the value is converted on the
    // way in: 255 gives 0 % and 0 gives 100 %.
    addTransparencyRow(section, transparencyOf(model->mpUiOpacity), &screenTransparency);
}

void FormImageSettings::addModelSection()
{
    Frame* section = addSection(MSG_MODEL_IMAGE, MAIN_TITLE_PADDING);
    section->addComponent(new Spacer(1, CANVAS_GAP));
    // The canvas calls back into printModelImage to draw. Its height is that of the picture, or 0
    // for a model without one, so the section then keeps no room for it.
    modelPicture = new Canvas(
        Canvas::Painter::fromMember<FormImageSettings, &FormImageSettings::printModelImage>(this),
        modelPictureHeight());
    section->addComponent(modelPicture);
    section->addComponent(new Spacer(1, CANVAS_GAP));
    modelSelect = addSelectLink(section);
}

void FormImageSettings::addProfileSection()
{
    Frame* section = addSection(MSG_COLOR_PROFILE, PROFILE_TITLE_PADDING);
    section->addComponent(new Spacer(1, CANVAS_GAP));
    // The model's profile is previewed while the form is open. Applied first: that also fills
    // the list of profiles the choice offers.
    config.setColorProfile(model->colorP2);
    const char* const* names = nullptr;
    const int count = GetColorProfileNames(&names);
    colorProfile = new Selectbox(names, count, Font::getFont(0), true);
    const int index = GetColorIndexOf(model->colorP2);
    // A negative index means the stored profile is not in the list. The first entry is then shown,
    // but the model keeps its own value until the user makes a choice.
    colorProfile->setIndex(index < 0 ? 0 : index);
    colorProfile->onChange(this, &FormImageSettings::colorIndexChanged);
    Row* row = new Row();
    Spacer* flexible = new Spacer(0, 1);
    flexible->focusFlags |= FOCUS_STRETCH;
    row->addComponent(flexible);
    row->addComponent(colorProfile);
    section->addComponent(row);
}

void FormImageSettings::addBackgroundSection()
{
    Frame* section = addSection(0, 0);
    Row* switchRow = new Row();
    switchRow->addComponent(
        new Label(Locale::get(MSG_BACKGROUND_IMAGE)->text, false, TEXT_PADDING, Font::getFont(1)));
    bgButton = new Buttonbox(nullptr, backgroundButtonImage(model->imgBg), Font::getFont(0));
    bgButton->onChange(this, &FormImageSettings::buttonIndexChanged);
    switchRow->addComponent(bgButton);
    section->addComponent(switchRow);
    section->addComponent(new Spacer(1, CANVAS_GAP));
    // Has to come before the canvas is made, since the canvas takes its height from the thumbnail.
    createBgImgThumbnail(model->imgBgPath);
    bgPicture
        = new Canvas(Canvas::Painter::fromMember<FormImageSettings, &FormImageSettings::printBgImage>(this),
                     int16_t(bgThumbnail.height));
    section->addComponent(bgPicture);
    section->addComponent(new Spacer(1, CANVAS_GAP));
    bgSelect = addSelectLink(section);
    // Unlike the screen's opacity, this value is stored as a percentage and needs no conversion.
    bgTransparencyRow = addTransparencyRow(section, model->imgBgT, &bgTransparency);
    // Comes last because it uses the canvas, the link and the transparency row created above.
    showBackground(model->imgBg != 0);
}

// Changes visibility alone: the path and transparency stay in the model, so switching the
// background on again brings back the same picture.
void FormImageSettings::showBackground(bool shown)
{
    bgPicture->setVisible(shown);
    bgSelect->setVisible(shown);
    bgTransparencyRow->setVisible(shown);
}

int16_t FormImageSettings::modelPictureHeight() const
{
    return model->img.length ? int16_t(GetModelImage(model->img, 1)->height) : int16_t(0);
}

void FormImageSettings::createBgImgThumbnail(const String& path)
{
    // The full-size picture lives just for this call; the form keeps the reduced copy. Resetting
    // that copy first means a refused or failed load cannot leave the previous picture on show.
    Media::MediaImage loaded;
    bgThumbnail.reset();
    // The model file names the picture: nothing outside the user-data folder is read.
    if (isUserDataPath(path.text) && Media::MediaImage::createImageFromFile(&loaded, path.text) == 0)
        loaded.getResized(&bgThumbnail, PICTURE_WIDTH, PICTURE_HEIGHT, Media::RESIZE_CROP);
}

// ---- changes -------------------------------------------------------------------------------------

void FormImageSettings::selectedIndexChanged(FormComponent* sender)
{
    // Only a path the model file can hold back: the chooser refuses a longer one at once, where
    // the save would cut it and lose the picture at the next load.
    String chosen(JSON_MAX_STRING + 1);
    chosen.assign(PICTURE_FOLDER);
    FormManager* manager = FormManager::instance();
    // The chooser writes its result into chosen through the pointer. The return value is read
    // straight after this call, so the code relies on addForm coming back once the chooser has
    // closed.
    manager->addForm(new FormSelectFile(&chosen, PICTURE_EXTENSIONS, true, false, false, true), true);
    // Zero means nothing was chosen, and the model is left untouched.
    if (manager->returnValue == 0)
        return;
    Model* m = model;
    Model::startEditing();
    if (sender == modelSelect)
        m->img.assign(chosen);
    else
        m->imgBgPath.assign(chosen);
    m->finishEditing(true);
    if (sender == modelSelect) {
        // The new picture may be taller or shorter than the old one, or the first one after a
        // height of 0, so the canvas is sized again.
        modelPicture->fixedHeight = modelPictureHeight();
    } else {
        // Thumbnail first, then height: the other way round the canvas would keep the size of the
        // previous picture.
        createBgImgThumbnail(m->imgBgPath);
        bgPicture->fixedHeight = int16_t(bgThumbnail.height);
    }
}

void FormImageSettings::colorIndexChanged(FormComponent*)
{
    const ColorProfile* profile = GetColorProfile(colorProfile->index);
    Model::startEditing();
    // The model stores the profile's id and not its place in the list; buildMenu's section turns
    // the id back into an index. Without a profile at that index, 0 is stored.
    model->colorP2 = profile ? uint8_t(profile->id) : 0;
    model->finishEditing(true);
    config.setColorProfile(model->colorP2);
}

void FormImageSettings::transparencyIndexChanged(FormComponent* sender)
{
    Model::startEditing();
    // The screen value goes back to opacity: 50 % gives (25550 - 12750) / 100 = 128, and
    // transparencyOf(128) gives 50 again.
    if (sender == screenTransparency)
        model->mpUiOpacity = opacityOf(screenTransparency->value);
    else
        model->imgBgT = uint8_t(bgTransparency->value);
    model->finishEditing(true);
}

void FormImageSettings::buttonIndexChanged(FormComponent*)
{
    // Only a press counts; the flag is cleared so that the next press is one again.
    if (!bgButton->checked)
        return;
    bgButton->checked = 0;
    Model::startEditing();
    // Any non-zero value counts as on and goes to 0, so the stored value is 0 or 1 after a press.
    model->imgBg = model->imgBg ? 0 : 1;
    const uint8_t on = model->imgBg;
    model->finishEditing(true);
    bgButton->image = backgroundButtonImage(on);
    showBackground(on != 0);
}

// ---- keys ------------------------------------------------------------------------------------------

bool FormImageSettings::buttonClicked(ButtonCode code, int repeat)
{
    // The base form, and through it the widgets, gets the key first; what follows handles the keys
    // it leaves over.
    if (Form::buttonClicked(code, repeat))
        return true;
    switch (code) {
    case KEY_ESC:
        // Set outside the wizard too, but returnValue looks at it just in the wizard.
        back = 1;
        remove();
        return true;
    // Outside the wizard the key has no function here, yet it still counts as handled.
    case KEY_1:
        if (wizard) {
            back = 1;
            remove();
        }
        return true;
    case KEY_5:
        if (wizard)
            forward = 1;
        remove();
        return true;
    default:
        return false;
    }
}

void FormImageSettings::remove()
{
    removeForm();
    // The edited model may not be the current one, and its profile was applied as a preview. In
    // the wizard the preview is kept, so the following step appears in the new model's colours.
    if (!wizard)
        config.setColorProfile(config.model.colorP2);
}

long FormImageSettings::returnValue()
{
    // Back is tested before forward. Outside the wizard forward is not set, so the result is 0.
    if (wizard && back)
        return RETURN_BACK;
    return forward ? RETURN_FORWARD : 0;
}

// ---- drawing ---------------------------------------------------------------------------------------

void FormImageSettings::printModelImage(DisplayAdapter* adapter)
{
    if (model->img.length == 0)
        return;
    printPicture(adapter, *GetModelImage(model->img, 1), model->img);
}

void FormImageSettings::printBgImage(DisplayAdapter* adapter)
{
    if (model->imgBgPath.length == 0)
        return;
    printPicture(adapter, bgThumbnail, model->imgBgPath);
}

// The picture at the canvas's left with a frame, its path beside it.
void FormImageSettings::printPicture(DisplayAdapter* adapter, const Media::MediaImage& picture,
                                     const String& path)
{
    if (picture.isEmpty())
        return;
    // The rectangle and the text take positions with the canvas origin added, whereas drawBitmap
    // is given the position within the canvas.
    const DisplayAdapter::PositionOffset o = adapter->origin();
    adapter->drawBitmap(picture.pixels, PICTURE_X, 0, picture.width, picture.height, uint8_t(255),
                        picture.bpp);
    Current_Color = PICTURE_GREY;
    adapter->rectangle(o.x + PICTURE_X, o.y, picture.width, picture.height);
    // The path starts 10 pixels right of the frame: for a picture 225 wide that is 15 + 225 + 10 =
    // 250. Its top is at half the canvas height.
    adapter->string(o.x + PICTURE_X + picture.width + PATH_GAP, o.y + adapter->getHeight() / 2, path.text,
                    Font::getFont(3));
}
