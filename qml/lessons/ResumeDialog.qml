// The offer to continue where the student stopped. "เล่นต่อ" has the focus, Esc declines, a
// press outside does nothing.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnelo
import Varnelo.Shell

Popup {
    id: dialog
    objectName: "resumeDialog"
    required property ResumeOffer offer

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 32 : 440)
    modal: true
    focus: true
    visible: offer.open
    closePolicy: Popup.CloseOnEscape
    padding: 24
    Overlay.modal: Rectangle { color: Style.scrim }
    background: Rectangle { radius: 16; color: Style.surface }
    // Esc: the offer is declined (a button has already answered when the offer is gone).
    onClosed: if (offer.open) offer.decline()
    onOpened: acceptButton.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 16
        RowLayout {
            spacing: 8
            Icon { name: "playCircle"; size: 26; color: Style.accent }
            PlainLabel {
                Layout.fillWidth: true
                text: "เล่นต่อจากครั้งที่แล้ว?"
                font.pixelSize: 19
                font.bold: true
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: box.implicitHeight + 24
            radius: 12
            color: Style.infoBackground
            ColumnLayout {
                id: box
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8
                RowLayout {
                    spacing: 8
                    Icon { name: "bookmark"; size: 18; color: Style.info; Layout.alignment: Qt.AlignTop }
                    PlainLabel { objectName: "resumeLessonTitle"; Layout.fillWidth: true; text: dialog.offer.lessonTitle; font.bold: true; font.pixelSize: 15; color: Style.info; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight }
                }
                RowLayout {
                    spacing: 8
                    Icon { name: "video"; size: 18; color: Style.accent; Layout.alignment: Qt.AlignTop }
                    PlainLabel { objectName: "resumeChapterTitle"; Layout.fillWidth: true; text: dialog.offer.chapterTitle; font.pixelSize: 14; color: Style.strongText; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight }
                }
                Rectangle {
                    implicitWidth: watched.implicitWidth + 16
                    implicitHeight: watched.implicitHeight + 8
                    radius: height / 2
                    color: Style.warning
                    Row {
                        id: watched
                        anchors.centerIn: parent
                        spacing: 4
                        Icon { name: "clock"; size: 14; color: Style.onColor; anchors.verticalCenter: parent.verticalCenter }
                        PlainLabel { objectName: "resumePosition"; text: "ดูไปแล้ว " + dialog.offer.formattedPosition; color: Style.onColor; font.pixelSize: 13; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
            }
        }
        PlainLabel {
            Layout.fillWidth: true
            text: "คุณต้องการเล่นต่อจากตำแหน่งที่หยุดไว้หรือไม่?"
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: Style.secondaryText
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            ActionButton {
                id: declineButton
                objectName: "resumeDecline"
                text: "ไม่เล่นต่อ"
                flat: true
                contentItem: PlainLabel { text: declineButton.text; color: Style.tertiaryText; font.pixelSize: 15; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                background: Rectangle { radius: 8; color: declineButton.hovered || declineButton.activeFocus ? Style.quietFocused : "transparent" }
                onClicked: dialog.offer.decline()
            }
            ActionButton {
                id: acceptButton
                objectName: "resumeAccept"
                text: "เล่นต่อ"
                focus: true
                contentItem: PlainLabel { text: acceptButton.text; color: Style.onColor; font.pixelSize: 15; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                background: FocusFrame { radius: 8; color: Style.accent; framed: acceptButton.activeFocus; frameColor: Style.brandDark }
                onClicked: dialog.offer.accept()
            }
        }
    }
}
