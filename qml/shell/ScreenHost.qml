// Wraps every screen on the stack: loads its QML with its logic object and tells the
// navigator when the screen leaves the stack.
import QtQuick
import QtQuick.Controls

FocusScope {
    id: host
    property url screenUrl
    property var screenProps
    property var screenId

    StackView.onRemoved: navigator.screenRemoved(screenId)
    StackView.onActivated: host.forceActiveFocus()

    Loader {
        id: loader
        objectName: "screenLoader"
        anchors.fill: parent
        focus: true
        // The screen's own focus chain starts at its root.
        onLoaded: item.focus = true
    }

    Component.onCompleted: loader.setSource(screenUrl, screenProps)
}
