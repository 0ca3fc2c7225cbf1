// The application window: the navigation stack of screens, one snack bar and one dialog at a
// time. The C++ navigator drives it through its signals.
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Varnelo

ApplicationWindow {
    id: window
    required property QmlNavigator navigator

    title: Qt.application.displayName
    width: 1280
    height: 800
    minimumWidth: 360
    minimumHeight: 640
    visible: true
    color: Style.window
    font.family: Style.fontFamily

    function hostProperties(url, props, id) {
        return { navigator: window.navigator, screenUrl: url, screenProps: props, screenId: id }
    }

    Connections {
        target: window.navigator
        function onPushRequested(screenUrl, properties, screen) {
            stack.push(hostComponent, window.hostProperties(screenUrl, properties, screen))
        }
        function onReplaceRequested(target, screenUrl, properties, screen) {
            stack.replace(target, hostComponent, window.hostProperties(screenUrl, properties, screen))
        }
        function onClearAndPushRequested(screenUrl, properties, screen) {
            stack.replace(null, hostComponent, window.hostProperties(screenUrl, properties, screen))
        }
        function onPopRequested() {
            stack.pop()
        }
        function onPopToFirstRequested() {
            stack.pop(null)
        }
        // Pictures held here stay in the image cache for the screens that show them later.
        function onPrecacheRequested(urls) {
            for (var i = 0; i < urls.length; ++i) {
                var url = urls[i]
                var known = false
                for (var j = 0; j < precached.children.length; ++j)
                    if (precached.children[j].source.toString() === url)
                        known = true
                if (!known)
                    precacheImage.createObject(precached, { source: url })
            }
        }
    }

    Component {
        id: hostComponent
        ScreenHost {}
    }
    Component {
        id: precacheImage
        Image { asynchronous: true; visible: false }
    }
    Item {
        id: precached
        objectName: "precachedPictures"
        visible: false
    }

    StackView {
        id: stack
        objectName: "screenStack"
        anchors.fill: parent
        focus: true

        pushEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 250 } }
        pushExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 250 } }
        popEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 250 } }
        popExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 250 } }
        replaceEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300 } }
        replaceExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 300 } }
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
