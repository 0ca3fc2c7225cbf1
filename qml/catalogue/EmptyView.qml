// What the main area shows when the student has no course at all, with the student's id.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

Column {
    id: view
    objectName: "emptyView"
    required property string studentId

    spacing: 12
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 96; height: 96; radius: 20
        color: Style.warningBackground
        Icon { anchors.centerIn: parent; name: "graduation-cap"; size: 64; color: Style.warning }
    }
    PlainLabel { width: parent.width; horizontalAlignment: Text.AlignHCenter; text: "🎓 ยังไม่มีคอร์สเรียน"; font.pixelSize: 20; font.bold: true }
    PlainLabel { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: "ขณะนี้บัญชีของคุณยังไม่มีคอร์สที่ลงทะเบียน"; font.pixelSize: 14; color: Style.tertiaryText }
    PlainLabel {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "Student ID: " + view.studentId
        font.pixelSize: 12
        font.family: "monospace"
        color: Style.tertiaryText
    }
}
