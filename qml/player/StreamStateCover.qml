// Over the picture, under the controls: while the network keeps the stream from going on, a
// dimmed cover with a spinner and the waiting text; once the chapter has played to its end,
// the finished text over the last frame. Both are read out by a screen reader.
import QtQuick
import QtQuick.Controls
import Varnelo
import Varnelo.Shell

Item {
    id: cover
    // The inline player: DesktopVideoPlayer.
    required property var player

    readonly property bool waiting: !!cover.player && cover.player.isWaiting
    readonly property bool finished: !!cover.player && cover.player.isFinished && !cover.waiting

    Rectangle {
        objectName: "waitingCover"
        anchors.fill: parent
        visible: cover.waiting
        color: Style.scrim
        Accessible.role: Accessible.AlertMessage
        Accessible.name: cover.player ? cover.player.waitingText : ""
        Column {
            anchors.centerIn: parent
            spacing: 12
            Spinner {
                anchors.horizontalCenter: parent.horizontalCenter
                color: Style.onColor
                running: cover.waiting
            }
            PlainLabel {
                objectName: "waitingText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: cover.player ? cover.player.waitingText : ""
                color: Style.onColor
                font.pixelSize: 16
            }
        }
    }

    Rectangle {
        objectName: "finishedCover"
        anchors.centerIn: parent
        visible: cover.finished
        width: finishedText.implicitWidth + 32
        height: finishedText.implicitHeight + 16
        radius: height / 2
        color: Style.scrim
        Accessible.role: Accessible.StaticText
        Accessible.name: finishedText.text
        PlainLabel {
            id: finishedText
            objectName: "finishedText"
            anchors.centerIn: parent
            text: cover.player ? cover.player.finishedText : ""
            color: Style.onColor
            font.pixelSize: 16
        }
    }
}
