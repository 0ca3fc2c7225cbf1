#pragma once
// The documents row of a lesson card: which buttons it shows, and what a press does. A press
// checks the session and the lesson's file code, runs the download of that kind and writes the
// outcome to the log. When the address ends on the clipboard, or nothing could open the
// document, a short snack bar says so: otherwise a press would seem to do nothing.

#include "models/LessonModel.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

namespace varnelo {

class AppManager;
class DocumentDownloader;
class ToastService;

struct DocumentButton
{
    QString label; // also the kind's identifier: "For tablet" or "For print"
    QString icon;
    QString accessibleName; // the label and the lesson's name
};

class LessonDocuments : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kTabletLabel = "For tablet";
    static constexpr const char *kPrintLabel = "For print";
    // The application-version text the document link is asked with.
    static constexpr const char *kAppVersion = "1.5.0";

    // isShown: whether the lesson list is still on screen.
    LessonDocuments(AppManager &appManager, DocumentDownloader &downloader, ToastService &toasts,
                    std::function<bool()> isShown, QObject *parent = nullptr);

    // The buttons of a lesson's row, in order: tablet, then print, each only with a file code.
    static QList<DocumentButton> buttons(const LessonModel &lesson);

    // Never fails: every failure ends in the log (and, after a request, in a snack bar).
    QCoro::Task<> downloadDocument(QString label, LessonModel lesson);

private:
    void showSnackBar(const QString &text, bool error);

    AppManager &m_appManager;
    DocumentDownloader &m_downloader;
    ToastService &m_toasts;
    std::function<bool()> m_isShown;
};

} // namespace varnelo
