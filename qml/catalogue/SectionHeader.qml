// A section's title line: its icon and title in the section's colour.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

Row {
    property string title
    property string icon
    property color color
    spacing: 8
    Icon { name: parent.icon; color: parent.color; size: 24; anchors.verticalCenter: parent.verticalCenter }
    PlainLabel {
        text: parent.title
        color: parent.color
        font.pixelSize: 18
        font.bold: true
        anchors.verticalCenter: parent.verticalCenter
        Accessible.role: Accessible.Heading
    }
}
