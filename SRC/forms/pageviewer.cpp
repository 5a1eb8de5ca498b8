#include "forms/pageviewer.h"

#include "forms/formhtmlviewer.h"

// The viewer linked into the program itself (the tests and tools; the desktop program has the
// module's instead).

Form* openPageViewer(const char* path)
{
    return new FormHtmlViewer(path);
}

Form* openHelpPage(const char* path, const char* fallback)
{
    FormHtmlViewer* form = new FormHtmlViewer(path);
    if (!form->viewer.hasDocument() && fallback)
        form->viewer.loadHtml(fallback, -1, 0);
    if (form->viewer.hasDocument())
        return form;
    delete form;
    return nullptr;
}
