// A button that every way of pressing reaches: the pointer, Space, Return and Enter while it
// has the keyboard focus, and the accessibility press action. Its accessible name is its text
// unless it says otherwise. A disabled button takes none of them.
import QtQuick
import QtQuick.Controls

Button {
    id: control
    Accessible.name: text
    Accessible.onPressAction: if (control.enabled) control.clicked()
    Keys.onReturnPressed: if (control.enabled) control.clicked()
    Keys.onEnterPressed: if (control.enabled) control.clicked()
}
