// The video area before the player exists: a dark box asking for a chapter.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

Rectangle {
    objectName: "videoPlaceholder"
    color: Style.videoBackground
    radius: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: title.text + " " + hint.text

    Column {
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 8
        Icon {
            name: "playCircle"
            size: Math.min(72, parent.parent.height / 3)
            color: Style.onColor
            anchors.horizontalCenter: parent.horizontalCenter
        }
        PlainLabel {
            id: title
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "📚 เลือกตอนเพื่อเล่นวีดีโอ"
            color: Style.onColor
            font.pixelSize: 16
            font.bold: true
            wrapMode: Text.Wrap
        }
        PlainLabel {
            id: hint
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "กดที่ตอนในรายการเพื่อเริ่มดูวีดีโอ"
            color: Style.videoHint
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }
}
