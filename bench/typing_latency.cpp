// Typing in the search box of the real course list screen with 1,000 courses: the time from a
// keystroke to the next frame the window draws, for every keystroke of a query typed and
// erased several times. Prints the 50th and 95th percentiles (goal: one frame, 16 ms).
//
// The screen is the application's QML with its controller and logic, drawn offscreen by the
// software renderer as the screen tests draw it; the log goes to stderr, which the script
// sends to a file as a user's console would be.
//
//   typing-latency [ROUNDS]      (default: 3 rounds of the query typed and erased)

#include "app/ShellLoader.h"
#include "catalogue/CourseListLogic.h"
#include "catalogue/CourseListScreenController.h"
#include "models/UserData.h"
#include "shell/QmlNavigator.h"
#include "shell/WelcomeController.h"
#include "support/LoginFixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Runs a callback from a slot, for a signal known only by its name.
class MarkHandled : public QObject
{
    Q_OBJECT
public:
    explicit MarkHandled(std::function<void()> mark)
        : m_mark(std::move(mark))
    { }
public Q_SLOTS:
    void mark() { m_mark(); }

private:
    std::function<void()> m_mark;
};

constexpr int kCourses = 1000;

const QStringList kSubjects = {"ฟิสิกส์", "คณิตศาสตร์", "เคมี",    "ชีววิทยา", "English", "ภาษาไทย", "สังคม",
                               "TGAT", "TPAT 1",   "TPAT 3", "NETSAT", "สอวน.",   "ทบทวน",   "Buffet"};
const QStringList kKinds = {"ปูพื้นฐาน", "สรุปเข้ม", "ตะลุยโจทย์", "Mock Test", "Summary", "Basic", ""};

// A student with 1,000 courses: one in eleven out of viewing time, one in thirteen expired.
Json bigStudentReply()
{
    Json courses = Json::object();
    Json relation = Json::array();
    for (int n = 1; n <= kCourses; ++n) {
        const std::string id = "C" + std::to_string(n);
        const QString name = QStringLiteral("%1 ม.%2 %3 รุ่น %4")
                                 .arg(kSubjects.at(n % kSubjects.size()))
                                 .arg(4 + n % 3)
                                 .arg(kKinds.at(n % kKinds.size()))
                                 .arg(n);
        courses[id] = {{"course_name", json::str(name)},
                       {"course_play_length", 36000},
                       {"course_play_left", n % 11 == 0 ? 0 : 3600 + n},
                       {"course_vdo_length", 5400 + n},
                       {"expiration_day_left", n % 365},
                       {"expiration_already", n % 13 == 0 ? 1 : 0},
                       {"expiration_datetime", "2026-12-31 23:59:59"}};
        relation.push_back(id);
    }
    return {{"AppMessage", "Login Success"},
            {"Data",
             {{"student_id", "std-7001"},
              {"login_token", json::str(kToken)},
              {"student_firstname", "Somchai"},
              {"relation_to_course", relation},
              {"list_course_lesson_chapter", courses}}}};
}

QQuickItem *findIn(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findIn(child, name))
            return found;
    return nullptr;
}

