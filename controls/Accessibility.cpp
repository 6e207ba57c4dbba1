/*
 * Answers what a screen reader asks about the skinned controls. Qt offers objects to the
 * SkinnedControls factory, which picks an adapter by the object's real type or returns null to
 * leave it to Qt. The adapters keep no copy of a control's data: names, values and states are read
 * from the widget when asked for. Actions go the other way, as a click on a button or a user's
 * move of a slider, so the program reacts as it does to mouse and keys.
 */
#include "controls/Accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

#include "controls/CButtonST.h"
#include "controls/CDrawStringLabel.h"
#include "controls/CImageButton.h"
#include "controls/CImageSlider.h"
#include "controls/Mnemonics.h"

namespace skin {

namespace {

// A caption's text as a name: without the colon that ends it on the window.
QString AsName(QString text)
{
    // Trimming comes first so that a colon followed by blanks is still found: "Volume: " becomes
    // "Volume". One colon at most is taken off.
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

class AccessibleButton : public QAccessibleWidget {
public:
    explicit AccessibleButton(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    // The cast holds because the constructor takes nothing but a QAbstractButton.
    QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        // Named by its accessible name or the caption whose buddy it is; else its text.
        const QString given = AsName(QAccessibleWidget::text(QAccessible::Name));
        // A button captioned "Format:" with the text "MP4" gives "Format" as name and "MP4" as
        // value. Without a caption "MP4" is the name, and the value stays empty so that it is not
        // spoken twice.
        switch (kind) {
        case QAccessible::Name:
            if (!given.isEmpty())
                return given;
            if (!Button()->text().isEmpty())
                return Button()->text();
            return Button()->toolTip();
        case QAccessible::Value:
            // A named button's text (the format selector's preset) is what it holds.
            return given.isEmpty() ? QString() : Button()->text();
        case QAccessible::Description: {
            const QString tip = QAccessibleWidget::text(QAccessible::Description);
            // The base class falls back to the tool tip for a description. A picture button named
            // by its tip would have the same words read twice, so a description equal to the name
            // is dropped.
            return tip == text(QAccessible::Name) ? QString() : tip;
        }
        case QAccessible::Accelerator:
            return MnemonicKey(Button());
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The generic widget state knows nothing of buttons, so being held down is added here.
        state.pressed = Button()->isDown();
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& action) override
    {
        // animateClick shows the press and releases it a moment later, so this returns before the
        // click is carried out. A press on a disabled button goes to the base class, which does
        // nothing with it.
        if (action == pressAction() && Button()->isEnabled())
            Button()->animateClick();
        else
            QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        const QString key = MnemonicKey(Button());
        // A button without an Alt-key falls through to the base class rather than reporting an
        // empty key.
        if (action == pressAction() && !key.isEmpty())
            return {key};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

class AccessibleSlider : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSlider(CImageSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    CImageSlider* Slider() const { return static_cast<CImageSlider*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt reaches the value methods through this cast alone. The explicit static_cast matters
        // because the second base class lies at another address in the object than the first.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        // The value as text is the slider's own wording, while currentValue gives the bare number.
        if (kind == QAccessible::Value)
            return Slider()->ValueText();
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return Slider()->GetPos(); }
    // A reader moves it as the user would, so that what it controls follows.
    void setCurrentValue(const QVariant& value) override { Slider()->MoveByUser(value.toDouble()); }
    QVariant maximumValue() const override
    {
        double upper = 0;
        Slider()->GetRange(nullptr, &upper);
        return upper;
    }
    QVariant minimumValue() const override
    {
        double lower = 0;
        Slider()->GetRange(&lower, nullptr);
        return lower;
    }
    // The same step is used by the increase and decrease actions below, so what is announced is
    // what one action moves.
    QVariant minimumStepSize() const override { return Slider()->KeyStep(); }

    QStringList actionNames() const override
    {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        // At position 40 with a key step of 5, increase asks for 45 and decrease for 35. Both go
        // through MoveByUser, as setCurrentValue does.
        if (action == increaseAction())
            Slider()->MoveByUser(Slider()->GetPos() + Slider()->KeyStep());
        else if (action == decreaseAction())
            Slider()->MoveByUser(Slider()->GetPos() - Slider()->KeyStep());
        else
            QAccessibleWidget::doAction(action);
    }
};

class AccessibleValueLabel : public QAccessibleWidget {
public:
    explicit AccessibleValueLabel(CDrawStringLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name: return AsName(QAccessibleWidget::text(QAccessible::Name));
        // The changing text is the value and the caption the name, so the label keeps its name
        // while its text changes.
        case QAccessible::Value: return static_cast<CDrawStringLabel*>(widget())->Text();
        default: return QAccessibleWidget::text(kind);
        }
    }
};

// The class name Qt passes is ignored, since qobject_cast also recognises derived classes. Qt
// takes ownership of the returned adapter.
QAccessibleInterface* SkinnedControls(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (auto* slider = qobject_cast<CImageSlider*>(object))
        return new AccessibleSlider(slider);
    if (auto* label = qobject_cast<CDrawStringLabel*>(object))
        return new AccessibleValueLabel(label);
    auto* button = qobject_cast<QAbstractButton*>(object);
    // Other buttons get the adapter only when they have an Alt-key to report; the rest keep Qt's
    // own interface.
    if (button && (qobject_cast<CImageButton*>(object) || qobject_cast<CButtonST*>(object) ||
                   HasMnemonics(button)))
        return new AccessibleButton(button);
    // Null makes Qt go on to its other factories.
    return nullptr;
}

}  // namespace

void InstallAccessibleControls()
{
    // The local static runs the lambda on the first call only, so calling again changes nothing.
    static const bool installed = [] {
        QAccessible::installFactory(SkinnedControls);
        return true;
    }();
    (void)installed;
}

}  // namespace skin
