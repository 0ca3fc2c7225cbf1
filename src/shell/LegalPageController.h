#pragma once
// The privacy and terms screens: static text drawn by QML, the operator's contact details
// from the build's settings, and a button that opens the full text on the web site.

#include "navigation/Navigator.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace varnelo {

class UrlOpener;
struct BuildSettings;

class LegalPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the navigator with its screen")
    Q_PROPERTY(QString ownerName READ ownerName CONSTANT)
    Q_PROPERTY(QString developerName READ developerName CONSTANT)
    Q_PROPERTY(QString telephone READ telephone CONSTANT)
    Q_PROPERTY(QString email READ email CONSTANT)
    Q_PROPERTY(QString website READ website CONSTANT)
    Q_PROPERTY(QString onlineUrl READ onlineUrl CONSTANT)

public:
    LegalPageController(ScreenContext screen, UrlOpener &opener, const BuildSettings &settings, QString onlineUrl,
                        QString failureMessage, QObject *parent = nullptr);

    QString ownerName() const;
    QString developerName() const;
    QString telephone() const;
    QString email() const;
    QString website() const;
    QString onlineUrl() const { return m_onlineUrl; }

    Q_INVOKABLE void openOnline();
    Q_INVOKABLE void back();

    QCoro::Task<> openOnlineAsync();

private:
    ScreenContext m_screen;
    UrlOpener &m_opener;
    const BuildSettings &m_settings;
    QString m_onlineUrl;
    QString m_failureMessage;
};

} // namespace varnelo
