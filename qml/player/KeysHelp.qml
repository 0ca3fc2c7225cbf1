// Every key of the player and of the screens, in Thai: opened by "?" or F1 on the player, or
// its keyboard button. Esc or "ปิด" closes it and gives the keyboard back where it was.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnelo.Shell

Popup {
    id: help
    // Where the keyboard goes back to when the list closes.
    property Item returnFocus: null

    readonly property var playerKeys: [
        { keys: "Space หรือ K", action: "เล่น / หยุดชั่วคราว" },
        { keys: "← / →", action: "ย้อนกลับ / ข้ามไป 10 วินาที" },
        { keys: "↑ / ↓", action: "เพิ่ม / ลดเสียง" },
        { keys: "M", action: "ปิดเสียง / เปิดเสียงที่ระดับเดิม" },
        { keys: "F", action: "เต็มจอ / ออกจากเต็มจอ" },
        { keys: "Esc", action: "ออกจากเต็มจอ" },
        { keys: "คลิกที่ภาพ", action: "เล่น / หยุดชั่วคราว" },
        { keys: "ดับเบิลคลิกที่ภาพ", action: "เต็มจอ / ออกจากเต็มจอ" },
        { keys: "? หรือ F1", action: "แสดงแป้นพิมพ์ลัดนี้" }
    ]
    readonly property var screenKeys: [
        { keys: "Tab / Shift+Tab", action: "ไปยังปุ่มถัดไป / ก่อนหน้า" },
        { keys: "Enter หรือ Space", action: "กดปุ่ม เปิดบทเรียน หรือเลือกตอน" },
        { keys: "Esc", action: "ปิดหน้าต่าง เมนู หรือรายการนี้" },
        { keys: "↑ / ↓ / PgUp / PgDn", action: "เลื่อนหน้านโยบายและข้อกำหนด" },
        { keys: "Home / End", action: "ไปต้นหรือท้ายหน้านโยบายและข้อกำหนด" }
    ]

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(520, parent ? parent.width - 32 : 520)
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 20
    Overlay.modal: Rectangle { color: Style.scrim }
    background: Rectangle { radius: 16; color: Style.surface }
    onOpened: closeButton.forceActiveFocus()
    onClosed: if (returnFocus) returnFocus.forceActiveFocus()

    contentItem: Flickable {
        objectName: "keysHelp"
        Accessible.role: Accessible.Dialog
        Accessible.name: "แป้นพิมพ์ลัด"
        clip: true
        contentHeight: column.implicitHeight
        implicitHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 10

            PlainLabel {
                text: "แป้นพิมพ์ลัด"
                font.pixelSize: 19
                font.bold: true
                Accessible.role: Accessible.Heading
            }
            PlainLabel {
                text: "ระหว่างดูวีดีโอ"
                font.pixelSize: 15
                font.bold: true
                color: Style.accent
            }
            Repeater {
                model: help.playerKeys
                KeysHelpRow { Layout.fillWidth: true }
            }
            PlainLabel {
                Layout.topMargin: 6
                text: "ทุกหน้าจอ"
                font.pixelSize: 15
                font.bold: true
                color: Style.accent
            }
            Repeater {
                model: help.screenKeys
                KeysHelpRow { Layout.fillWidth: true }
            }
            ActionButton {
                id: closeButton
                objectName: "keysHelpClose"
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: 6
                text: "ปิด"
                contentItem: PlainLabel { text: closeButton.text; color: Style.onColor; font.pixelSize: 15; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                background: FocusFrame { implicitWidth: 96; implicitHeight: 40; radius: 8; color: Style.accent; framed: closeButton.activeFocus; frameColor: Style.brandDark }
                onClicked: help.close()
            }
        }
    }
}
