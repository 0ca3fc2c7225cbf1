// Over a finished chapter, at the bottom right: the countdown to the next chapter with its
// name, "เล่นเลย" and "ยกเลิก"; or, after chapters followed one another with nobody at the
// computer, the question whether the student still watches. A screen reader hears the card as
// an alert when it comes.
import QtQuick
import QtQuick.Controls
import Varnelo
import Varnelo.Shell

Rectangle {
    id: card
    objectName: "nextChapterCard"
    required property NextChapterOffer offer

    readonly property bool asking: card.offer.stage === NextChapterOffer.Stage.Asking
    readonly property string headline: card.asking ? card.offer.questionText : card.offer.countdownText

    visible: card.offer.stage !== NextChapterOffer.Stage.Hidden
    implicitWidth: 320
    implicitHeight: content.implicitHeight + 24
    radius: 12
    color: Style.playerShade
    border.color: Style.glassBorder
    border.width: 1
    Accessible.role: Accessible.AlertMessage
    Accessible.name: card.headline + " " + card.offer.nextChapterName

    Column {
        id: content
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6
        PlainLabel {
            objectName: "nextChapterHeadline"
            width: parent.width
            text: card.headline
            color: Style.onColor
            font.pixelSize: 15
            font.bold: true
        }
        PlainLabel {
            objectName: "nextChapterName"
            width: parent.width
            text: card.offer.nextChapterName
            color: Style.videoHint
            font.pixelSize: 13
        }
        Row {
            spacing: 8
            topPadding: 4
            CoverButton {
                objectName: "nextChapterPlayButton"
                primary: true
                iconName: "play"
                text: card.asking ? "ดูต่อ" : "เล่นเลย"
                onClicked: card.offer.playNow()
            }
            CoverButton {
                objectName: "nextChapterCancelButton"
                text: "ยกเลิก"
                onClicked: card.offer.cancel()
            }
        }
    }
}
