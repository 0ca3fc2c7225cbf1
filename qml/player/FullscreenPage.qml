// The player over the whole window, which goes full screen while it is shown: the same picture
// item as inline (moved here, moved back on close), the watermark, a close button at the top
// left and the full-screen bottom bar. Whatever closes it (the button, Escape or F, a
// navigation, the inline player going away) hands position, speed and volume back once.
import QtQuick
import QtQuick.Controls
import Varnelo
import Varnelo.Shell

Item {
    id: page
    objectName: "fullscreenPage"
    required property FullscreenPlayer fullscreen
    required property Item videoItem
    // Where the picture item goes back to.
    required property Item homeSlot
    property Item returnFocus: null
    // The inline player the page was opened from, for the waiting and finished covers.
    property var player: null
    property NextChapterOffer offer: null

    property bool finished: false
    property bool destroying: false
    property var hostWindow: null
    property int previousVisibility: Window.Windowed

    anchors.fill: parent
    Accessible.role: Accessible.Pane
    Accessible.name: "วีดีโอเต็มจอ"
    Keys.onPressed: (event) => {
        controlsShown.activity()
        playerKeys.handle(event)
    }

    // As inline: the bar fades while the video plays untouched, and stays while one of its
    // controls has the keyboard or the speed list is open.
    ControlsVisibility {
        id: controlsShown
        objectName: "controlsVisibility"
        clock: page.fullscreen ? page.fullscreen.clock : null
        playing: !!page.fullscreen && page.fullscreen.isPlaying
        keyboardInside: page.holdsFocus(page.Window.activeFocusItem)
    }
    HoverHandler {
        onPointChanged: controlsShown.pointerAt(point.scenePosition)
        cursorShape: controlsShown.shown ? Qt.ArrowCursor : Qt.BlankCursor
    }
    // Whether item is one of the page's controls, or in a list one of them opened.
    function holdsFocus(item) {
        for (let up = item ? item.parent : null; up; up = up.parent)
            if (up === page || up === Overlay.overlay)
                return true
        return false
    }

    PlayerKeys {
        id: playerKeys
        controls: page.fullscreen
        inFullscreen: true
        onLeaveKey: page.close()
        onHelpKey: keysHelp.open()
    }

    KeysHelp {
        id: keysHelp
        returnFocus: page
    }

    NumberAnimation on opacity { from: 0; to: 1; duration: 250 }

    Rectangle { anchors.fill: parent; color: Style.playerBackground }

    Item {
        id: videoSlot
        objectName: "fullscreenVideoSlot"
        anchors.fill: parent
        // The picture as a control, as inline: a click plays or pauses, a double click leaves.
        TapHandler {
            onSingleTapped: pictureTaps.tapped()
            onDoubleTapped: pictureTaps.doubleTapped()
        }
        PictureTaps {
            id: pictureTaps
            clock: page.fullscreen.clock
            onClicked: page.fullscreen.togglePlayPause()
            onDoubleClicked: page.close()
        }
    }

    MouseArea {
        anchors.fill: parent
        onPressed: (mouse) => {
            page.forceActiveFocus(Qt.MouseFocusReason)
            mouse.accepted = false
        }
    }

    // The student's e-mail address and the course, moving over the whole screen; left out when
    // there is neither.
    Loader {
        objectName: "fullscreenWatermark"
        anchors.fill: parent
        active: !!page.fullscreen && page.fullscreen.showWatermark
        // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
        // qmllint disable unqualified
        sourceComponent: VideoWatermarkOverlay {
            clock: page.fullscreen.clock
            email: page.fullscreen.email
            courseId: page.fullscreen.courseId
            baseOpacity: 0.5
            interval: 8000
        }
        // qmllint enable unqualified
    }

    StreamStateCover {
        anchors.fill: parent
        player: page.player
        offer: page.offer
    }

    PlayerButton {
        id: closeButton
        objectName: "closeFullscreenButton"
        x: 12
        y: 12
        iconName: "close"
        iconSize: 24
        text: "ออกจากเต็มจอ"
        hint: text
        background: FocusFrame {
            radius: width / 2
            color: Style.scrim
            framed: closeButton.activeFocus
            frameColor: Style.focusRing
        }
        onClicked: page.close()
    }

    Loader {
        objectName: "fullscreenBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        opacity: controlsShown.shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        active: !!page.fullscreen
        // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
        // qmllint disable unqualified
        sourceComponent: BottomBar {
            controls: page.fullscreen
            fullscreenVariant: true
            keys: playerKeys
            onKeysClicked: keysHelp.open()
        }
        // qmllint enable unqualified
    }

    Connections {
        target: page.fullscreen
        function onClosed() { page.finish() }
    }

    // The close button, Escape, F or the shell: the logic hands back, then the page goes.
    function close() {
        if (page.fullscreen)
            page.fullscreen.close()
        page.finish()
    }

    function finish() {
        if (page.finished)
            return
        page.finished = true
        if (page.videoItem && page.homeSlot)
            page.videoItem.parent = page.homeSlot
        if (page.hostWindow)
            page.hostWindow.visibility = page.previousVisibility
        // Out of the overlay at once, so the screen below takes the keyboard back now.
        page.visible = false
        page.parent = null
        if (page.returnFocus)
            page.returnFocus.forceActiveFocus()
        if (!page.destroying)
            page.destroy()
    }

    Component.onCompleted: {
        page.hostWindow = page.Window.window
        if (page.hostWindow) {
            page.previousVisibility = page.hostWindow.visibility
            page.hostWindow.visibility = Window.FullScreen
        }
        page.videoItem.parent = videoSlot
        page.forceActiveFocus()
        // Closed before the page was made (the player went in between): nothing to show.
        if (!page.fullscreen || page.fullscreen.isClosed)
            page.finish()
    }
    Component.onDestruction: {
        page.destroying = true
        page.close()
    }
}
