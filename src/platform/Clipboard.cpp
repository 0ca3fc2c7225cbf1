/*
 * Puts text on the system clipboard, which needs a QGuiApplication.
 */
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace varnelo {

void SystemClipboard::setText(const QString &text) { QGuiApplication::clipboard()->setText(text); }

} // namespace varnelo
