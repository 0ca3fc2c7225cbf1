// The snack bar of the moment, as the navigator holds it; it rises from the bottom edge.
import QtQuick
import QtQuick.Controls
import Varnelo

Item {
    id: view
    required property QmlNavigator navigator
    height: bar.height + 24
    visible: bar.opacity > 0

    Rectangle {
        id: bar
        objectName: "snackBar"
        anchors.horizontalCenter: parent.horizontalCenter
        y: view.navigator.snackBarVisible ? 12 : 40
        opacity: view.navigator.snackBarVisible ? 1 : 0
        width: Math.min(view.width - 24, 640)
        height: Math.max(48, content.implicitHeight + 24)
        radius: 6
        color: view.navigator.snackBarColor
        Behavior on opacity { NumberAnimation { duration: 200 } }
        Behavior on y { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

        Accessible.role: Accessible.AlertMessage
        Accessible.name: view.navigator.snackBarText

        Row {
            id: content
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 8

            Column {
                width: content.width - (action.visible ? action.width + content.spacing : 0)
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                PlainLabel {
                    width: parent.width
                    visible: text !== ""
                    text: view.navigator.snackBarTitle
                    color: Style.onColor
                    font.bold: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                }
                PlainLabel {
                    objectName: "snackBarText"
                    width: parent.width
                    text: view.navigator.snackBarText
                    color: Style.onColor
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                }
            }

            ActionButton {
                id: action
                objectName: "snackBarAction"
                anchors.verticalCenter: parent.verticalCenter
                visible: view.navigator.snackBarActionLabel !== ""
                // At most a third of the bar: the message keeps its room.
                width: Math.min(implicitWidth, content.width / 3)
                text: view.navigator.snackBarActionLabel
                flat: true
                focusPolicy: Qt.StrongFocus
                contentItem: PlainLabel {
                    text: action.text
                    color: Style.onColor
                    font.bold: true
                    font.underline: action.visualFocus
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    color: action.down ? Style.darkenPressed : (action.hovered ? Style.darkenHovered : "transparent")
                    radius: 4
                }
                onClicked: view.navigator.snackBarActionPressed()
            }
        }
    }
}
