/*
 * Opens the help page that belongs to a page number, in the user's language where possible.
 * RunHelp looks the number up in the path table, asks languageCode for the folder to use, and
 * builds one path for that language and one for English. Both go to openHelpPage; a form it
 * returns is handed to the form manager, and a null result leads to a status message instead. The
 * table's position is the page number, so entries must keep their places, and unused numbers hold
 * an empty string.
 */
#include "forms/txhelp.h"

#include "forms/pageviewer.h"
#include "gui/form.h"
#include "gui/formmanager.h"
#include "model/config.h"
#include "runtime/ioc.h"
#include "runtime/localecpp.h"
#include "runtime/messageids.h"
#include "runtime/stringcpp.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int ERROR_SECONDS = 3;

bool asciiLetters(const char* code)
{
    // The code must be NUL-terminated. An empty or one-letter code is rejected here, as is
    // anything longer than three letters.
    const size_t n = std::strlen(code);
    if (n < 2 || n > 3)
        return false;
    for (size_t i = 0; i < n; ++i) {
        // Plain range tests accept ASCII letters alone, so digits, dots and slashes cannot get
        // into the folder paths built from the code.
        const char c = code[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return true;
}

}  // namespace

// clang-format off
const char* const TxHelp::HTML_FILES[TxHelp::PAGE_COUNT] = {
    "",                                   // 0: no page
    "mainmenu/advprops/wlessmod.htm",     // 1
    "mainmenu/advprops/accelmtr.htm",     // 2
    "mainmenu/advprops/index.htm",        // 3
    "mainmenu/finetun/ailevtr.htm",       // 4
    "mainmenu/finetun/airdiff.htm",       // 5
    "mainmenu/tmrsnsr/alarms.htm",        // 6
    "apps/index.htm",                     // 7
    "mainmenu/apps/audplyer.htm",         // 8
    "mainmenu/model/bconf1.htm",          // 9
    "mainmenu/model/bconf2.htm",          // 10
    "mainmenu/model/bconf3.htm",          // 11
    "mainmenu/model/bconf4.htm",          // 12
    "rxset/binding.htm",                  // 13
    "mainmenu/finetun/buttrfly.htm",      // 14
    "rxset/condev.htm",                   // 15
    "mainmenu/system/config.htm",         // 16
    "mainmenu/apps/dataanal.htm",         // 17
    "intro/tatb.htm",                     // 18
    "mainmenu/finetun/deltamix.htm",      // 19
    "rxset/desc.htm",                     // 20
    "mainmenu/finetun/digitrim.htm",      // 21
    "mainmenu/tmrsnsr/disptele.htm",      // 22
    "mainmenu/finetun/dualexpo.htm",      // 23
    "rxset/failsafe.htm",                 // 24
    "intro/featur.htm",                   // 25
    "mainmenu/finetun/index.htm",         // 26
    "mainmenu/finetun/flgmodes.htm",      // 27
    "mainmenu/finetun/flgmtrm.htm",       // 28
    "mainmenu/apps/fmtuner.htm",          // 29
    "mainmenu/finetun/freemix.htm",       // 30
    "mainmenu/apps/games.htm",            // 31
    "mainmenu/finetun/gyrogov.htm",       // 32
    "mainmenu/apps/imgsld.htm",           // 33
    "index.htm",                          // 34
    "mainmenu/system/info.htm",           // 35
    "initset/initon.htm",                 // 36
    "initset/index.htm",                  // 37
    "rxset/install.htm",                  // 38
    "",                                   // 39: not used
    "intro/index.htm",                    // 40
    "mainmenu/apps/vandrel.htm",          // 41
    "",                                   // 42: not used
    "mainmenu/advprops/logsw.htm",        // 43
    "mainmenu/index.htm",                 // 44
    "mainmenu/tmrsnsr/mainscrt.htm",      // 45
    "mainmenu/apps/micphone.htm",         // 46
    "mainmenu/model/index.htm",           // 47
    "mainmenu/model/modelfx.htm",         // 48
    "mainmenu/model/modelimg.htm",        // 49
    "mainmenu/model/modelsel.htm",        // 50
    "initset/nav.htm",                    // 51
    "mainmenu/model/newmodel.htm",        // 52
    "mainmenu/advprops/othmopts.htm",     // 53
    "mainmenu/finetun/prgcrvs.htm",       // 54
    "rxset/rellix.htm",                   // 55
    "mainmenu/system/recvout.htm",        // 56
    "rxset/rftx.htm",                     // 57
    "rxset/rngtest.htm",                  // 58
    "rxset/index.htm",                    // 59
    "mainmenu/tmrsnsr/sensrlog.htm",      // 60
    "mainmenu/advprops/seqncr.htm",       // 61
    "mainmenu/model/servoasg.htm",        // 62
    "mainmenu/model/servobal.htm",        // 63
    "mainmenu/model/servocal.htm",        // 64
    "mainmenu/system/servorng.htm",       // 65
    "tipstrck/slcictrl.htm",              // 66
    "mainmenu/finetun/snaproll.htm",      // 67
    "mainmenu/advprops/sndevnt.htm",      // 68
    "mainmenu/advprops/sndpctrl.htm",     // 69
    "mainmenu/system/sndvol.htm",         // 70
    "mainmenu/model/swashmix.htm",        // 71
    "mainmenu/advprops/swsetup.htm",      // 72
    "mainmenu/system/syssnd.htm",         // 73
    "mainmenu/system/index.htm",          // 74
    "intro/techsu.htm",                   // 75
    "mainmenu/advprops/telectrl.htm",     // 76
    "tipstrck/thrtllck.htm",              // 77
    "mainmenu/finetun/thrtllim.htm",      // 78
    "mainmenu/tmrsnsr/timers.htm",        // 79
    "tipstrck/index.htm",                 // 80
    "mainmenu/tmrsnsr/index.htm",         // 81
    "initset/txoff.htm",                  // 82
    "initset/txon.htm",                   // 83
    "initset/txrst.htm",                  // 84
    "mainmenu/system/usb.htm",            // 85
    "mainmenu/apps/userapps.htm",         // 86
    "mainmenu/tmrsnsr/vario.htm",         // 87
    "mainmenu/system/viewinpt.htm",       // 88
    "mainmenu/advprops/voicecmd.htm",     // 89
    "mainmenu/tmrsnsr/voiceout.htm",      // 90
    "mainmenu/finetun/vtailmix.htm",      // 91
};
// clang-format on

void TxHelp::languageCode(char* out)
{
    // English is written first, so each early exit below leaves a usable answer in out.
    std::strcpy(out, "en");
    const char* code = config.language;
    if (!asciiLetters(code))
        return;
    // The longest result, "./Lang/" with three letters and the terminator, takes 11 bytes.
    char folder[16];
    std::snprintf(folder, sizeof folder, "./Lang/%s", code);
    FileFolder info;
    // The entry must exist, be a folder and not carry the system attribute; otherwise "en" stays.
    // A code that passes has at most three letters, so with its terminator it fits the four bytes
    // the caller provides.
    if (fileInfo(folder, &info) == 1 && (info.attributes & FILE_ATTR_FOLDER)
        && !(info.attributes & FILE_ATTR_SYSTEM))
        std::strcpy(out, code);
}

void TxHelp::RunHelp(uint8_t page)
{
    // The range is tested before the table is read, because page can be as high as 255. The last
    // test drops numbers without a page, such as 39 and 42.
    if (page < 1 || page >= PAGE_COUNT || !HTML_FILES[page][0])
        return;
    char language[4];
    languageCode(language);
    char path[96];
    // Page 5 with the language "de" gives "./Help/de/mainmenu/finetun/airdiff.htm". The buffer has
    // ample room, as the longest table entry is 30 characters.
    std::snprintf(path, sizeof path, "./Help/%s/%s", language, HTML_FILES[page]);
    char english[96];
    // The English path is built in any case; when the language is already "en", both paths are the
    // same.
    std::snprintf(english, sizeof english, "./Help/en/%s", HTML_FILES[page]);
    if (Form* form = openHelpPage(path, english)) {
        FormManager::instance()->addForm(form, true);
        return;
    }
    String message;
    message.assign(Locale::get(MSG_ERROR_OPENING_FILE)->text);  // "Error opening file"
    message.append("\n");
    // The message names the page relative to the language folder, since neither the language's
    // path nor the English one led to a form.
    message.append(HTML_FILES[page]);
    Form::setStatusMessage(message.text, ERROR_SECONDS);
}
