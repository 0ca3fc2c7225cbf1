// The filter chips in one scrolling row; a redraw restyles them in place, keeping the
// keyboard focus.
import QtQuick
import QtQuick.Controls

ListView {
    id: chipRow
    objectName: "chipRow"
    signal chosen(string label)

    height: 40
    orientation: ListView.Horizontal
    spacing: 8
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    delegate: Button {
        id: chip
        required property int index
        required property string label
        required property bool selected
        required property color fillColor
        required property color borderColor
        required property color textColor
        required property bool bold
        objectName: "chip_" + label
        height: 36
        y: 2
        checkable: false
        activeFocusOnTab: true
        text: label
        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: selected
        Accessible.name: "ตัวกรอง " + label
        Accessible.onPressAction: clicked()
        Keys.onReturnPressed: clicked()
        onActiveFocusChanged: if (activeFocus) chipRow.positionViewAtIndex(index, ListView.Contain)
        onClicked: chipRow.chosen(label)
        leftPadding: 16
        rightPadding: 16
        background: Rectangle {
            radius: 18
            color: chip.fillColor
            border.color: chip.activeFocus ? "#FFB300" : chip.borderColor
            border.width: chip.activeFocus ? 2 : 1
        }
        contentItem: Label {
            text: chip.label
            color: chip.textColor
            font.bold: chip.bold
            font.pixelSize: 14
            verticalAlignment: Text.AlignVCenter
        }
    }
}
