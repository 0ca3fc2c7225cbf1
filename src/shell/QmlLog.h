#pragma once
// Lets a screen's QML write a line of the diagnostic log: DiagnosticLog.line(text).

#include "core/Log.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace varnelo {

class QmlLog : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DiagnosticLog)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void line(const QString &text) const { Log::line(text); }
};

} // namespace varnelo
