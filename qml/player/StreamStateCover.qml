// Over the picture, under the controls: while the network keeps the stream from going on, a
// dimmed cover with a spinner and the waiting text; once the chapter has played to its end,
// the finished text over the last frame with a way to watch it again, and the card that leads to
// the next chapter. All are read out by a screen reader.
import QtQuick
import QtQuick.Controls
import Varnelo
import Varnelo.Shell

Item {
    id: cover
    // The inline player: DesktopVideoPlayer.
    required property var player
    // What follows the finished chapter; none outside a lesson screen.
    property NextChapterOffer offer: null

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

    // The finished chapter and, under it, the way to the next one, together in the middle of the
    // picture between the menus at the top and the bar's strip.
    Column {
        objectName: "finishedStack"
        visible: cover.finished
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(48, (cover.height - 56 - height) / 2)
        spacing: 12

        Rectangle {
            objectName: "finishedCover"
            anchors.horizontalCenter: parent.horizontalCenter
            width: finishedColumn.implicitWidth + 40
            height: finishedColumn.implicitHeight + 28
            radius: 16
            color: Style.scrim
            Accessible.role: Accessible.StaticText
            Accessible.name: finishedText.text
            Column {
                id: finishedColumn
                anchors.centerIn: parent
                spacing: 10
                PlainLabel {
                    id: finishedText
                    objectName: "finishedText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: cover.player ? cover.player.finishedText : ""
                    color: Style.onColor
                    font.pixelSize: 16
                    font.bold: true
                }
                CoverButton {
                    objectName: "playAgainButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    iconName: "replay"
                    text: "ดูอีกครั้ง"
                    onClicked: cover.player.playAgain()
                }
            }
        }

        Loader {
            id: nextCard
            anchors.horizontalCenter: parent.horizontalCenter
            // Sized here: the card follows the loader, not the other way round.
            width: Math.min(320, cover.width - 24)
            visible: !!cover.offer && cover.offer.stage !== NextChapterOffer.Stage.Hidden
            active: !!cover.offer && cover.finished
            // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
            // qmllint disable unqualified
            sourceComponent: NextChapterCard {
                offer: cover.offer
            }
            // qmllint enable unqualified
        }
    }
}
