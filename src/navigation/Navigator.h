#pragma once
// The application's navigation stack, snack bars and modal dialogs, as services and screen
// logic see them. The QML shell implements it; tests use a recording fake.

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <stdexcept>

namespace varnelo {

enum class Screen { Welcome, Login, CourseList, Terms, Privacy, Lesson };

QString screenName(Screen screen);

// Each screen put on the stack gets an id of its own, never reused.
using ScreenId = quint64;

struct SnackBar
{
    QString text;
    QString title; // shown in bold above the text when not empty
    QColor background = QColor(0xFF323232);
    int durationMs = 4000;
    QString actionLabel; // no action when empty
    std::function<void()> action;
};

struct DialogRequest
{
    QString title;
    QString message;
    QStringList buttons;
    bool dismissible = true; // closable without choosing (Escape, outside click)
};

// A navigation step that could not be done (the screen named is no longer on the stack).
class NavigationError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Navigator
{
public:
    virtual ~Navigator() = default;

    virtual ScreenId push(Screen screen, QVariantMap arguments = {}) = 0;
    // Replaces the screen `target` (and anything above it) with a new screen. Throws
    // NavigationError when target is no longer on the stack.
    virtual ScreenId replace(ScreenId target, Screen screen, QVariantMap arguments = {}) = 0;
    // Removes every screen, then shows the new one.
    virtual ScreenId clearAndPush(Screen screen, QVariantMap arguments = {}) = 0;
    // Removes the top screen unless it is the only one; false when nothing was removed.
    virtual bool pop() = 0;
    // Removes screens until the first one is on top.
    virtual void popToFirst() = 0;

    // Whether the screen is still on the stack (shown, or covered by another).
    virtual bool isShown(ScreenId screen) const = 0;
    virtual std::optional<ScreenId> topScreen() const = 0;
    virtual int depth() const = 0;

    // Snack bars queue: one shows at a time for its duration; pressing its action closes it.
    virtual void showSnackBar(SnackBar snackBar) = 0;
    // Completes with the index of the pressed button, or -1 when dismissed.
    virtual QCoro::Task<int> showDialog(DialogRequest dialog) = 0;
    // Closes every dialog, shown or waiting, and the pop-ups the screens opened themselves
    // (menus, confirmations): a dialog closed so completes as dismissed.
    virtual void closeDialogs() = 0;
};

// What a screen knows of itself: its navigator and its id there.
struct ScreenContext
{
    Navigator *navigator = nullptr;
    ScreenId id = 0;

    bool isShown() const { return navigator && navigator->isShown(id); }
};

} // namespace varnelo