template<typename Pred> bool waitFor(Pred pred, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, size_t(p / 100.0 * double(values.size() - 1) + 0.5));
    return values[i];
}

} // namespace

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    LoginFixture f;
    QmlNavigator navigator{f.clock};
    navigator.setControllerFactory([&](Screen screen, const QVariantMap &, ScreenContext context) -> QObject * {
        if (screen == Screen::Welcome)
            return new WelcomeController(context, f.clock);
        if (screen == Screen::CourseList)
            return new CourseListScreenController(
                context, CourseListScreenDependencies{f.clock, f.appManager, f.lastPlayCache, f.holder});
        return nullptr;
    });
    ShellLoader shell{navigator};
    QQuickWindow *window = shell.window();
    if (!window) {
        std::fprintf(stderr, "the shell did not load\n");
        return 1;
    }
    window->resize(1280, 800);
    window->requestActivate();
    if (!QTest::qWaitForWindowExposed(window))
        return 1;

    CourseListLogic::resetProcessFlags();
    f.appManager.setUserData(UserData::fromApiResponse(bigStudentReply()));
    navigator.push(Screen::CourseList);
    // The course list's start-up, in virtual time.
    for (int i = 0; i < 30; ++i) {
        f.clock.advance(100);
        QCoreApplication::processEvents();
    }
    QQuickItem *field = findIn(window->contentItem(), QStringLiteral("searchField"));
    if (!field) {
        std::fprintf(stderr, "no search field\n");
        return 1;
    }
    field->forceActiveFocus();

    bool swapped = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&swapped] { swapped = true; });
    // Settles: the first frames after start-up are not keystrokes.
    for (int i = 0; i < 5; ++i) {
        swapped = false;
        window->update();
        waitFor([&] { return swapped; });
    }

    // Where a keystroke's time goes: handling the key (the controller's rebuild, the models and
    // the rows they make), then laying out the items (the cards the rows' lists make), then
    // drawing the frame.
    QElapsedTimer clock;
    double frameAt = 0, syncAt = 0, swapAt = 0, handledAt = 0;
    // Connected after the screen's own handler, so it runs once the controller has rebuilt.
    QObject::connect(field, SIGNAL(textChanged()), new MarkHandled([&] { handledAt = clock.nsecsElapsed() / 1e6; }),
                     SLOT(mark()));
    QObject::connect(
        window, &QQuickWindow::afterAnimating, window, [&] { frameAt = clock.nsecsElapsed() / 1e6; },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&] { swapAt = clock.nsecsElapsed() / 1e6; },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window, [&] { syncAt = clock.nsecsElapsed() / 1e6; },
        Qt::DirectConnection);
    struct Keystroke
    {
        double total, handled, laidOut, synced;
        QString after;
    };
    std::vector<Keystroke> strokes;
    const QString query = QStringLiteral("ฟิสิกส์ ม.5");
    auto measure = [&](auto press) {
        swapped = false;
        clock.start();
        press();
        window->update();
        if (!waitFor([&] { return swapped; }))
            std::fprintf(stderr, "no frame after a keystroke\n");
        strokes.push_back({swapAt, handledAt, frameAt, syncAt, field->property("text").toString()});
    };
    for (int round = 0; round < rounds; ++round) {
        for (const QChar c : query)
            measure([&] { QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier); });
        for (qsizetype i = 0; i < query.size(); ++i)
            measure([&] { QTest::keyClick(window, Qt::Key_Backspace); });
    }
    if (field->property("text").toString() != QString()) {
        std::fprintf(stderr, "the search field did not take the keystrokes\n");
        return 1;
    }
    std::vector<double> latencies;
    for (const Keystroke &k : strokes)
        latencies.push_back(k.total);
    std::printf("%zu keystrokes over %d courses: keystroke -> next frame p50 %.1f ms, p95 %.1f ms, max %.1f ms\n",
                latencies.size(), kCourses, percentile(latencies, 50), percentile(latencies, 95),
                *std::max_element(latencies.begin(), latencies.end()));
    // The slowest keystrokes, split.
    std::sort(strokes.begin(), strokes.end(), [](const Keystroke &a, const Keystroke &b) { return a.total > b.total; });
    for (size_t i = 0; i < std::min<size_t>(4, strokes.size()); ++i)
        std::printf("  slow: %.1f ms = key handled %.1f + layout %.1f + frame %.1f, to \"%s\"\n", strokes[i].total,
                    strokes[i].handled, strokes[i].synced - strokes[i].handled, strokes[i].total - strokes[i].synced,
                    qPrintable(strokes[i].after));
    return 0;
}

#include "typing_latency.moc"
