#include "commalocale.h"

#include "childprocess.h"

#include <fstream>

bool compileCommaDecimalLocale(const std::string& folder)
{
    std::ofstream(folder + "/comma.src") << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \"\"\n"
                                            "grouping -1\nEND LC_NUMERIC\n";
    // With -c localedef writes the locale despite its warnings (the other categories are left
    // out), and then ends with a warning's exit code: the written file tells.
    ChildProcess localedef;
    if (!localedef.start(
            "localedef",
            {"-c", "-i", folder + "/comma.src", "-f", "ANSI_X3.4-1968", folder + "/" + COMMA_LOCALE})
        || !localedef.waitForFinished())
        return false;
    return std::ifstream(folder + "/" + COMMA_LOCALE + "/LC_NUMERIC").good();
}
