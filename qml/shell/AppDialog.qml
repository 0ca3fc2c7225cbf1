// The modal dialog of the moment, as the navigator holds it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Varnelo

Popup {
    id: dialog
    required property QmlNavigator navigator
    objectName: "appDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 400, 420)
    modal: true
    visible: dialog.navigator.dialogVisible
    closePolicy: dialog.navigator.dialogDismissible ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.NoAutoClose
    padding: 24

    // Closed by Escape or an outside press: no button chosen.
    property bool choosing: false
    onClosed: {
        if (!choosing && dialog.navigator.dialogVisible)
            dialog.navigator.dialogClosed(-1)
        choosing = false
    }

    background: Rectangle {
        radius: 12
        color: Style.surface
    }

    contentItem: ColumnLayout {
        spacing: 12
        PlainLabel {
            Layout.fillWidth: true
            visible: text !== ""
            text: dialog.navigator.dialogTitle
            font.pixelSize: 20
            font.bold: true
            wrapMode: Text.Wrap
            maximumLineCount: 3
        }
        PlainLabel {
            Layout.fillWidth: true
            text: dialog.navigator.dialogMessage
            font.pixelSize: 15
            wrapMode: Text.Wrap
            maximumLineCount: 12
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Repeater {
                id: buttons
                model: dialog.navigator.dialogButtons
                // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
                // qmllint disable unqualified
                ActionButton {
                    required property int index
                    required property string modelData
                    // The buttons share the dialog's width; a longer label is cut short.
                    Layout.maximumWidth: Math.max(0, (dialog.availableWidth - (buttons.count - 1) * 8) / Math.max(1, buttons.count))
                    text: modelData
                    onClicked: {
                        dialog.choosing = true
                        dialog.navigator.dialogClosed(index)
                    }
                }
                // qmllint enable unqualified
            }
        }
    }
}
