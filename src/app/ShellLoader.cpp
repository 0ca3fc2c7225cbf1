#include "app/ShellLoader.h"

#include "shell/QmlNavigator.h"

#include <QQmlExtensionPlugin>
#include <QQuickWindow>

// The QML modules are static libraries: their plugins are linked in, not looked up on disk.
Q_IMPORT_QML_PLUGIN(VarneloPlugin)
Q_IMPORT_QML_PLUGIN(Varnelo_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Varnelo_CataloguePlugin)
Q_IMPORT_QML_PLUGIN(Varnelo_LessonsPlugin)
Q_IMPORT_QML_PLUGIN(Varnelo_PlayerPlugin)

namespace varnelo {

ShellLoader::ShellLoader(QmlNavigator &navigator)
{
    // The modules lie in the resources under the paths of their names (Varnelo/Shell, …).
    m_engine.addImportPath(QStringLiteral("qrc:/"));
    // Set before the window loads, which would otherwise install Qt's own.
    m_engine.setIncubationController(&m_incubation);
    QQmlEngine::setObjectOwnership(&navigator, QQmlEngine::CppOwnership);
    m_engine.setInitialProperties({{QStringLiteral("navigator"), QVariant::fromValue(&navigator)}});
    m_engine.load(QUrl(QStringLiteral("qrc:/Varnelo/Shell/Main.qml")));
    if (!m_engine.rootObjects().isEmpty())
        m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
    if (m_window) {
        m_incubation.followFrames(m_window);
        navigator.attach(m_window);
    }
}

} // namespace varnelo
