/*
 * Models navigation as a vector whose last element is the top screen. The operations that change
 * the stack record their name first, may then throw, and only afterwards alter the stack, so a
 * refused call is on record with the stack as it was. Snack bars and dialogs go to lists of their
 * own, not to calls. Tests set onReplace, refused and dialogAnswer before the call they should
 * affect.
 */
#pragma once
// A Navigator that keeps a stack of screen kinds and records every call, for tests of
// screen logic and services that navigate.

#include "navigation/Navigator.h"

#include <QStringList>
#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

namespace varnelo::test {

class RecordingNavigator final : public Navigator
{
public:
    // The id tells apart two entries of the same screen kind.
    struct Shown
    {
        ScreenId id;
        Screen screen;
        QVariantMap arguments;
    };

    // Called by replace before it changes the stack; may throw to simulate a failure.
    std::function<void(ScreenId target, Screen screen)> onReplace;
    // Operations ("clearAndPush", "popToFirst") that are recorded, then refused with a
    // NavigationError before they change the stack.
    QStringList refused;

    ScreenId push(Screen screen, QVariantMap arguments = {}) override
    {
        calls << QStringLiteral("push ") + screenName(screen);
        return add(screen, std::move(arguments));
    }
    ScreenId replace(ScreenId target, Screen screen, QVariantMap arguments = {}) override
    {
        calls << QStringLiteral("replace ") + screenName(screen);
        // Runs before the lookup, so a hook that throws does so even when the target is gone.
        if (onReplace)
            onReplace(target, screen);
        auto it = std::find_if(stack.begin(), stack.end(), [target](const Shown &s) { return s.id == target; });
        if (it == stack.end())
            throw NavigationError("the screen to replace is no longer shown");
        // Drops the target and whatever lies above it: with ids 1, 2, 3, replacing 2 leaves 1 and
        // then adds the new screen.
        stack.erase(it, stack.end());
        return add(screen, std::move(arguments));
    }
    ScreenId clearAndPush(Screen screen, QVariantMap arguments = {}) override
    {
        calls << QStringLiteral("clearAndPush ") + screenName(screen);
        refuseIfAsked(QStringLiteral("clearAndPush"));
        stack.clear();
        return add(screen, std::move(arguments));
    }
    bool pop() override
    {
        calls << QStringLiteral("pop");
        // The last screen stays: on a stack of one or none, pop is recorded but returns false.
        if (stack.size() <= 1)
            return false;
        stack.pop_back();
        return true;
    }
    void popToFirst() override
    {
        calls << QStringLiteral("popToFirst");
        refuseIfAsked(QStringLiteral("popToFirst"));
        // Ids 1, 2, 3 become just 1. The size check also keeps begin() + 1 valid when the stack is
        // empty.
        if (stack.size() > 1)
            stack.erase(stack.begin() + 1, stack.end());
    }
    bool isShown(ScreenId screen) const override
    {
        return std::any_of(stack.begin(), stack.end(), [screen](const Shown &s) { return s.id == screen; });
    }
    std::optional<ScreenId> topScreen() const override
    {
        if (stack.empty())
            return std::nullopt;
        return stack.back().id;
    }
    int depth() const override { return int(stack.size()); }
    void showSnackBar(SnackBar snackBar) override { snackBars.push_back(std::move(snackBar)); }
    QCoro::Task<int> showDialog(DialogRequest dialog) override
    {
        // Keeps a copy of the request and answers without waiting for anyone, with the
        // dialogAnswer set at that moment.
        dialogs.push_back(dialog);
        co_return dialogAnswer;
    }
    void closeDialogs() override { calls << QStringLiteral("closeDialogs"); }

    std::optional<Screen> topKind() const
    {
        // back() is undefined on an empty vector, hence the test first.
        return stack.empty() ? std::nullopt : std::optional<Screen>(stack.back().screen);
    }

    std::vector<Shown> stack;
    QStringList calls;
    std::vector<SnackBar> snackBars;
    std::vector<DialogRequest> dialogs;
    int dialogAnswer = -1;

private:
    void refuseIfAsked(const QString &operation) const
    {
        // Compares whole operation names, and only clearAndPush and popToFirst ask.
        if (refused.contains(operation))
            throw NavigationError(operation.toStdString() + " refused");
    }
    ScreenId add(Screen screen, QVariantMap arguments)
    {
        // Ids rise by one and are not reused, so the id of a removed screen cannot match a later
        // one.
        const ScreenId id = m_next++;
        stack.push_back(Shown{id, screen, std::move(arguments)});
        return id;
    }
    ScreenId m_next = 1;
};

} // namespace varnelo::test
