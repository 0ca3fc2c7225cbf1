// Shown over the whole window while the logout runs; nothing closes it but the logout's end.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

Popup {
    id: progress
    objectName: "logoutProgress"
    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    padding: 24
    background: Rectangle { radius: 12; color: Style.surface }
    Overlay.modal: Rectangle { color: Style.scrim }
    contentItem: Column {
        objectName: "logoutProgressContent"
        spacing: 16
        Spinner { size: 40; running: progress.visible; anchors.horizontalCenter: parent.horizontalCenter }
        PlainLabel { text: "กำลังออกจากระบบ..."; font.pixelSize: 16; Accessible.role: Accessible.StaticText }
    }
}
