#pragma once
// Every message Qt itself writes while it lives (a network or TLS warning that names an
// address, say), besides the diagnostic lines that LogCapture receives. The messages still
// reach the handler that was there before.

#include <QStringList>
#include <QtGlobal>

namespace varnelo::test {

class QtMessageCapture
{
public:
    QtMessageCapture()
        : m_outer(s_current)
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&QtMessageCapture::receive);
    }
    ~QtMessageCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = m_outer;
    }
    QtMessageCapture(const QtMessageCapture &) = delete;
    QtMessageCapture &operator=(const QtMessageCapture &) = delete;

    const QStringList &messages() const { return m_messages; }

private:
    // Every capture alive gets the message (they nest); then the handler from before the
    // outermost one.
    static void receive(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        QtMessageHandler before = nullptr;
        for (QtMessageCapture *capture = s_current; capture; capture = capture->m_outer) {
            capture->m_messages.append(message);
            before = capture->m_previous;
        }
        if (before)
            before(type, context, message);
    }

    static inline QtMessageCapture *s_current = nullptr;
    QtMessageCapture *m_outer;
    QtMessageHandler m_previous = nullptr;
    QStringList m_messages;
};

} // namespace varnelo::test
