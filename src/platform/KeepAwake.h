#pragma once
// The display's keep-awake switch: while it is on, the system neither dims the display nor
// sleeps. One switch for the process, however many holders ask for it.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

#ifndef Q_OS_WIN
#include <QDBusConnection>
#endif

namespace varnelo {

class KeepAwake
{
public:
    virtual ~KeepAwake() = default;
    // Both throw ClientError when the platform refuses.
    virtual QCoro::Task<> enable() = 0;
    virtual QCoro::Task<> disable() = 0;
};

// Windows: the thread's execution state. Elsewhere: the screen saver's inhibit on the session
// bus; a missing bus or a missing screen-saver service is a failure of enable.
class SystemKeepAwake final : public KeepAwake
{
public:
    SystemKeepAwake();
#ifndef Q_OS_WIN
    explicit SystemKeepAwake(QDBusConnection bus);
#endif
    ~SystemKeepAwake() override;

    QCoro::Task<> enable() override;
    QCoro::Task<> disable() override;

    bool isHeld() const;

private:
#ifndef Q_OS_WIN
    QCoro::Task<uint> inhibit();
    QCoro::Task<> uninhibit(uint cookie);

    QDBusConnection m_bus;
    std::optional<uint> m_cookie;
    // The state the last call asked for: a disable that arrives while an enable is still
    // waiting for its cookie wins, and the late cookie is handed back.
    bool m_wanted = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
#else
    bool m_held = false;
#endif
};

} // namespace varnelo
