// One chapter of an open lesson, in three looks: selected (blue stripe and tint), with resume
// data (green stripe) and plain. Pointer, Space, Return and the accessibility press choose it.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

Rectangle {
    id: card
    required property int index
    required property string chapterId
    required property string name
    required property string duration
    required property bool selected
    required property bool hasResume
    required property string lastViewTime
    required property string accessibleName
    signal chosen()

    objectName: "chapterCard_" + chapterId
    implicitHeight: Math.max(64, content.implicitHeight + 20)
    color: selected ? Style.infoBackground : (mouse.containsMouse ? Style.quietFocused : Style.surface)
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: card.chosen()
    Keys.onSpacePressed: card.chosen()
    Keys.onReturnPressed: card.chosen()
    Keys.onEnterPressed: card.chosen()

    Rectangle {
        width: 4
        height: parent.height
        visible: card.selected || card.hasResume
        color: card.selected ? Style.accent : Style.success
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Style.divider }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 2
        border.color: Style.focusRing
        visible: card.activeFocus
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.chosen()
    }

    Row {
        id: content
        anchors.verticalCenter: parent.verticalCenter
        x: 16
        width: parent.width - 28
        spacing: 12

        Icon {
            name: card.hasResume ? "checkCircle" : "playCircle"
            size: 32
            color: card.selected ? Style.accent : (card.hasResume ? Style.success : Style.hintText)
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            width: parent.width - 32 - 36 - 2 * parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            PlainLabel {
                width: parent.width
                text: card.name
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 14
                font.weight: card.selected ? Font.DemiBold : (card.hasResume ? Font.Medium : Font.Normal)
                color: card.selected ? Style.info : Style.strongText
            }
            Row {
                spacing: 4
                Icon { name: "clock"; size: 13; color: Style.tertiaryText; anchors.verticalCenter: parent.verticalCenter }
                PlainLabel { text: card.duration; font.pixelSize: 12; color: Style.tertiaryText; anchors.verticalCenter: parent.verticalCenter }
                Item { width: 8; height: 1; visible: lastView.visible }
                Icon { visible: lastView.visible; name: "bookmark"; size: 13; color: Style.warning; anchors.verticalCenter: parent.verticalCenter }
                PlainLabel {
                    id: lastView
                    visible: card.hasResume && card.lastViewTime !== ""
                    text: card.lastViewTime
                    font.pixelSize: 12
                    color: Style.warning
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        Rectangle {
            width: 36
            height: 36
            radius: 18
            anchors.verticalCenter: parent.verticalCenter
            color: card.selected ? Style.accent : (card.hasResume ? Style.success : Style.brand)
            Icon { anchors.centerIn: parent; name: card.hasResume ? "replay" : "play"; size: 18; color: Style.onColor }
        }
    }
}
