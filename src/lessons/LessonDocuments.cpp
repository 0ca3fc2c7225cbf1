/*
 * Builds the document buttons of a lesson and carries out a press on one. The press runs as a
 * coroutine: it reads the login token, matches the label to a kind, awaits the downloader and ends
 * up with either a failure text or an opening. Those two then decide the log lines and the snack
 * bar.
 */
#include "lessons/LessonDocuments.h"

#include "core/ClientError.h"
#include "core/LogChannels.h"
#include "lessons/DocumentDownloader.h"
#include "session/AppManager.h"
#include "shell/ToastService.h"

#include <QColor>
#include <QPointer>
#include <exception>

namespace varnelo {

namespace {

const QColor kErrorRed(0xFFF44336);
constexpr int kNoticeMs = 4000;

// An empty code counts as no document, just like an absent one.
bool hasCode(const std::optional<QString> &code) { return code && !code->isEmpty(); }

} // namespace

LessonDocuments::LessonDocuments(AppManager &appManager, DocumentDownloader &downloader, ToastService &toasts,
                                 std::function<bool()> isShown, QObject *parent)
    : QObject(parent)
    , m_appManager(appManager)
    , m_downloader(downloader)
    , m_toasts(toasts)
    , m_isShown(std::move(isShown))
{ }

QList<DocumentButton> LessonDocuments::buttons(const LessonModel &lesson)
{
    QList<DocumentButton> out;
    auto add = [&](const char *label, const char *icon) {
        const QString text = QString::fromLatin1(label);
        out.append({text, QString::fromLatin1(icon), text + QStringLiteral(" — ") + lesson.name});
    };
    if (hasCode(lesson.tabletFileCode))
        add(kTabletLabel, "tablet");
    if (hasCode(lesson.printFileCode))
        add(kPrintLabel, "printer");
    return out;
}

// Label and lesson are taken by value because the coroutine can outlive the caller's arguments;
// references could dangle once it suspends.
QCoro::Task<> LessonDocuments::downloadDocument(QString label, LessonModel lesson)
{
    // This object may be destroyed while the download is awaited. The guard is a local of the
    // coroutine, so it can still be tested then.
    QPointer<LessonDocuments> self(this);
    logs::pdf(QStringLiteral("📄 Starting download: ") + label + QStringLiteral(" for lesson: ") + lesson.name);
    logs::debug(QStringLiteral("📥 Starting download: ") + label);

    std::optional<QString> failure;
    std::optional<DocumentOpening> opening;
    // Set once a download has started: only its outcome is shown on screen.
    QString requestedCode;
    try {
        const std::optional<UserData> &user = m_appManager.userData();
        if (!user) {
            logs::pdf(QStringLiteral("❌ No user data in AppManager"));
            throw ClientError(QStringLiteral("ไม่พบข้อมูลผู้ใช้ กรุณาเข้าสู่ระบบใหม่"));
        }
        // Copied before the await, so the download does not depend on user data that may change or
        // go away meanwhile.
        const QString loginToken = user->loginToken;
        const QString version = QString::fromLatin1(kAppVersion);
        if (label == QLatin1String(kPrintLabel)) {
            if (!hasCode(lesson.printFileCode))
                throw ClientError(QStringLiteral("ไม่พบไฟล์เอกสารพิมพ์สำหรับบทเรียนนี้"));
            requestedCode = *lesson.printFileCode;
            opening = co_await m_downloader.downloadPrintPDF(version, requestedCode, loginToken);
        } else if (label == QLatin1String(kTabletLabel)) {
            if (!hasCode(lesson.tabletFileCode))
                throw ClientError(QStringLiteral("ไม่พบไฟล์เอกสารแท็บเล็ตสำหรับบทเรียนนี้"));
            requestedCode = *lesson.tabletFileCode;
            opening = co_await m_downloader.downloadTabletPDF(version, requestedCode, loginToken);
        } else {
            throw ClientError(QStringLiteral("ประเภทเอกสารไม่ถูกต้อง"));
        }
    } catch (const std::exception &e) {
        failure = failureText(e);
    }
    // From here on members are used again, which is only possible while the object lives.
    if (!self)
        co_return;
    // Asked after the download, since the student may have left the list meanwhile. A missing
    // callback counts as not shown.
    const bool shown = m_isShown && m_isShown();

    if (failure) {
        logs::pdf(QStringLiteral("❌ Download error: ") + *failure);
        if (shown)
            logs::error(QStringLiteral("❌ ไม่สามารถดาวน์โหลดเอกสารได้: ") + *failure);
    } else if (shown) {
        logs::debug(QStringLiteral("✅ Downloaded ") + label + QStringLiteral(": ") + lesson.name);
    }

    if (!shown || requestedCode.isEmpty())
        co_return;
    // After an exception the opening is still empty and equals neither value, so the failure text
    // decides. Opened matches neither branch and shows nothing, because the browser is already the
    // visible result.
    if (opening == DocumentOpening::OnClipboard)
        showSnackBar(QStringLiteral("คัดลอกลิงก์เอกสารไว้ในคลิปบอร์ดแล้ว วางในเบราว์เซอร์เพื่อเปิด"), false);
    else if (failure || opening == DocumentOpening::NotOpened)
        showSnackBar(QStringLiteral("ไม่สามารถเปิดเอกสารได้ (รหัสเอกสาร: ") + requestedCode + QLatin1Char(')'), true);
}

void LessonDocuments::showSnackBar(const QString &text, bool error)
{
    // Without a presenter the message is dropped; the log lines are already written.
    Navigator *presenter = m_toasts.presenter();
    if (!presenter)
        return;
    SnackBar bar;
    bar.text = text;
    if (error)
        bar.background = kErrorRed;
    bar.durationMs = kNoticeMs;
    presenter->showSnackBar(std::move(bar));
}

} // namespace varnelo
