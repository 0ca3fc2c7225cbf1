// Wraps every screen on the stack: loads its QML with its logic object, reports itself to
// the navigator, and tells it when the screen leaves the stack.
import QtQuick
import QtQuick.Controls
import Varnelo

FocusScope {
    id: host
    required property QmlNavigator navigator
    required property url screenUrl
    required property var screenProps
    required property var screenId

    StackView.onRemoved: navigator.screenRemoved(screenId)
    StackView.onActivated: host.forceActiveFocus()

    Loader {
        id: loader
        objectName: "screenLoader"
        anchors.fill: parent
        focus: true
        onLoaded: {
            // The screen's own focus chain starts at its root.
            item.focus = true
            // Pictures of the screens that come next, loaded once this one is on screen.
            if (item.picturesToPrecache)
                host.navigator.precacheAfterNextFrame(item.picturesToPrecache)
        }
    }

    Component.onCompleted: {
        loader.setSource(screenUrl, screenProps)
        navigator.screenCreated(screenId, host)
    }
}
