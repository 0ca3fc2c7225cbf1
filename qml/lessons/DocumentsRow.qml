// A lesson card's document buttons ("For tablet", then "For print"), as the lesson list model
// gives them. Without documents the row is hidden and takes no space. Each button is reached
// by Tab, pressed with Space, Return, Enter or the accessibility action, and named with its
// lesson for screen readers.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

Row {
    id: row
    // [{label, icon, accessibleName}], in order.
    required property var documents
    property string lessonId
    signal documentPressed(string label)

    objectName: "documentsRow"
    visible: documents.length > 0
    leftPadding: documents.length > 0 ? 4 : 0
    spacing: 8

    Repeater {
        model: row.documents
        // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
        // qmllint disable unqualified
        ActionButton {
            id: button
            required property var modelData
            objectName: "documentButton_" + row.lessonId + "_" + modelData.icon
            text: modelData.label
            Accessible.name: modelData.accessibleName
            leftPadding: 8
            rightPadding: 8
            topPadding: 4
            bottomPadding: 4
            hoverEnabled: true
            onClicked: row.documentPressed(modelData.label)
            background: FocusFrame {
                radius: 6
                color: button.down ? "#E3F2FD" : (button.hovered ? "#F5FAFF" : Style.surface)
                restingBorderColor: "#90CAF9"
                restingBorderWidth: 1
                framed: button.activeFocus
                frameColor: Style.focusRing
            }
            contentItem: Row {
                spacing: 4
                Icon { name: button.modelData.icon; size: 14; color: Style.accent; anchors.verticalCenter: parent.verticalCenter }
                PlainLabel {
                    text: button.text
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: Style.info
                    anchors.verticalCenter: parent.verticalCenter
                }
                Icon { name: "download"; size: 12; color: Style.accent; anchors.verticalCenter: parent.verticalCenter }
            }
        }
        // qmllint enable unqualified
    }
}
