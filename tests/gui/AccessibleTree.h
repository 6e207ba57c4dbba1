/*
 * Flattens a widget's accessibility tree into a vector, or into indented text for a test log.
 * AccessibleTree asks Qt for the window's root interface, and WalkAccessible appends each valid
 * node ahead of its children, so depth alone is enough to recover the nesting from the flat list.
 * DumpAccessibleTree formats that same list, so a search over the nodes and a printed dump agree.
 */
#pragma once

// What a screen reader is told of a window: its accessible objects, each with its role,
// name, value, description, key binding and whether it can take the focus.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QMetaEnum>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace testsupport {

struct AccessibleNode {
    int depth = 0;
    QAccessible::Role role = QAccessible::NoRole;
    QString name, value, description, keys;
    bool focusable = false;
    bool invisible = false;
    // Not owned, and null where the interface has no QObject behind it, as with the cells of an
    // item view.
    QObject* object = nullptr;
};

inline QString RoleName(QAccessible::Role role)
{
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    // valueToKey gives null for a number that is no enumerator; such a role is then shown in
    // hexadecimal.
    return key ? QString::fromLatin1(key) : QString::number(role, 16);
}

// The value as spoken: the value text, else the number of a value interface.
inline QString SpokenValue(QAccessibleInterface* node)
{
    QString value = node->text(QAccessible::Value);
    // A node with neither a value text nor a value interface keeps an empty string, which the dump
    // leaves out.
    if (value.isEmpty())
        if (QAccessibleValueInterface* numeric = node->valueInterface())
            value = numeric->currentValue().toString();
    return value;
}

inline QString KeyBindings(QAccessibleInterface* node)
{
    QAccessibleActionInterface* actions = node->actionInterface();
    if (!actions)
        return {};
    QStringList keys;
    for (const QString& action : actions->actionNames())
        keys += actions->keyBindingsForAction(action);
    // Several actions may share one shortcut, which is then listed once.
    keys.removeDuplicates();
    return keys.join(QLatin1Char(' '));
}

inline void WalkAccessible(QAccessibleInterface* node, int depth, std::vector<AccessibleNode>& out)
{
    // A null or invalid child ends the recursion here, so neither it nor its subtree gets an
    // entry.
    if (!node || !node->isValid())
        return;
    AccessibleNode entry;
    entry.depth = depth;
    entry.role = node->role();
    entry.name = node->text(QAccessible::Name);
    entry.value = SpokenValue(node);
    entry.description = node->text(QAccessible::Description);
    entry.keys = KeyBindings(node);
    entry.focusable = node->state().focusable;
    entry.invisible = node->state().invisible;
    entry.object = node->object();
    out.push_back(entry);
    for (int k = 0; k < node->childCount(); ++k)
        WalkAccessible(node->child(k), depth + 1, out);
}

inline std::vector<AccessibleNode> AccessibleTree(QWidget& window)
{
    std::vector<AccessibleNode> nodes;
    WalkAccessible(QAccessible::queryAccessibleInterface(&window), 0, nodes);
    return nodes;
}

// One line a node: role "name" = value (description) [keys] focusable/hidden.
inline QString DumpAccessibleTree(QWidget& window)
{
    QString text;
    for (const AccessibleNode& node : AccessibleTree(window)) {
        QString line = QString(node.depth * 2, QLatin1Char(' ')) + RoleName(node.role);
        // The name is printed even when empty, so an unnamed control stands out as "".
        line += QStringLiteral(" \"%1\"").arg(node.name);
        if (!node.value.isEmpty())
            line += QStringLiteral(" = \"%1\"").arg(node.value);
        if (!node.description.isEmpty())
            line += QStringLiteral(" (%1)").arg(node.description);
        if (!node.keys.isEmpty())
            line += QStringLiteral(" [%1]").arg(node.keys);
        if (node.focusable)
            line += QStringLiteral(" focusable");
        if (node.invisible)
            line += QStringLiteral(" hidden");
        text += line + QLatin1Char('\n');
    }
    return text;
}

}  // namespace testsupport
