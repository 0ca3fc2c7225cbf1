// One chapter's player inside the lesson screen, from the bottom up: the picture, the watermark's
// place, the speed choice at the top right, the waiting and finished covers, the opening and
// error covers, and the bottom bar.
// A click on the picture gives it the keyboard and plays or pauses; a double click opens the
// full screen. The full-screen page borrows the picture item itself (a second item would leave
// the video off) and gives it back when it closes.
import QtQuick
import QtQuick.Controls
import Varnelo
import Varnelo.Shell

Item {
    id: root
    objectName: "inlinePlayer"
    required property DesktopVideoPlayer player
    // The full-screen page while it is shown.
    property FullscreenPage page: null
    // What follows the finished chapter, from the lesson screen.
    property NextChapterOffer offer: null

    // A stop of its own in the Tab order, where the player's keys work.
    activeFocusOnTab: true
    Accessible.role: Accessible.Pane
    Accessible.name: "วีดีโอ"
    Keys.onPressed: (event) => {
        controlsShown.activity()
        playerKeys.handle(event)
    }

    // The bar and the speed choice fade while the video plays untouched; a control of theirs with
    // the keyboard, or the speed list open, keeps them.
    ControlsVisibility {
        id: controlsShown
        objectName: "controlsVisibility"
        clock: root.player.clock
        playing: root.player.isPlaying
        keyboardInside: speedMenu.popup.visible || qualityMenu.popup.visible
                        || root.holdsFocus(root.Window.activeFocusItem)
    }
    HoverHandler {
        onPointChanged: controlsShown.pointerAt(point.scenePosition)
        cursorShape: controlsShown.shown ? Qt.ArrowCursor : Qt.BlankCursor
    }
    // Whether item is one of the player's controls (the player itself is not).
    function holdsFocus(item) {
        for (let up = item ? item.parent : null; up; up = up.parent)
            if (up === root)
                return true
        return false
    }

    PlayerKeys {
        id: playerKeys
        controls: root.player
        onFullscreenKey: root.player.enterFullscreen()
        onHelpKey: keysHelp.open()
    }

    KeysHelp {
        id: keysHelp
        returnFocus: root
    }

    Rectangle { anchors.fill: parent; color: Style.playerBackground }

    Item {
        id: videoSlot
        objectName: "inlineVideoSlot"
        anchors.fill: parent
        // Always shown with a size, also under the covers: the engine opens its address once
        // the item has drawn a frame for it.
        MpvVideoItem {
            id: video
            objectName: "videoItem"
            anchors.fill: parent
            engine: root.player.engine
        }
        // The picture as a control: a click plays or pauses, a double click opens the full screen.
        TapHandler {
            onSingleTapped: pictureTaps.tapped()
            onDoubleTapped: pictureTaps.doubleTapped()
        }
        PictureTaps {
            id: pictureTaps
            clock: root.player.clock
            onClicked: root.player.togglePlayPause()
            onDoubleClicked: root.player.enterFullscreen()
        }
    }

    MouseArea {
        anchors.fill: parent
        onPressed: (mouse) => {
            root.forceActiveFocus(Qt.MouseFocusReason)
            mouse.accepted = false
        }
    }

    // The student's e-mail address and the course, moving over the picture, under the controls.
    Item {
        objectName: "watermarkSlot"
        anchors.fill: parent
        VideoWatermarkOverlay {
            anchors.fill: parent
            clock: root.player.clock
            email: root.player.email
            courseId: root.player.courseId
            baseOpacity: 0.55
            interval: 15000
        }
    }

    // The quality (for a stream of several pictures) and the speed, at the top right.
    Row {
        objectName: "pictureMenus"
        opacity: controlsShown.shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        spacing: 8
        QualityMenu {
            id: qualityMenu
            controls: root.player
            boxColor: Style.scrim
            boxBorderColor: Style.glassBorder
        }
        SpeedMenu {
            id: speedMenu
            objectName: "speedMenu"
            controls: root.player
            boxColor: Style.scrim
            boxBorderColor: Style.glassBorder
        }
    }

    StreamStateCover {
        anchors.fill: parent
        player: root.player
        offer: root.offer
    }

    Rectangle {
        objectName: "openingCover"
        anchors.fill: parent
        visible: root.player.isOpening
        color: Style.playerBackground
        Spinner {
            anchors.centerIn: parent
            color: Style.onColor
            running: parent.visible
            Accessible.role: Accessible.Indicator
            Accessible.name: "กำลังโหลดวีดีโอ"
        }
    }

    Rectangle {
        objectName: "errorCover"
        anchors.fill: parent
        visible: root.player.openError !== ""
        color: Style.playerBackground
        PlainLabel {
            objectName: "openErrorText"
            anchors.centerIn: parent
            text: "Failed to load video"
            color: Style.alert
            font.pixelSize: 16
        }
    }

    BottomBar {
        opacity: controlsShown.shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        controls: root.player
        keys: playerKeys
        onFullscreenClicked: root.player.enterFullscreen()
        onKeysClicked: keysHelp.open()
    }

    Rectangle {
        anchors.fill: parent
        visible: root.activeFocus
        color: "transparent"
        border.color: Style.focusRing
        border.width: 2
    }

    Connections {
        target: root.player
        function onFullscreenChanged() {
            if (root.player.fullscreen && !root.page)
                root.openPage()
        }
    }

    Component {
        id: pageComponent
        FullscreenPage {}
    }

    // The page lies over every screen in the window's video overlay, so the lesson screen
    // stays alive under it.
    function openPage() {
        const window = root.Window.window
        const shell = window as Main
        const overlay = shell ? shell.videoOverlay : (window ? window.contentItem : null)
        if (!overlay) {
            root.player.fullscreen.close()
            return
        }
        root.page = pageComponent.createObject(overlay, {
            fullscreen: root.player.fullscreen,
            videoItem: video,
            homeSlot: videoSlot,
            returnFocus: root,
            player: root.player,
            offer: root.offer
        })
    }

    Component.onDestruction: {
        if (root.page)
            root.page.close()
    }
}
