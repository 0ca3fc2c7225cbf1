// One lesson: its header ("บทที่ n", the name, "เพิ่งดูล่าสุด", the document buttons, the arrow)
// opens and closes it; while open, its chapter cards. A delegate of the lesson list model.
import QtQuick
import QtQuick.Controls
import Varnelo
import Varnelo.Shell

Rectangle {
    id: card
    required property int index
    required property string lessonId
    required property string numberText
    required property string name
    required property bool hasRecent
    required property bool expanded
    required property int chapterCount
    required property var chapters
    required property string accessibleName
    required property var documents
    signal toggled()
    signal chapterChosen(int chapterRow)
    // A document button was pressed: its label names the kind.
    signal documentPressed(string label)

    objectName: "lessonCard_" + lessonId
    implicitHeight: header.height + body.height
    radius: 12
    color: Style.surface
    border.color: Style.divider
    clip: true

    Item {
        id: header
        objectName: "lessonHeader_" + card.lessonId
        width: parent.width
        height: headerRow.implicitHeight + 24
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: card.accessibleName
        Accessible.onPressAction: card.toggled()
        Keys.onSpacePressed: card.toggled()
        Keys.onReturnPressed: card.toggled()
        Keys.onEnterPressed: card.toggled()

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: headerMouse.containsMouse ? Style.quietFocused : "transparent"
            border.width: header.activeFocus ? 2 : 0
            border.color: Style.focusRing
        }
        MouseArea {
            id: headerMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: card.toggled()
        }

        Row {
            id: headerRow
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 10

            Rectangle {
                objectName: "lessonNumber"
                width: numberLabel.implicitWidth + 16
                height: numberLabel.implicitHeight + 8
                radius: 8
                color: Style.brand
                anchors.verticalCenter: parent.verticalCenter
                PlainLabel { id: numberLabel; anchors.centerIn: parent; text: card.numberText; color: Style.onColor; font.pixelSize: 12; font.bold: true }
            }
            Column {
                width: parent.width - numberLabel.implicitWidth - 16 - 24 - 2 * parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                PlainLabel {
                    width: parent.width
                    text: card.name
                    font.pixelSize: 15
                    font.bold: true
                    color: Style.strongText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Rectangle {
                    objectName: "recentBadge"
                    visible: card.hasRecent
                    width: recentRow.implicitWidth + 12
                    height: recentRow.implicitHeight + 4
                    radius: height / 2
                    color: Style.warning
                    Row {
                        id: recentRow
                        anchors.centerIn: parent
                        spacing: 4
                        Icon { name: "bookmark"; size: 11; color: Style.onColor; anchors.verticalCenter: parent.verticalCenter }
                        PlainLabel { text: "เพิ่งดูล่าสุด"; color: Style.onColor; font.pixelSize: 11; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
                DocumentsRow {
                    documents: card.documents
                    lessonId: card.lessonId
                    onDocumentPressed: label => card.documentPressed(label)
                }
            }
            Icon {
                name: "chevronRight"
                size: 24
                color: Style.darkIcon
                anchors.verticalCenter: parent.verticalCenter
                rotation: card.expanded ? 90 : 0
                Behavior on rotation { NumberAnimation { duration: 300 } }
            }
        }
    }

    // The chapter cards, shown and hidden with a height animation.
    Item {
        id: body
        anchors.top: header.bottom
        width: parent.width
        height: card.expanded ? chapterColumn.implicitHeight : 0
        // Reachable by the keyboard as soon as it opens, not when its animation has run.
        visible: card.expanded || height > 0
        clip: true
        Behavior on height { NumberAnimation { duration: 400; easing.type: Easing.InOutQuad } }

        Column {
            id: chapterColumn
            width: parent.width
            Rectangle { width: parent.width; height: 1; color: Style.divider }
            Row {
                visible: card.chapterCount === 0
                padding: 16
                spacing: 8
                Icon { name: "info"; size: 18; color: Style.hintText; anchors.verticalCenter: parent.verticalCenter }
                PlainLabel { text: "ไม่มีตอนในบทเรียนนี้"; font.italic: true; font.pixelSize: 13; color: Style.tertiaryText; anchors.verticalCenter: parent.verticalCenter }
            }
            Repeater {
                model: card.chapters
                // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
                // qmllint disable unqualified
                ChapterCard {
                    width: chapterColumn.width
                    onChosen: card.chapterChosen(index)
                }
                // qmllint enable unqualified
            }
        }
    }
}
