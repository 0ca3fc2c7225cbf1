#pragma once
// Lets a screen's QML write a line of the diagnostic log.

#include "core/Log.h"

#include <QObject>

namespace varnelo {

class QmlLog : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void line(const QString &text) const { Log::line(text); }
};

} // namespace varnelo
