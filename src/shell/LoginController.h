/*
 * Connects the QML screen to the login logic: QML writes the two fields, calls the invokable
 * methods and redraws when a property's signal fires. The services come in through
 * LoginDependencies, which the controller stores but does not own. An attempt reports through
 * isLoading, the progress pair and errorMessage, and ends either in a message or in a change of
 * screen.
 */
#pragma once
// The login screen's state and behaviour: the fields, the staged progress of a login, the
// message of a failed one, the way to the course list after a successful one, and the links
// to password recovery, the terms and the privacy policy. The screen's QML only draws this.

#include "core/Json.h"
#include "navigation/Navigator.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace varnelo {

// Declarations are enough for the references, pointers and return types used here; code that calls
// these types needs their own headers.
class AppLifecycleService;
class AppManager;
class AuthService;
struct LoginResult;
class Clipboard;
class Clock;
class NavigationContextHolder;
class ForceLogoutService;
class LogoutNotice;
class ResumeCacheManager;
class UrlOpener;

// The references and pointers are not owned, and copying the struct copies just the links, so the
// services must outlive the controller and its running coroutines. The two pointers may be null,
// and the code tests them before use.
struct LoginDependencies
{
    Clock &clock;
    AuthService &auth;
    AppLifecycleService &lifecycle;
    AppManager &appManager;
    ResumeCacheManager &resumeCache;
    UrlOpener &urlOpener;
    Clipboard &clipboard;
    NavigationContextHolder &contextHolder;
    QString passwordRecoveryUrl;
    ForceLogoutService *forceLogout = nullptr; // reset after each successful login
    LogoutNotice *logoutNotice = nullptr;      // why the last forced logout happened; cleared by a login attempt
};

class LoginController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the navigator with its screen")
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool errorIsAboutInternet READ errorIsAboutInternet NOTIFY errorMessageChanged)
    Q_PROPERTY(QString networkHint READ networkHint CONSTANT)
    Q_PROPERTY(bool obscurePassword READ obscurePassword NOTIFY obscurePasswordChanged)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY progressChanged)
    Q_PROPERTY(double loadingProgress READ loadingProgress NOTIFY progressChanged)
    Q_PROPERTY(bool cardShown READ cardShown NOTIFY cardShownChanged)
    // The last forced logout's reason and "ออกจากระบบเมื่อ …"; empty when there is none to show.
    Q_PROPERTY(QString logoutReason READ logoutReason NOTIFY logoutNoticeChanged)
    Q_PROPERTY(QString logoutTime READ logoutTime NOTIFY logoutNoticeChanged)

public:
    // 60000 ms is 60 seconds, a number also written out in the Thai time-limit texts in
    // LoginMessages; change them together.
    static constexpr qint64 kLoginLimitMs = 60000;
    static constexpr qint64 kCardDelayMs = 400;
    // Pauses that keep the last two stages visible: 500 ms at 0.8 and 300 ms at 1.0, so a
    // successful login takes 800 ms longer than its reply.
    static constexpr qint64 kPrepareMs = 500;
    static constexpr qint64 kFinishMs = 300;

    LoginController(ScreenContext screen, LoginDependencies deps, QObject *parent = nullptr);

    QString username() const { return m_username; }
    void setUsername(const QString &text);
    QString password() const { return m_password; }
    void setPassword(const QString &text);
    bool isLoading() const { return m_isLoading; }
    // QML sees an empty string when there is no error.
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    bool errorIsAboutInternet() const;
    QString networkHint() const;
    bool obscurePassword() const { return m_obscurePassword; }
    QString loadingText() const { return m_loadingText; }
    double loadingProgress() const { return m_loadingProgress; }
    bool cardShown() const { return m_cardShown; }
    QString logoutReason() const;
    QString logoutTime() const;

    // The entry point for QML, and the one that guards against a second attempt.
    Q_INVOKABLE void login();
    Q_INVOKABLE void toggleObscurePassword();
    Q_INVOKABLE void forgotPassword();
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void openPrivacy();

    // Can be awaited to learn when the attempt has ended. It does not test isLoading itself, so a
    // direct caller must not start it during another attempt.
    QCoro::Task<> loginAsync();
    QCoro::Task<> forgotPasswordAsync();

Q_SIGNALS:
    void usernameChanged();
    void passwordChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void obscurePasswordChanged();
    void progressChanged();
    void cardShownChanged();
    void logoutNoticeChanged();

private:
    // Throws on the time limit or when the login fails. An empty optional means the login ended
    // without a result.
    QCoro::Task<std::optional<LoginResult>> loginWithinLimit(QString username, QString password);
    void setLoading(bool loading);
    void setError(std::optional<QString> message);
    void setProgress(const QString &text, double value);
    void endWithMessage(const QString &message);
    void scheduleUserDataBuild(Json result);

    // Test isShown() before navigating after a wait: the user may have left the screen meanwhile.
    ScreenContext m_screen;
    LoginDependencies m_deps;
    QString m_username;
    QString m_password;
    bool m_isLoading = false;
    // No value means no error, which setError(std::nullopt) restores.
    std::optional<QString> m_errorMessage;
    bool m_obscurePassword = true;
    // Seen only until the first setProgress(); a failed attempt leaves the text empty, not back at
    // this one.
    QString m_loadingText = QStringLiteral("กำลังเข้าสู่ระบบ...");
    double m_loadingProgress = 0.0;
    bool m_cardShown = false;
};

} // namespace varnelo
