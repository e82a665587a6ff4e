// The steps language of the console host (a steps file's "select N",
// "next", "key NAME", "idle MS", "screenshot" ...; docs/console-host.md)
// and the screenshot of every page of a run without steps.
#include "steps.h"

#include <console_host/host.h>
#include <console_host/sheet.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace console_host {

namespace {

// Turns a key name into Qt's key code. A single character not in the table is raised to upper
// case, as Qt's letter codes equal the capitals: "a" and "A" both give 0x41. Longer unknown names
// and an empty one give 0, which the caller treats as an error.
int KeyOf(const std::string& name)
{
    static const std::pair<const char*, int> keys[] = {
        {"F1", Qt::Key_F1},         {"Tab", Qt::Key_Tab},   {"Return", Qt::Key_Return},
        {"Escape", Qt::Key_Escape}, {"Left", Qt::Key_Left}, {"Right", Qt::Key_Right},
        {"Up", Qt::Key_Up},         {"Down", Qt::Key_Down}, {"Space", Qt::Key_Space}};
    for (const auto& key : keys)
        if (name == key.first)
            return key.second;
    return name.size() == 1 ? int(QChar(name[0]).toUpper().unicode()) : 0;
}

std::string Screenshot(Sheet& sheet, const std::string& folder, const std::string& name)
{
    QDir().mkpath(QString::fromStdString(folder));
    const std::string path = folder + "/" + name + ".png";
    sheet.Grab().save(QString::fromStdString(path));
    return path;
}

// The page number has two digits so that files sort in page order: page 2 of a "Cluster" sheet
// gives "Cluster-02-" followed by its window id, or by "page" when it has none, as after a failed
// creation.
std::string PageShotName(Sheet& sheet, long index)
{
    char number[8];
    std::snprintf(number, sizeof number, "%02ld", index);
    std::string id = sheet.WindowId(index);
    return sheet.Label() + "-" + number + "-" + (id.empty() ? "page" : id);
}

// The steps file's "wait MS": the event loop runs for MS milliseconds,
// whatever the page does meanwhile.
void WaitStep(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.setSingleShot(true);
    // The time left is worked out from the clock in each round, since handling events takes time
    // itself. The timer wakes a silent loop after at most 20 ms; a quiet wait of 50 ms sleeps
    // roughly 20, 20 and 10.
    for (qint64 left = milliseconds; left > 0; left = milliseconds - timer.elapsed()) {
        wake.start(int(std::min<qint64>(left, 20)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

} // namespace

// Runs the steps in file order. A step the sheet refuses, such as a "next" that fails validation,
// does not end the run; a malformed or unknown one does, with kExitUsage, and the steps before it
// have taken effect by then.
int RunSteps(Host& host, Sheet& sheet, const std::string& stepsFile, const std::string& screenshots)
{
    std::ifstream in(stepsFile);
    if (!in) {
        host.GetReport().Error(0, "cannot read " + stepsFile);
        return console_host::kExitUnreadableFile;
    }
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        std::istringstream words(text);
        std::string step;
        if (!(words >> step) || step[0] == '#')
            continue;
        host.GetReport().Note("step " + text);
        // Once the sheet is closed the remaining steps are dropped and the run still counts as
        // good; the first dropped one has already been noted.
        if (sheet.IsClosed())
            break;
        if (step == "select") {
            long index = 0;
            words >> index;
            sheet.Select(index);
        } else if (step == "next") {
            sheet.Next();
        } else if (step == "back") {
            sheet.Back();
        } else if (step == "finish") {
            sheet.Finish();
        } else if (step == "apply") {
            sheet.Apply();
        } else if (step == "ok") {
            sheet.Ok();
        } else if (step == "cancel") {
            sheet.Cancel();
        } else if (step == "read-only") {
            // A bare "read-only" leaves the 1 in place and switches the mode on. "read-only 0"
            // switches it off, and so does a word that is no number, since a failed extraction
            // stores 0.
            int flag = 1;
            words >> flag;
            sheet.SendReadOnly(sheet.Current(), flag != 0);
        } else if (step == "key") {
            std::string name;
            words >> name;
            const int key = KeyOf(name);
            if (key == 0) {
                host.GetReport().Error(0, "steps line " + std::to_string(number) +
                                              ": unknown key " + name);
                return console_host::kExitUsage;
            }
            // Looked up once for both events: the press may move the focus, as Tab does, and the
            // release must still reach the widget that got the press.
            QWidget* target = sheet.KeyTarget();
            // Text fields insert the event's text, not its key code, so "a" is sent with key A and
            // the text "a" as written. Named keys other than Space carry no text.
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier,
                            name.size() == 1       ? QString::fromStdString(name)
                            : key == Qt::Key_Space ? QStringLiteral(" ")
                                                   : QString());
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
        } else if (step == "wait" || step == "idle") {
            int milliseconds = -1;
            if (!(words >> milliseconds) || milliseconds < 0) {
                host.GetReport().Error(0, "steps line " + std::to_string(number) + ": " + step +
                                              " needs a number of milliseconds");
                return console_host::kExitUsage;
            }
            // "wait" lasts its full time, while "idle" ends as soon as the page has settled.
            // Running out of time is noted and the steps go on.
            if (step == "wait")
                WaitStep(milliseconds);
            else if (!sheet.WaitIdle(milliseconds))
                host.GetReport().Note("page " + std::to_string(sheet.Current()) +
                                      " stayed busy: " + sheet.WindowId(sheet.Current()));
        } else if (step == "screenshot") {
            std::string name;
            words >> name;
            if (screenshots.empty()) {
                host.GetReport().Error(0, "screenshot without --screenshots");
                // A missing folder is reported but does not stop the steps, unlike a step that
                // cannot be understood.
                continue;
            }
            // Lets a page finish its work and painting first; after five seconds the picture is
            // taken whatever the state.
            sheet.WaitIdle(5000);
            host.GetReport().Note(
                "screenshot " +
                Screenshot(sheet, screenshots,
                           name.empty() ? PageShotName(sheet, sheet.Current()) : name));
        } else {
            host.GetReport().Error(0, "steps line " + std::to_string(number) + ": unknown step " +
                                          step);
            return console_host::kExitUsage;
        }
    }
    return console_host::kExitOk;
}

// One screenshot per page: select it, wait until idle, grab the sheet.
void ShootEveryPage(Host& host, Sheet& sheet, const std::string& folder)
{
    for (long i = 0; i < sheet.PageCount() && !sheet.IsClosed(); ++i) {
        // Page 0 was selected when the sheet was opened. A wizard must advance through Next, so
        // its pages are validated as for a user, and one that refuses ends the series there; a
        // sheet can go to any page directly.
        if (i > 0 && !(sheet.IsWizard() ? sheet.Next() : sheet.Select(i))) {
            host.GetReport().Note("page " + std::to_string(i) + " not reached");
            break;
        }
        if (!sheet.WaitIdle(5000))
            host.GetReport().Note("page " + std::to_string(i) +
                                  " stayed busy: " + sheet.WindowId(i));
        host.GetReport().Note("screenshot " + Screenshot(sheet, folder, PageShotName(sheet, i)));
    }
    if (sheet.PageCount() == 0)
        host.GetReport().Note("screenshot " + Screenshot(sheet, folder, sheet.Label() + "-empty"));
}

} // namespace console_host
