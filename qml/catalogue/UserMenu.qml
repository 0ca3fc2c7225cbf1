// The user menu: a panel that slides in from the right over the whole window, with the
// student's name and e-mail and the logout entry. A press beside it or Esc closes it.
import QtQuick
import QtQuick.Controls
import Varnelo
import Varnelo.Shell

Popup {
    id: menu
    objectName: "userMenu"
    required property CourseListState listState
    property real panelWidth: 400
    signal logoutChosen()

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    x: parent ? parent.width - width : 0
    y: 0
    width: panelWidth
    height: parent ? parent.height : 0
    padding: 0
    Overlay.modal: Rectangle { color: Style.lightScrim }

    enter: Transition {
        NumberAnimation { property: "x"; from: menu.parent ? menu.parent.width : 0; to: menu.parent ? menu.parent.width - menu.width : 0; duration: 300; easing.type: Easing.InOutQuad }
    }
    exit: Transition {
        NumberAnimation { property: "x"; to: menu.parent ? menu.parent.width : 0; duration: 300; easing.type: Easing.InOutQuad }
    }

    background: Rectangle {
        color: Style.surface
        Rectangle {
            anchors.right: parent.left
            width: 16
            height: parent.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Style.menuShadow }
            }
        }
    }

    contentItem: Item {
        Column {
            id: header
            x: 24; y: 24
            width: parent.width - 48
            spacing: 8
            Item {
                width: parent.width
                height: Math.max(nameText.implicitHeight, closeButton.height)
                PlainLabel {
                    id: nameText
                    objectName: "menuName"
                    anchors.left: parent.left
                    anchors.right: closeButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: menu.listState.userFullName
                    color: Style.ink
                    font.bold: true
                    font.pixelSize: 18
                    elide: Text.ElideRight
                }
                ActionButton {
                    id: closeButton
                    objectName: "menuCloseButton"
                    anchors.right: parent.right
                    width: 36; height: 36
                    horizontalPadding: padding
                    Accessible.name: "ปิดเมนู"
                    background: Rectangle { radius: 18; color: closeButton.hovered || closeButton.activeFocus ? Style.quietHovered : "transparent" }
                    contentItem: Item { Icon { anchors.centerIn: parent; name: "close"; size: 24; color: Style.darkIcon } }
                    onClicked: menu.close()
                }
            }
            PlainLabel {
                width: parent.width
                text: menu.listState.userEmail
                color: Style.menuSecondaryText
                font.pixelSize: 14
                elide: Text.ElideRight
            }
        }

        Rectangle {
            anchors.bottom: logoutEntry.top
            width: parent.width
            height: 1
            color: Style.divider
        }
        ItemDelegate {
            id: logoutEntry
            objectName: "menuLogout"
            anchors.bottom: parent.bottom
            width: parent.width
            height: 64
            focus: true
            Accessible.name: "ออกจากระบบ"
            Accessible.onPressAction: clicked()
            Keys.onReturnPressed: clicked()
            Keys.onSpacePressed: clicked()
            leftPadding: 24
            contentItem: Row {
                spacing: 16
                Icon { name: "logout"; size: 24; color: Style.alert; anchors.verticalCenter: parent.verticalCenter }
                PlainLabel { text: "ออกจากระบบ"; color: Style.alert; font.pixelSize: 16; font.weight: Font.Medium; anchors.verticalCenter: parent.verticalCenter }
            }
            onClicked: {
                menu.close()
                menu.logoutChosen()
            }
        }
    }
}
