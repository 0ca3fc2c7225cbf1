// A text button drawn over the picture: filled in the brand colour when it is the one the
// student most likely wants, outlined otherwise. The keyboard frame shows only with focus.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

ActionButton {
    id: button
    property bool primary: false
    property string iconName

    padding: 8
    leftPadding: 14
    rightPadding: 14
    background: FocusFrame {
        radius: height / 2
        color: button.primary ? (button.down ? Style.brandDark : Style.brand)
                              : (button.down ? Style.lightenPressed : button.hovered ? Style.lightenHovered : "transparent")
        border.color: button.primary ? "transparent" : Style.glassBorder
        border.width: button.primary ? 0 : 1
        framed: button.activeFocus
        frameColor: Style.focusRing
    }
    contentItem: Row {
        spacing: 6
        Icon {
            visible: button.iconName !== ""
            name: button.iconName
            size: 18
            color: Style.onColor
            anchors.verticalCenter: parent.verticalCenter
        }
        PlainLabel {
            text: button.text
            color: Style.onColor
            font.pixelSize: 14
            font.bold: button.primary
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
