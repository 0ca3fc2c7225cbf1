// One line of the key list: the keys in a box, then what they do. Read as one sentence.
import QtQuick
import QtQuick.Layouts
import Varnelo.Shell

RowLayout {
    id: row
    required property var modelData
    spacing: 12
    Accessible.role: Accessible.StaticText
    Accessible.name: modelData.keys + ": " + modelData.action

    Rectangle {
        Layout.preferredWidth: 170
        Layout.preferredHeight: keysLabel.implicitHeight + 8
        radius: 6
        color: Style.boxBackground
        PlainLabel {
            id: keysLabel
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            verticalAlignment: Text.AlignVCenter
            text: row.modelData.keys
            wrapMode: Text.Wrap
            font.pixelSize: 13
            font.bold: true
            Accessible.ignored: true
        }
    }
    PlainLabel {
        Layout.fillWidth: true
        text: row.modelData.action
        font.pixelSize: 14
        wrapMode: Text.Wrap
        Accessible.ignored: true
    }
}
