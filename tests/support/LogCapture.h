#pragma once
// Captures the diagnostic lines written while it lives.

#include "core/Log.h"

#include <QStringList>

namespace varnelo::test {

class LogCapture
{
public:
    LogCapture()
    {
        m_id = Log::addSink([this](const QString &line) { m_lines.append(line); });
    }
    ~LogCapture() { Log::removeSink(m_id); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }
    bool has(const QString &exactLine) const { return m_lines.contains(exactLine); }
    bool hasPrefix(const QString &prefix) const
    {
        for (const QString &l : m_lines)
            if (l.startsWith(prefix))
                return true;
        return false;
    }
    int count(const QString &exactLine) const { return int(m_lines.count(exactLine)); }
    // The first line that holds any of the secrets, or empty text when none does.
    QString lineWithSecret(const QStringList &secrets) const
    {
        for (const QString &l : m_lines)
            for (const QString &s : secrets)
                if (!s.isEmpty() && l.contains(s))
                    return l;
        return {};
    }

private:
    int m_id = 0;
    QStringList m_lines;
};

} // namespace varnelo::test
