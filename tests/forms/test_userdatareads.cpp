// Every reader of user-data files stays inside the folder: a symbolic link planted at the file's
// own name or at a folder on its way is refused, so a page, a picture or a settings file can never
// show what lies outside (such as /etc/passwd behind a help page's name).
#include "bmpfile.h"
#include "formharness.h"
#include "forms/htmlviewer.h"
#include "gui/image.h"
#include "gui/media.h"
#include "model/config.h"
#include "model/model.h"
#include "picturefiles.h"
#include "runtime/localecpp.h"
#include "runtime/sdram_allocator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace test_userdatareads {

namespace {

using formharness::Harness;
namespace fs = std::filesystem;

struct Reader {
    const char* what;
    const char* path;            // the user-data file it reads, at most one folder deep
    std::string (*content)();    // what a sound file of that kind holds
    std::function<bool()> read;  // whether the reader took the file
};

std::string helpPage()
{
    return "<html><body><p>secret</p></body></html>";
}

std::string jpeg()
{
    return encodeJpeg(16, 16, 200, 0, 0);
}

std::string bitmap()
{
    return bmpfile::solid(16, 4);
}

std::string modelFile()
{
    return R"({"Global":{"Type":"Global","Name":"Outside"}})";
}

std::string languageFile()
{
    return R"([{"id":1,"text":"Outside"}])";
}

std::string configFile()
{
    return R"({"Volume":3})";
}

bool readsHelp()
{
    HTMLViewer viewer;
    return viewer.loadHtml("Help/page.htm", -1, 0);
}

bool readsJpeg()
{
    uint8_t* pixels = nullptr;
    uint32_t w = 0;
    uint32_t h = 0;
    const int r = Media::createJpgFromFile(&pixels, &w, &h, "Img/x.jpg", false);
    if (pixels)
        sdram_free(pixels);
    return r == 0;
}

bool readsBitmap()
{
    Image* image = nullptr;
    const int r = LoadBitmap("Img/x.bmp", &image);
    if (image)
        FreeBitmap(image);
    return r == 0;
}

bool readsModel()
{
    Model model(short(config.channelCount));
    return model.load("Model/x.jsn", true) == 0;
}

bool readsLanguage()
{
    const bool read = locale.setLocaleFromFile("de") == 0
        && std::string(Locale::get(LocaleMessages(0))->text) == "Outside";
    locale.setLocaleFromFile("en");
    return read;
}

bool readsConfig()
{
    return config.load() == 0;
}

const Reader READERS[] = {
    {"help page", "Help/page.htm", helpPage, readsHelp},
    {"JPEG picture", "Img/x.jpg", jpeg, readsJpeg},
    {"bitmap", "Img/x.bmp", bitmap, readsBitmap},
    {"model file", "Model/x.jsn", modelFile, readsModel},
    {"language file", "Lang/de/lang.jsn", languageFile, readsLanguage},
    {"configuration", "Config.jsn", configFile, readsConfig},
};

// Where the link goes in: at the file's own name, or as the first folder of its path.
enum class Plant { None, AtName, OnTheWay };

void plant(const Harness& h, const Reader& r, Plant how)
{
    const fs::path outside
        = fs::path(h.folder().path()).parent_path() / ("outside_" + std::to_string(::getpid()));
    const fs::path name(r.path);
    fs::remove_all(outside);
    fs::remove_all(name.has_parent_path() ? *name.begin() : name);
    switch (how) {
    case Plant::None:
        h.folder().writeFile(r.path, r.content());
        break;
    case Plant::AtName:
        fs::create_directories(outside);
        h.folder().writeFile("../" + outside.filename().string() + "/" + name.filename().string(),
                             r.content());
        if (name.has_parent_path())
            fs::create_directories(name.parent_path());
        fs::create_symlink(outside / name.filename(), name);
        break;
    case Plant::OnTheWay: {
        const fs::path first = *name.begin();
        fs::create_directories(outside / name.parent_path().lexically_relative(first));
        h.folder().writeFile(
            "../" + outside.filename().string() + "/" + name.lexically_relative(first).string(), r.content());
        fs::create_symlink(outside, first);
        break;
    }
    }
}

void removeOutside(const Harness& h)
{
    fs::remove_all(fs::path(h.folder().path()).parent_path() / ("outside_" + std::to_string(::getpid())));
}

TEST(UserDataReads, FollowNoLinkAtTheNameOrOnTheWay)
{
    Harness h;
    for (const Reader& r : READERS) {
        SCOPED_TRACE(r.what);
        plant(h, r, Plant::None);
        EXPECT_TRUE(r.read()) << "the reader takes the file itself";
        plant(h, r, Plant::AtName);
        EXPECT_FALSE(r.read()) << "link at the name";
        if (fs::path(r.path).has_parent_path()) {
            plant(h, r, Plant::OnTheWay);
            EXPECT_FALSE(r.read()) << "link on the way";
        }
        removeOutside(h);
    }
}

// A file the user picks in the host's file dialog is named by its absolute path and read as chosen.
TEST(UserDataReads, AnAbsolutePathFromTheFileDialogIsRead)
{
    Harness h;
    h.folder().writeFile("Pick/x.jsn", modelFile());
    const std::string chosen = h.folder().path() + "/Pick/x.jsn";
    Model model(short(config.channelCount));
    EXPECT_EQ(model.load(chosen.c_str(), true), 0);
}

}  // namespace

}  // namespace test_userdatareads
