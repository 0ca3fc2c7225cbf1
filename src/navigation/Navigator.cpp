/*
 * Maps each screen kind to its text name.
 */
#include "navigation/Navigator.h"

namespace varnelo {

QString screenName(Screen screen)
{
    switch (screen) {
    case Screen::Welcome:
        return QStringLiteral("WelcomeScreen");
    case Screen::Login:
        return QStringLiteral("LoginScreen");
    case Screen::CourseList:
        return QStringLiteral("CourseListScreen");
    case Screen::Terms:
        return QStringLiteral("TermsScreen");
    case Screen::Privacy:
        return QStringLiteral("PrivacyScreen");
    case Screen::Lesson:
        return QStringLiteral("LessonScreen");
    }
    // The switch has no default, so compilers can warn about an unhandled enumerator; only a value
    // outside the enum gets here.
    return QStringLiteral("UnknownScreen");
}

} // namespace varnelo
