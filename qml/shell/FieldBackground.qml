// The rounded frame of a text field; the brand colour marks the focused one.
import QtQuick

Rectangle {
    property Item field
    implicitHeight: 48
    radius: 10
    color: Style.fieldBackground
    border.width: field && field.activeFocus ? 2 : 1
    border.color: field && field.activeFocus ? Style.brand : Style.fieldBorder
}
