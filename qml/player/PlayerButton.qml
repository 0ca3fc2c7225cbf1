// A round icon button on the picture. Its text is its accessible name; a hint, when it has one,
// shows as a tooltip on hover and keyboard focus.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

ActionButton {
    id: button
    property string iconName
    property real iconSize: 22
    property string hint

    implicitWidth: iconSize + 14
    implicitHeight: iconSize + 14
    padding: 0
    Hint {
        // Not for the focus a click leaves behind: only the keyboard's.
        visible: button.hint !== "" && (button.hovered || button.visualFocus)
        text: button.hint
    }

    background: FocusFrame {
        radius: width / 2
        color: button.down ? Style.lightenPressed : button.hovered ? Style.lightenHovered : "transparent"
        framed: button.activeFocus
        frameColor: Style.focusRing
    }
    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            objectName: "buttonIcon"
            name: button.iconName
            size: button.iconSize
            color: Style.onColor
        }
    }
}
