// A text link that behaves like a button: Tab reaches it, Space and Enter press it.
import QtQuick
import QtQuick.Controls

AbstractButton {
    id: link
    property color color: Style.brand
    property int pixelSize: 14

    focusPolicy: Qt.StrongFocus
    padding: 4
    hoverEnabled: true

    contentItem: Label {
        text: link.text
        color: link.enabled ? link.color : Style.mutedText
        font.pixelSize: link.pixelSize
        font.underline: link.hovered || link.visualFocus
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        color: "transparent"
        radius: 4
        border.width: link.visualFocus ? 1 : 0
        border.color: link.color
    }

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.onPressAction: clicked()
}
