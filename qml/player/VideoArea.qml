// The lesson screen's video area once a chapter is chosen: a spinner while the session's
// heartbeat starts, the error view when the chapter has no video address, otherwise the
// chapter's player in a black rounded box under the student's e-mail address. The view object
// decides which; this only draws it and forwards the retry.
import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Varnelo
import Varnelo.Shell

Rectangle {
    id: area
    objectName: "videoArea"
    required property VideoPlayerView view
    // The colour around the box: the player's square corners are painted over with it.
    property color surroundColor: Style.background
    // What follows a finished chapter; none: the finished chapter just stays.
    property NextChapterOffer nextChapterOffer: null

    color: Style.videoBackground
    radius: 8

    Column {
        objectName: "videoPreparing"
        visible: area.view.state === VideoPlayerView.State.Preparing
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 12
        Spinner {
            anchors.horizontalCenter: parent.horizontalCenter
            color: Style.success
            running: parent.visible
            Accessible.role: Accessible.Indicator
            Accessible.name: preparingTitle.text
        }
        PlainLabel {
            id: preparingTitle
            objectName: "videoPreparingTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 3
            text: area.view.statusTitle
            color: Style.onColor
            font.pixelSize: 16
            font.bold: true
        }
        PlainLabel {
            objectName: "videoPreparingMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 6
            text: area.view.statusMessage
            color: Style.videoHint
            font.pixelSize: 13
        }
    }

    Column {
        id: errorView
        objectName: "videoError"
        visible: area.view.state === VideoPlayerView.State.Error
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 10
        onVisibleChanged: if (visible) errorFade.restart()

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            radius: 32
            color: Style.alertFill
            Icon { anchors.centerIn: parent; name: "error"; size: 36; color: Style.onColor }
        }
        PlainLabel {
            objectName: "videoErrorTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 3
            text: area.view.statusTitle
            color: Style.onColor
            font.pixelSize: 16
            font.bold: true
        }
        PlainLabel {
            objectName: "videoErrorMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 6
            text: area.view.statusMessage
            color: Style.videoHint
            font.pixelSize: 13
        }
        ActionButton {
            id: retryButton
            objectName: "videoRetryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "ลองใหม่"
            onClicked: area.view.retry()
            background: FocusFrame {
                radius: 8
                color: retryButton.down ? Style.alertDark : Style.alert
                framed: retryButton.activeFocus
                frameColor: Style.focusRing
            }
            contentItem: Row {
                spacing: 6
                Icon { name: "replay"; size: 18; color: Style.onColor; anchors.verticalCenter: parent.verticalCenter }
                PlainLabel { text: retryButton.text; color: Style.onColor; font.pixelSize: 14; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
            }
        }
    }

    Item {
        id: playerBox
        objectName: "videoPlayerBox"
        visible: area.view.state === VideoPlayerView.State.Player
        anchors.fill: parent
        transform: Translate { id: slide }
        // The player comes in when it is shown, also after the spinner.
        onVisibleChanged: if (visible) entrance.restart()

        Rectangle { anchors.fill: parent; radius: area.radius; color: Style.playerBackground }

        // One player per chapter: another player screen is another item, never a reused one.
        Repeater {
            model: area.view.player ? [area.view.player] : []
            delegate: Item {
                id: holder
                required property HlsPlayerScreen modelData
                property bool drawn: false
                anchors.fill: parent

                InlinePlayer {
                    anchors.centerIn: parent
                    width: Math.min(parent.width, parent.height * 16 / 9)
                    height: width * 9 / 16
                    player: holder.modelData.player
                    // An id of this file inside a delegate, which the 6.4 lint cannot see (qml/.qmllint.ini).
                    offer: area.nextChapterOffer // qmllint disable
                }

                // The first frame that shows this player.
                Connections {
                    target: holder.Window.window
                    enabled: !holder.drawn
                    function onFrameSwapped() {
                        holder.drawn = true
                        holder.modelData.firstFrameDrawn()
                    }
                }
            }
        }

        MultiLayerWatermark {
            anchors.fill: parent
            text: area.view.watermarkText
        }

        // Rounded corners without an offscreen layer over the video: each corner painted over
        // in the surrounding colour, one pixel beyond the edge so no seam shows.
        Repeater {
            model: 4
            // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
            // qmllint disable unqualified
            delegate: Shape {
                id: corner
                required property int index
                readonly property real r: area.radius
                width: corner.r + 1
                height: corner.r + 1
                x: corner.index === 1 || corner.index === 2 ? playerBox.width - corner.r : -1
                y: corner.index >= 2 ? playerBox.height - corner.r : -1
                rotation: corner.index * 90
                layer.enabled: true
                layer.samples: 4
                ShapePath {
                    fillColor: area.surroundColor
                    strokeColor: "transparent"
                    PathSvg {
                        path: "M0 0 L" + (corner.r + 1) + " 0 L" + (corner.r + 1) + " 1 A" + corner.r + " " + corner.r
                              + " 0 0 0 1 " + (corner.r + 1) + " L0 " + (corner.r + 1) + " Z"
                    }
                }
            }
            // qmllint enable unqualified
        }
    }

    NumberAnimation {
        id: errorFade
        target: errorView
        property: "opacity"
        from: 0
        to: 1
        duration: 600
    }
    ParallelAnimation {
        id: entrance
        NumberAnimation { target: playerBox; property: "opacity"; from: 0; to: 1; duration: 800; easing.type: Easing.OutCubic }
        NumberAnimation { target: slide; property: "y"; from: 20; to: 0; duration: 800; easing.type: Easing.OutCubic }
    }

    Connections {
        target: area.view
        function onChapterChanged() { entrance.restart() }
    }
    Component.onCompleted: {
        entrance.start()
        if (errorView.visible)
            errorFade.start()
    }
}
