// Asks before logging out. Cancel, Esc or a press outside close it and nothing else happens.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

Popup {
    id: dialog
    objectName: "logoutDialog"
    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 48 : 420)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 24
    Overlay.modal: Rectangle { color: Style.scrim }
    background: Rectangle { radius: 16; color: Style.surface }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 } }

    contentItem: Column {
        spacing: 16
        Row {
            spacing: 8
            Icon { name: "logout"; size: 24; color: Style.alert; anchors.verticalCenter: parent.verticalCenter }
            PlainLabel { text: "ออกจากระบบ"; font.pixelSize: 20; font.bold: true; anchors.verticalCenter: parent.verticalCenter; Accessible.role: Accessible.Heading }
        }
        PlainLabel {
            width: dialog.availableWidth
            wrapMode: Text.Wrap
            color: Style.tertiaryText
            font.pixelSize: 15
            text: "คุณต้องการออกจากระบบหรือไม่?\nการออกจากระบบจะต้องเข้าสู่ระบบใหม่อีกครั้ง"
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            ActionButton {
                id: cancelButton
                objectName: "logoutCancel"
                text: "ยกเลิก"
                flat: true
                // The safe default: Enter keeps the student logged in.
                focus: true
                contentItem: PlainLabel { text: cancelButton.text; color: Style.tertiaryText; font.pixelSize: 15; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                background: Rectangle { radius: 8; color: cancelButton.hovered || cancelButton.activeFocus ? Style.quietFocused : "transparent" }
                onClicked: dialog.close()
            }
            ActionButton {
                id: confirmButton
                objectName: "logoutConfirm"
                text: "ออกจากระบบ"
                contentItem: PlainLabel { text: confirmButton.text; color: Style.onColor; font.pixelSize: 15; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                background: FocusFrame { radius: 8; color: Style.alertFill; framed: confirmButton.activeFocus; frameColor: Style.alertDark }
                onClicked: {
                    dialog.close()
                    dialog.confirmed()
                }
            }
        }
    }
}
