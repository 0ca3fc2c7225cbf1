// The recently viewed section while it has no cards: its header over a box that says it is
// loading, that there is nothing yet, or that loading failed.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

Column {
    id: box
    objectName: "recentBox"
    // "loading", "empty" or "error".
    required property string form
    required property string header

    spacing: 12
    bottomPadding: 24
    SectionHeader { title: box.header; icon: "history"; color: Style.accent }
    Rectangle {
        width: parent.width
        height: box.form === "loading" ? 200 : 120
        radius: 12
        color: box.form === "error" ? Style.warningBackground : Style.boxBackground
        Column {
            anchors.centerIn: parent
            spacing: 8
            Spinner { visible: box.form === "loading"; running: visible; size: 32; anchors.horizontalCenter: parent.horizontalCenter }
            Icon {
                visible: box.form !== "loading"
                name: box.form === "error" ? "warning" : "historyOff"
                color: box.form === "error" ? Style.warning : Style.hintText
                size: 32
                anchors.horizontalCenter: parent.horizontalCenter
            }
            PlainLabel {
                objectName: "recentBoxText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: box.form === "loading" ? "กำลังโหลดคอร์สที่ดูล่าสุด..."
                    : box.form === "error" ? "ไม่สามารถโหลดคอร์สล่าสุดได้"
                    : "ยังไม่มีคอร์สที่ดูล่าสุด"
                color: Style.secondaryText
                font.pixelSize: 14
            }
            PlainLabel {
                visible: box.form === "empty"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "เริ่มดูคอร์สเพื่อแสดงรายการที่นี่"
                color: Style.hintText
                font.pixelSize: 12
            }
        }
    }
}
