// A button that every way of pressing reaches: the pointer, Space, Return and Enter while it
// has the keyboard focus, and the accessibility press action. Its accessible name is its text
// unless it says otherwise. A disabled button takes none of them. Its text is drawn by a plain
// label (the style's own would take markup for rich text) unless it brings content of its own.
import QtQuick
import QtQuick.Controls

Button {
    id: control
    contentItem: PlainLabel {
        text: control.text
        font: control.font
        color: control.checked || control.highlighted ? control.palette.brightText
             : control.flat && !control.down ? (control.visualFocus ? control.palette.highlight : control.palette.windowText)
             : control.palette.buttonText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    Accessible.name: text
    Accessible.onPressAction: if (control.enabled) control.clicked()
    Keys.onReturnPressed: if (control.enabled) control.clicked()
    Keys.onEnterPressed: if (control.enabled) control.clicked()
}
