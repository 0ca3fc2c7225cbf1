#include "shell/PasswordAccessibility.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QAccessibleTextInterface>
#include <QQuickItem>
#include <QQuickWindow>

namespace varnelo {

namespace {

// The values of TextInput.echoMode.
enum EchoMode { Normal = 0, NoEcho = 1 };

// The object that holds an item's Accessible.* properties; Qt makes it a child of the item.
QObject *accessibleAttached(const QObject *item)
{
    for (QObject *child : item->children())
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    return nullptr;
}

// The nearest accessible items under an item, as Qt Quick lists an item's accessible children.
void collectAccessibleItems(QQuickItem *item, QList<QQuickItem *> &items)
{
    for (QQuickItem *child : item->childItems()) {
        if (QAccessible::queryAccessibleInterface(child))
            items.append(child);
        else
            collectAccessibleItems(child, items);
    }
}

// A text field that holds a password: an editable text whose text, value and text interface
// give what the field shows, never more. Its place in the tree (parent, children, geometry,
// focus) follows Qt Quick's rules for items. It stands on its own rather than wrapping Qt
// Quick's interface, whose class is private and whose factory cannot be called directly.
class PasswordFieldAccessible final : public QAccessibleObject,
                                      public QAccessibleTextInterface,
                                      public QAccessibleActionInterface
{
public:
    explicit PasswordFieldAccessible(QQuickItem *field)
        : QAccessibleObject(field)
    { }

    QWindow *window() const override { return field()->window(); }

    QAccessibleInterface *parent() const override
    {
        QQuickWindow *window = field()->window();
        QQuickItem *root = window ? window->contentItem() : nullptr;
        for (QQuickItem *item = field()->parentItem(); item; item = item->parentItem()) {
            if (item == root)
                return QAccessible::queryAccessibleInterface(window);
            if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item))
                return iface;
        }
        return nullptr;
    }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QQuickItem *> items = childItems();
        return index >= 0 && index < items.size() ? QAccessible::queryAccessibleInterface(items.at(index)) : nullptr;
    }
    int childCount() const override { return int(childItems().size()); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(childItems().indexOf(qobject_cast<QQuickItem *>(child->object()))) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QList<QQuickItem *> items = childItems();
        for (auto it = items.crbegin(); it != items.crend(); ++it) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(*it);
            if (iface && !iface->state().invisible && iface->rect().contains(x, y))
                return iface;
        }
        return nullptr;
    }

    QAccessible::Role role() const override { return QAccessible::EditableText; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        QQuickItem *item = field();
        QQuickWindow *window = item->window();
        const QRect itemRect = rect();
        state.invisible = !window || !window->isVisible() || itemRect.isNull();
        state.offscreen = window && !QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).intersects(itemRect);
        state.focusable = true;
        state.focused = item->hasActiveFocus();
        state.readOnly = item->property("readOnly").toBool();
        state.editable = !state.readOnly;
        state.disabled = !item->isEnabled();
        // Assistive clients read this as the password role (AT-SPI "password text", UIA IsPassword).
        state.passwordEdit = echoMode() != Normal;
        return state;
    }

    QString text(QAccessible::Text type) const override
    {
        switch (type) {
        case QAccessible::Name:
        case QAccessible::Description:
            if (const QObject *attached = accessibleAttached(field()))
                return attached->property(type == QAccessible::Name ? "name" : "description").toString();
            return {};
        case QAccessible::Value:
            return shownText();
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        QQuickItem *item = field();
        if (!item->window() || !item->isVisible() || qFuzzyIsNull(item->opacity()))
            return {};
        const QPoint topLeft = item->window()->mapToGlobal(item->mapToScene(QPointF(0, 0)).toPoint());
        return QRect(topLeft, QSize(int(item->width()), int(item->height())));
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // Text interface: offsets count the characters shown, which are as many as typed.
    void selection(int index, int *start, int *end) const override
    {
        *start = index == 0 ? field()->property("selectionStart").toInt() : 0;
        *end = index == 0 ? field()->property("selectionEnd").toInt() : 0;
    }
    int selectionCount() const override
    {
        return field()->property("selectionStart").toInt() != field()->property("selectionEnd").toInt() ? 1 : 0;
    }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return field()->property("cursorPosition").toInt(); }
    void setCursorPosition(int position) override { field()->setProperty("cursorPosition", position); }
    QString text(int startOffset, int endOffset) const override
    {
        return shownText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(shownText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        return {};
    }

    QStringList actionNames() const override { return {QAccessibleActionInterface::setFocusAction()}; }
    void doAction(const QString &name) override
    {
        if (name == QAccessibleActionInterface::setFocusAction())
            field()->forceActiveFocus();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QQuickItem *field() const { return static_cast<QQuickItem *>(object()); }
    int echoMode() const { return field()->property("echoMode").toInt(); }

    // What the field shows: the text while it is shown, one password character per typed
    // character while it is masked. Built from the length rather than the field's display
    // text, which on some platforms shows the last typed character for a moment.
    QString shownText() const
    {
        const QString text = field()->property("text").toString();
        switch (echoMode()) {
        case Normal:
            return text;
        case NoEcho:
            return {};
        default: {
            const QString mask = field()->property("passwordCharacter").toString();
            return QString(text.size(), mask.isEmpty() ? QChar(0x2022) : mask.front());
        }
        }
    }

    QList<QQuickItem *> childItems() const
    {
        QList<QQuickItem *> items;
        collectAccessibleItems(field(), items);
        return items;
    }
};

QAccessibleInterface *passwordFieldFactory(const QString &, QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || item->objectName() != QLatin1String(kPasswordFieldObjectName) || !item->inherits("QQuickTextInput"))
        return nullptr;
    return new PasswordFieldAccessible(item);
}

} // namespace

void installPasswordAccessibility()
{
    // Qt keeps one registration per factory.
    QAccessible::installFactory(passwordFieldFactory);
}

} // namespace varnelo
