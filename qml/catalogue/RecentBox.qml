// The recently viewed section while it has no cards: its header over a box that says it is
// loading, that there is nothing yet, or that loading failed.
import QtQuick
import QtQuick.Controls
import Varnelo
import Varnelo.Shell

Column {
    id: box
    objectName: "recentBox"
    // "loading", "empty" or "error".
    required property int form
    required property string header

    spacing: 12
    bottomPadding: 24
    SectionHeader { title: box.header; icon: "history"; color: Style.accent }
    Rectangle {
        width: parent.width
        height: box.form === CourseListViews.RecentForm.Loading ? 200 : 120
        radius: 12
        color: box.form === CourseListViews.RecentForm.Error ? Style.warningBackground : Style.boxBackground
        Column {
            anchors.centerIn: parent
            spacing: 8
            Spinner { visible: box.form === CourseListViews.RecentForm.Loading; running: visible; size: 32; anchors.horizontalCenter: parent.horizontalCenter }
            Icon {
                visible: box.form !== "loading"
                name: box.form === CourseListViews.RecentForm.Error ? "warning" : "historyOff"
                color: box.form === CourseListViews.RecentForm.Error ? Style.warning : Style.hintText
                size: 32
                anchors.horizontalCenter: parent.horizontalCenter
            }
            PlainLabel {
                objectName: "recentBoxText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: box.form === CourseListViews.RecentForm.Loading ? "กำลังโหลดคอร์สที่ดูล่าสุด..."
                    : box.form === CourseListViews.RecentForm.Error ? "ไม่สามารถโหลดคอร์สล่าสุดได้"
                    : "ยังไม่มีคอร์สที่ดูล่าสุด"
                color: Style.secondaryText
                font.pixelSize: 14
            }
            PlainLabel {
                visible: box.form === CourseListViews.RecentForm.Empty
                anchors.horizontalCenter: parent.horizontalCenter
                text: "เริ่มดูคอร์สเพื่อแสดงรายการที่นี่"
                color: Style.hintText
                font.pixelSize: 12
            }
        }
    }
}
