// Wraps every screen on the stack: loads its QML with its logic object, reports itself to
// the navigator, and tells it when the screen leaves the stack. It holds the pictures its
// screen loads ahead for the screens after it, so they leave the image cache with it.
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
                host.navigator.precacheAfterNextFrame(host, item.picturesToPrecache)
        }
    }

    // Each held the way the screen that shows it shows it (fill mode, size), so that screen
    // finds it in the cache instead of decoding it again.
    Item {
        id: precached
        objectName: "precachedPictures"
        visible: false
    }
    Component {
        id: precacheImage
        Image { asynchronous: true }
    }
    Connections {
        target: host.navigator
        function onPrecacheRequested(target, pictures) {
            if (target !== host)
                return
            for (var i = 0; i < pictures.length; ++i) {
                var picture = pictures[i]
                var known = false
                for (var j = 0; j < precached.children.length; ++j)
                    if (precached.children[j].source.toString() === picture.source)
                        known = true
                if (known)
                    continue
                var properties = { source: picture.source, fillMode: picture.fillMode || Image.Stretch }
                if (picture.cover)
                    properties.sourceSize = Style.coverSize(host.width, host.height)
                precacheImage.createObject(precached, properties)
            }
        }
    }

    Component.onCompleted: {
        loader.setSource(screenUrl, screenProps)
        navigator.screenCreated(screenId, host)
    }
}
