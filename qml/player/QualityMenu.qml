// The picture's quality: "อัตโนมัติ" and the stream's variants by height ("1080p", "720p", ...).
// Shown only for a stream that offers more than one.
import QtQuick
import Varnelo

OptionMenu {
    id: menu
    objectName: "qualityMenu"
    // The inline player or the full-screen page's logic.
    required property PlayerControls controls

    visible: menu.controls.qualityOptions.length > 1
    implicitWidth: 150
    iconName: "quality"
    accessiblePrefix: "คุณภาพวีดีโอ "
    model: menu.controls.qualityOptions
    currentIndex: menu.controls.qualityIndex
    onActivated: (index) => menu.controls.setQualityIndex(index)
}
