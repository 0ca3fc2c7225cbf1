#pragma once
// Where services that must leave whatever screen is shown (the forced logout) find their way
// to the screens: the shell's navigator, handed over after the frames in which the shell is
// built, and the screen that last said it is the current one.

#include "navigation/Navigator.h"

#include <optional>

namespace varnelo {

class NavigationContextHolder
{
public:
    void setNavigator(Navigator *navigator) { m_navigator = navigator; }
    Navigator *navigator() const { return m_navigator; }

    // The one way a screen says it is the one shown: each screen the forced logout may have to
    // leave (login, course list, lesson, player) calls it when it is set up and again when its
    // window environment changes.
    void setCurrentScreen(ScreenContext screen) { m_currentScreen = screen; }
    std::optional<ScreenContext> currentScreen() const { return m_currentScreen; }

    // The screen to leave from: the top of the shell's navigator, or else the screen that last
    // said it is the current one, while it is still shown. None when neither is there.
    std::optional<ScreenContext> activeScreen() const
    {
        if (m_navigator) {
            if (auto top = m_navigator->topScreen())
                return ScreenContext{m_navigator, *top};
        }
        if (m_currentScreen && m_currentScreen->isShown())
            return m_currentScreen;
        return std::nullopt;
    }

private:
    Navigator *m_navigator = nullptr;
    std::optional<ScreenContext> m_currentScreen;
};

} // namespace varnelo
