// The page viewer module's one exported symbol (everything else in it is hidden, so its calls
// stay inside it; what it needs of the firmware comes from the program).

#include "forms/pageviewer.h"
#include "pageviewermodule.h"

extern "C" __attribute__((visibility("default"))) const PageViewerEntry* orvaPageViewerEntry()
{
    static const PageViewerEntry entry = {openPageViewer, openHelpPage};
    return &entry;
}
