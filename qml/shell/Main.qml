// The application window: the navigation stack of screens, one snack bar and one dialog at a
// time. The C++ navigator drives it through its signals.
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Varnelo

ApplicationWindow {
    id: window
    required property QmlNavigator navigator

    // The 6.4 lint's type information lacks displayName and takes callLater for a property.
    title: Qt.application.displayName // qmllint disable
    width: 1280
    height: 800
    minimumWidth: 360
    minimumHeight: 640
    visible: true
    color: Style.window
    font.family: Style.fontFamily
    // Where a full-screen video page lies: over every screen, under the snack bar and dialogs.
    readonly property Item videoOverlay: videoOverlayItem

    function hostProperties(url, props, id) {
        return { navigator: window.navigator, screenUrl: url, screenProps: props, screenId: id }
    }

    Connections {
        target: window.navigator
        function onPushRequested(screenUrl, properties, screen) {
            videoOverlayItem.closeAll()
            stack.push(hostComponent, window.hostProperties(screenUrl, properties, screen))
        }
        function onReplaceRequested(target, screenUrl, properties, screen) {
            videoOverlayItem.closeAll()
            stack.replace(target, hostComponent, window.hostProperties(screenUrl, properties, screen))
        }
        function onClearAndPushRequested(screenUrl, properties, screen) {
            videoOverlayItem.closeAll()
            stack.replace(null, hostComponent, window.hostProperties(screenUrl, properties, screen))
        }
        function onPopRequested() {
            videoOverlayItem.closeAll()
            stack.pop()
        }
        function onPopToFirstRequested() {
            videoOverlayItem.closeAll()
            stack.pop(null)
        }
    }

    Component {
        id: hostComponent
        ScreenHost {}
    }

    // While a full-screen video is shown, and until the window has its own size back, the
    // screens keep the size they had: the lesson screen would take the full-screen window for
    // another arrangement and build its player anew.
    QtObject {
        id: heldSize
        property bool held: false
        property bool waiting: false
        property real width
        property real height

        function hold() {
            waiting = false
            if (held)
                return
            width = window.contentItem.width
            height = window.contentItem.height
            held = true
        }
        function releaseWhenRestored() {
            if (window.contentItem.width === width && window.contentItem.height === height)
                held = false
            else
                waiting = true
        }
        // Width and height change one after the other: both are seen before letting go.
        function sizeChanged() {
            if (waiting)
                // A method of Qt the 6.4 lint does not know.
                Qt.callLater(release) // qmllint disable
        }
        function release() {
            if (!waiting)
                return
            waiting = false
            held = false
        }
    }
    Connections {
        target: window.contentItem
        function onWidthChanged() { heldSize.sizeChanged() }
        function onHeightChanged() { heldSize.sizeChanged() }
    }

    StackView {
        id: stack
        objectName: "screenStack"
        width: heldSize.held ? heldSize.width : parent.width
        height: heldSize.held ? heldSize.height : parent.height
        focus: true
        // Under a full-screen page nothing of it is drawn, reached by Tab or read out.
        visible: !videoOverlayItem.showing

        pushEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 250 } }
        pushExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 250 } }
        popEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 250 } }
        popExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 250 } }
        replaceEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300 } }
        replaceExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 300 } }
    }

    // A navigation closes the full-screen page first, so the screen it leads to is seen.
    Item {
        id: videoOverlayItem
        objectName: "videoOverlay"
        anchors.fill: parent
        readonly property bool showing: children.length > 0
        onShowingChanged: showing ? heldSize.hold() : heldSize.releaseWhenRestored()
        function closeAll() {
            for (var i = children.length - 1; i >= 0; --i)
                if (typeof children[i].close === "function")
                    children[i].close()
        }
    }

    SnackBarView {
        navigator: window.navigator
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    AppDialog {
        navigator: window.navigator
    }
}
