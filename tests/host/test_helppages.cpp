// The built-in help pages as the program installs them into a user-data folder: each page loads
// and lays out on the display, every link, style sheet and picture resolves inside ./Help/en/,
// nothing points outside or runs a script, the index reaches every page, and every help number
// that a screen of the menus sets has its page.

#include "hostdriver.h"  // first: the window's header takes Qt's application header before the firmware

#include "formharness.h"
#include "forms/formairbraileron.h"
#include "forms/formairbrelevator.h"
#include "forms/formairbrtuning.h"
#include "forms/formdataanalyzer.h"
#include "forms/formdataanalyzerconfig.h"
#include "forms/formsensortransmitter.h"
#include "forms/formsubmenus.h"
#include "forms/htmlpath.h"
#include "forms/htmlviewer.h"
#include "forms/menutables.h"
#include "forms/txhelp.h"
#include "gui/display.h"
#include "model/config.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace test_helppages {

namespace {

constexpr int VIEW_W = 460;
constexpr int VIEW_H = 375;

struct Pages {
    formharness::Harness h;
    std::map<std::string, std::string> files;  // path below Help/en -> contents

    Pages()
    {
        MainWindow::installHelpPages(QString::fromStdString(h.folder().path()));
        const QString root = QString::fromStdString(h.folder().path()) + "/Help/en/";
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                files[path.mid(root.size()).toStdString()] = f.readAll().toStdString();
        }
    }

    std::vector<std::string> htmlPages() const
    {
        std::vector<std::string> out;
        for (const auto& [path, text] : files)
            if (path.size() > 4 && path.compare(path.size() - 4, 4, ".htm") == 0)
                out.push_back(path);
        return out;
    }

