// The course search: a rounded white box with a search icon, the hint and, while there is
// text, a clear button. Every change sends the whole text.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

Rectangle {
    id: box
    property string query
    property bool clearable: true
    property alias field: input
    signal queryEdited(string text)

    height: 36
    radius: height / 2
    color: Style.surface
    border.width: input.activeFocus ? 2 : 1
    border.color: input.activeFocus ? Style.accent : Style.divider

    Icon {
        id: lens
        name: "search"
        size: 18
        color: Style.tertiaryText
        x: 12
        anchors.verticalCenter: parent.verticalCenter
    }
    TextField {
        id: input
        objectName: "searchField"
        anchors.left: lens.right
        anchors.right: clear.visible ? clear.left : parent.right
        anchors.leftMargin: 4
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        placeholderText: "ค้นหาคอร์ส..."
        placeholderTextColor: Style.hintText
        font.pixelSize: 14
        color: Style.strongText
        background: null
        focus: true
        activeFocusOnTab: true
        Accessible.name: "ค้นหาคอร์ส"
        Component.onCompleted: text = box.query
        onTextChanged: box.queryEdited(text)
    }
    ActionButton {
        id: clear
        objectName: "searchClearButton"
        visible: box.clearable && box.query !== ""
        width: 28
        height: 28
        horizontalPadding: padding
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.NoFocus
        Accessible.name: "ล้างคำค้นหา"
        background: Rectangle { radius: 14; color: clear.hovered ? Style.quietHovered : "transparent" }
        contentItem: Icon { name: "close"; size: 16; color: Style.secondaryText }
        // Emptying the field sends the empty search.
        onClicked: input.text = ""
    }
}
