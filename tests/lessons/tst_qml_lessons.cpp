// The lesson screen drawn offscreen over the real shell, against the local TLS peer in
// virtual time: both arrangements, the keyboard path from the header to the exit, the offer
// to resume answered by keyboard, and the lesson cards' document buttons. Set
// VARNELO_SCREENSHOT_DIR to keep pictures.

#include "lessons/LessonShell.h"
#include "shell/QmlNavigator.h"
#include "shell/WelcomeController.h"
#include "support/Async.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

void accessiblePress(QQuickItem *item)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
    QVERIFY(a && a->actionInterface());
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

QString accessibleName(QQuickItem *item)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
    return a ? a->text(QAccessible::Name) : QString();
}

} // namespace

class TestQmlLessons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void arrangements_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("1280x800") << QSize(1280, 800) << true;
        QTest::newRow("600x600") << QSize(600, 600) << false;
    }

    // Esc declines the offer; then the keyboard walks header → list → chapter cards → exit,
    // chooses a chapter and leaves the screen.
    void arrangements()
    {
        QFETCH(QSize, size);
        QFETCH(bool, landscape);
        LessonShell s(size);
        QCOMPARE(s.controller->landscape(), landscape);

        // The lesson cards in the server's order, numbered by position.
        const QStringList ids{"L0102", "L0101", "L0200", "L0050"};
        for (int i = 0; i < ids.size(); ++i) {
            QQuickItem *header = s.find(QStringLiteral("lessonHeader_") + ids[i]);
            QVERIFY2(header && header->isVisible(), qPrintable(ids[i]));
            QVERIFY(accessibleName(header).contains(QStringLiteral("บทที่ %1").arg(i + 1)));
        }
        QVERIFY(s.find(QStringLiteral("exitButton"))->isVisible());
        QCOMPARE(s.find(QStringLiteral("videoPanel"))->isVisible(), !landscape);

        s.f.clock.advance(ResumeOffer::kDelayMs);
        QTRY_VERIFY(s.resumeDialogOpened());
        QCOMPARE(s.focusName(), QStringLiteral("resumeAccept"));
        s.save(QStringLiteral("lessons-resume-") + QTest::currentDataTag());
        QTest::keyClick(s.window, Qt::Key_Escape);
        QTRY_VERIFY(!s.resumeDialogOpened());
        QVERIFY(!s.controller->resumeOffer()->isOpen());
        QVERIFY(!s.controller->hasSelection());

        // From the header's name into the list: the first lesson's header opens with Space.
        s.find(QStringLiteral("courseNamePill"))->forceActiveFocus();
        const QStringList toLesson = s.tabTo(QStringLiteral("lessonHeader_L0102"));
        QCOMPARE(toLesson.last(), QStringLiteral("lessonHeader_L0102"));
        QCOMPARE(toLesson.contains(QStringLiteral("previousChapter")), false);
        QTest::keyClick(s.window, Qt::Key_Space);
        QTRY_VERIFY(s.controller->expandedLessonIds().contains(QStringLiteral("L0102")));
        // The lesson's print document, under its name, comes before its chapters.
        QTest::keyClick(s.window, Qt::Key_Tab);
        QCOMPARE(s.focusName(), QStringLiteral("documentButton_L0102_printer"));
        QTest::keyClick(s.window, Qt::Key_Tab);
        QCOMPARE(s.focusName(), QStringLiteral("chapterCard_C0201"));
        QTest::keyClick(s.window, Qt::Key_Tab);
        QCOMPARE(s.focusName(), QStringLiteral("chapterCard_C0105"));
        QTest::keyClick(s.window, Qt::Key_Return);
        QCOMPARE(s.controller->selectedChapterId(), QStringLiteral("C0105"));
        QTRY_VERIFY(s.find(QStringLiteral("videoPanel"))->isVisible());
        QTRY_VERIFY(s.find(QStringLiteral("nextChapter"))->isVisible());
        // The chosen chapter's names stand above the buttons, never under them.
        QQuickItem *card = s.find(QStringLiteral("selectionCard"));
        QTRY_VERIFY(card->isVisible() && card->height() > 0);
        QTRY_VERIFY2(card->mapToScene(QPointF(0, card->height())).y()
                         <= s.find(QStringLiteral("nextChapter"))->mapToScene(QPointF(0, 0)).y(),
                     "the selection card lies under the chapter buttons");
        s.save(QStringLiteral("lessons-chosen-") + QTest::currentDataTag());

        // The other lessons' headers come before the exit; the next lesson opens by its
        // accessibility action.
        accessiblePress(s.find(QStringLiteral("lessonHeader_L0101")));
        QTRY_VERIFY(s.controller->expandedLessonIds().contains(QStringLiteral("L0101")));
        const QStringList toExit = s.tabTo(QStringLiteral("exitButton"));
        QCOMPARE(toExit.last(), QStringLiteral("exitButton"));
        QVERIFY(toExit.contains(QStringLiteral("chapterCard_C0301")));
        QVERIFY(toExit.indexOf(QStringLiteral("lessonHeader_L0050")) < toExit.size() - 1);
        QTest::keyClick(s.window, Qt::Key_Return);
        QTRY_VERIFY(!s.navigator.isShown(s.lessonScreen));
    }

    // The list's expand button shows its hint with the keyboard's focus (and under the pointer),
    // not for the focus a click leaves behind once the pointer has gone.
    void panelButtonHintLeavesWithThePointer()
    {
        LessonShell s(QSize(1000, 600));
        s.f.clock.advance(ResumeOffer::kDelayMs);
        QTRY_VERIFY(s.resumeDialogOpened());
        QTest::keyClick(s.window, Qt::Key_Escape);
        QTRY_VERIFY(!s.resumeDialogOpened());
        s.controller->chooseChapter(0, 0);
        QTRY_VERIFY(s.find(QStringLiteral("expandPanelButton"))
                    && s.find(QStringLiteral("expandPanelButton"))->isVisible());
        const auto hintShown = [&s](const char *button) {
            QQuickItem *item = s.find(QString::fromLatin1(button));
            for (QObject *child : item ? item->children() : QObjectList())
                if (child->inherits("QQuickToolTip"))
                    return child->property("visible").toBool();
            return false;
        };
        QQuickItem *expand = s.find(QStringLiteral("expandPanelButton"));
        const QPoint at = expand->mapToScene(QPointF(expand->width() / 2, expand->height() / 2)).toPoint();
        QTest::mouseClick(s.window, Qt::LeftButton, {}, at);
        QTRY_VERIFY(s.controller->isLessonsPanelExpanded());
        QTest::mouseMove(s.window, QPoint(10, s.window->height() / 2));
        QTRY_VERIFY(s.find(QStringLiteral("collapsePanelButton")));
        QTRY_VERIFY(!hintShown("collapsePanelButton"));
        s.find(QStringLiteral("courseNamePill"))->forceActiveFocus();
        QCOMPARE(s.tabTo(QStringLiteral("collapsePanelButton")).last(), QStringLiteral("collapsePanelButton"));
        QTRY_VERIFY(hintShown("collapsePanelButton"));
    }

    // "เล่นต่อ" has the focus: Return chooses the stored chapter with its resume data.
    void resumeAccepted()
    {
        LessonShell s(QSize(1000, 600));
        s.f.clock.advance(ResumeOffer::kDelayMs);
        QTRY_VERIFY(s.resumeDialogOpened());
        QCOMPARE(s.find(QStringLiteral("resumeChapterTitle"))->property("text").toString(), QStringLiteral("ความเร่ง"));
        QVERIFY(s.find(QStringLiteral("resumePosition"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("ดูไปแล้ว ")));
        QTRY_COMPARE(s.focusName(), QStringLiteral("resumeAccept"));
        QTest::keyClick(s.window, Qt::Key_Return);
        QTRY_VERIFY(!s.resumeDialogOpened());
        QCOMPARE(s.controller->selectedChapterId(), QStringLiteral("C0105"));
        QVERIFY(s.controller->selectedResumeJson());
        const Json *shouldResume = json::find(*s.controller->selectedResumeJson(), "should_resume");
        QVERIFY(shouldResume && json::flag(*shouldResume));
        // Accepting in landscape shows the split arrangement, the chapter's lesson open.
        QVERIFY(!s.controller->isLessonsPanelExpanded());
        QTRY_VERIFY(s.find(QStringLiteral("chapterCard_C0105")));
        QVERIFY(s.find(QStringLiteral("chapterCard_C0105"))->property("selected").toBool());
    }

    // A lesson with both documents shows "For tablet", then "For print", each named with the
    // lesson; a lesson without codes shows none. The accessibility action and the keyboard
    // both start a download that ends in the browser.
    void documentButtons()
    {
        Json course = lessonCourse();
        course["list_lesson_chapter"]["L0102"]["lesson_tablet_file_code"] = "phy-l1-tablet";
        LessonShell s(QSize(1000, 600), course);
        const auto sync = s.f.syncReply;
        s.f.syncReply = [sync](const QString &event, const TestRequest &request) {
            if (request.path != "/download-document/1.5.0")
                return sync(event, request);
            return TestReply::json(
                Json{{"success", true},
                     {"download_url",
                      "https://127.0.0.1/docs/" + json::str(request.field(QStringLiteral("document_id"))) + ".pdf"}});
        };

        QQuickItem *tablet = s.find(QStringLiteral("documentButton_L0102_tablet"));
        QQuickItem *print = s.find(QStringLiteral("documentButton_L0102_printer"));
        QVERIFY(tablet && print);
        QVERIFY(tablet->isVisible() && print->isVisible());
        QCOMPARE(accessibleName(tablet), QStringLiteral("For tablet — การเคลื่อนที่"));
        QCOMPARE(accessibleName(print), QStringLiteral("For print — การเคลื่อนที่"));
        QCOMPARE(tablet->x(), 4.0);
        QCOMPARE(print->x() - (tablet->x() + tablet->width()), 8.0);
        QVERIFY(!s.find(QStringLiteral("documentButton_L0050_printer")));
        QVERIFY(!s.find(QStringLiteral("documentButton_L0050_tablet")));
        s.save(QStringLiteral("lessons-documents"));

        accessiblePress(print);
        QTRY_COMPARE(s.f.opener.opened.size(), 1);
        QCOMPARE(s.f.opener.opened.last().first, QUrl(QStringLiteral("https://127.0.0.1/docs/phy-l1-print.pdf")));

        tablet->forceActiveFocus();
        QTest::keyClick(s.window, Qt::Key_Space);
        QTRY_COMPARE(s.f.opener.opened.size(), 2);
        QCOMPARE(s.f.opener.opened.last().first, QUrl(QStringLiteral("https://127.0.0.1/docs/phy-l1-tablet.pdf")));
        // Pressing a document does not open or close the lesson.
        QVERIFY(!s.controller->expandedLessonIds().contains(QStringLiteral("L0102")));
    }
};

QTEST_MAIN(TestQmlLessons)
#include "tst_qml_lessons.moc"