    // The references of a page (href and src attributes, quoted or not) and of a sheet (url()).
    static std::vector<std::string> references(const std::string& text)
    {
        static const QRegularExpression attribute(
            R"re((?:href|src)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re",
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression url(R"re(url\(\s*['"]?([^'")]*))re",
                                            QRegularExpression::CaseInsensitiveOption);
        std::vector<std::string> out;
        for (const QRegularExpression* re : {&attribute, &url}) {
            auto m = re->globalMatch(QString::fromStdString(text));
            while (m.hasNext()) {
                const QRegularExpressionMatch match = m.next();
                for (int i = 1; i <= match.lastCapturedIndex(); ++i)
                    if (match.capturedStart(i) >= 0)
                        out.push_back(match.captured(i).toStdString());
            }
        }
        return out;
    }

    // The page a reference from `page` names below Help/en, or "" when it leaves the folder.
    static std::string resolve(const std::string& page, const std::string& reference)
    {
        const size_t slash = page.find_last_of('/');
        const std::string folder = "Help/en/" + (slash == std::string::npos ? "" : page.substr(0, slash));
        String2 joined;
        if (!htmlJoinPath(folder.c_str(), reference.c_str(), joined))
            return "";
        const std::string path = joined.c_str();
        return path.rfind("Help/en/", 0) == 0 ? path.substr(8) : "";
    }
};

TEST(HelpPages, EveryPageLaysOutAndEveryReferenceStaysInsideTheHelpFolder)
{
    Pages p;
    ASSERT_GT(p.htmlPages().size(), 20u);
    ASSERT_TRUE(p.files.count("style.css"));
    for (const auto& [path, text] : p.files) {
        SCOPED_TRACE(path);
        std::string lower = text;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        for (const char* banned : {"<script", "javascript", "://", "<iframe", "<object", "<embed", "@import",
                                   "<form", "onclick", "onload"})
            EXPECT_EQ(lower.find(banned), std::string::npos) << banned;
        for (const std::string& ref : Pages::references(text)) {
            EXPECT_EQ(ref.find_first_of(":#?"), std::string::npos) << ref;  // no scheme, fragment or query
            const std::string target = Pages::resolve(path, ref);
            EXPECT_FALSE(target.empty()) << ref;
            EXPECT_TRUE(p.files.count(target)) << ref << " -> " << target;
        }
    }
    for (const std::string& path : p.htmlPages()) {
        SCOPED_TRACE(path);
        DisplayAdapter root(nullptr);
        DisplayAdapter area(&root);
        area.setDimensions(10, 50, VIEW_W, VIEW_H);
        HTMLViewer viewer;
        ASSERT_TRUE(viewer.loadHtml(("Help/en/" + path).c_str(), -1, 0));
        EXPECT_EQ(viewer.mode(), HTMLViewer::MODE_HTML);
        viewer.drawHtml(&area, 20);
        EXPECT_GT(viewer.documentHeight(), 0);
        EXPECT_LE(viewer.document()->width(), VIEW_W);  // nothing wider than the display
        EXPECT_FALSE(viewer.caption().empty());         // a title
        EXPECT_GT(viewer.linkCount(), 0u);              // a way on
    }
}

TEST(HelpPages, IndexReachesEveryPage)
{
    Pages p;
    std::set<std::string> reached{"index.htm"};
    std::vector<std::string> todo{"index.htm"};
    while (!todo.empty()) {
        const std::string page = todo.back();
        todo.pop_back();
        for (const std::string& ref : Pages::references(p.files[page])) {
            const std::string target = Pages::resolve(page, ref);
            if (p.files.count(target) && target.size() > 4
                && target.compare(target.size() - 4, 4, ".htm") == 0 && reached.insert(target).second)
                todo.push_back(target);
        }
    }
    for (const std::string& page : p.htmlPages())
        EXPECT_TRUE(reached.count(page)) << page << " cannot be reached from the index";
}

TEST(HelpPages, EveryHelpNumberOfTheMenusScreensHasItsPage)
{
    Pages p;
    config.model.runState = 1;
    // Every screen the menus, the user menu and the Lua engine open: the menu table's.
    std::set<Link::Factory> factories;
    for (int index = 0; index < MENU_SCREENS; ++index)
        if (Link::Factory f = menuScreen(index).factory)
            factories.insert(f);
    ASSERT_GT(factories.size(), 60u);
    std::set<int> numbers;
    for (Link::Factory f : factories) {
        Form* form = f(nullptr);
        if (!form)
            continue;  // the games row opens nothing
        if (form->helpPage)
            numbers.insert(form->helpPage);
        delete form;
    }
    // The butterfly's sub-screens, opened by its links rather than by the menus, for an aeroplane
    // that has them.
    config.model.modelType = MODEL_AERO;
    config.model.wingType = 2;
    for (Form* form : {static_cast<Form*>(new FormAirbrAileron(nullptr)),
                       static_cast<Form*>(new FormAirbrElevator(nullptr)),
                       static_cast<Form*>(new FormAirbrTuning(nullptr))}) {
        EXPECT_EQ(form->helpPage, 14);
        numbers.insert(form->helpPage);
        delete form;
    }
    // Screens that only other screens open: the data analyzer's units, the transmitter's log options.
    {
        FormDataAnalyzer analyzer;
        FormDataAnalyzerConfig units(&analyzer);
        FormSensorTransmitter options(&config.model);
        numbers.insert(units.helpPage);
        numbers.insert(options.helpPage);
    }
    // The screens built so far set these; a later screen adds its own number.
    for (int expected :
         {2, 6, 14, 15, 16, 17, 32, 41, 45, 46, 49, 50, 60, 61, 67, 68, 69, 70, 73, 76, 87, 88, 89, 90})
        EXPECT_TRUE(numbers.count(expected)) << expected;
    for (int page : numbers) {
        ASSERT_LT(page, TxHelp::PAGE_COUNT);
        const std::string path = TxHelp::HTML_FILES[page];
        EXPECT_FALSE(path.empty()) << page;
        EXPECT_TRUE(p.files.count(path)) << "help page " << page << " (" << path << ") is missing";
    }
}

}  // namespace

}  // namespace test_helppages
