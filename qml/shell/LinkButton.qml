// A text link that behaves like a button: Tab reaches it, Space and Enter press it.
import QtQuick
import QtQuick.Controls

ActionButton {
    id: link
    property color color: Style.brand
    property int pixelSize: 14

    focusPolicy: Qt.StrongFocus
    padding: 4
    horizontalPadding: padding
    hoverEnabled: true

    contentItem: PlainLabel {
        text: link.text
        color: link.enabled ? link.color : Style.mutedText
        font.pixelSize: link.pixelSize
        font.underline: link.hovered || link.visualFocus
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: FocusFrame {
        color: "transparent"
        radius: 4
        framed: link.visualFocus
        frameWidth: 1
        frameColor: link.color
    }

    Accessible.role: Accessible.Link
}
