#include "controls/Accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>

#include "controls/CButtonST.h"
#include "controls/CDrawStringLabel.h"
#include "controls/CImageButton.h"
#include "controls/CImageSlider.h"

namespace skin {

namespace {

constexpr const char* kLettersProperty = "skinMnemonics";
constexpr const char* kShownProperty = "skinMnemonicShown";

// A caption's text as a name: without the colon that ends it on the window.
QString AsName(QString text)
{
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

class AccessibleButton : public QAccessibleWidget {
public:
    explicit AccessibleButton(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        // Named by its accessible name or the caption whose buddy it is; else its text.
        const QString given = AsName(QAccessibleWidget::text(QAccessible::Name));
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
        state.pressed = Button()->isDown();
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& action) override
    {
        if (action == pressAction() && Button()->isEnabled())
            Button()->animateClick();
        else
            QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        const QString key = MnemonicKey(Button());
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
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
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
    QVariant minimumStepSize() const override { return Slider()->KeyStep(); }

    QStringList actionNames() const override
    {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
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
        case QAccessible::Value: return static_cast<CDrawStringLabel*>(widget())->Text();
        default: return QAccessibleWidget::text(kind);
        }
    }
};

QAccessibleInterface* SkinnedControls(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (auto* slider = qobject_cast<CImageSlider*>(object))
        return new AccessibleSlider(slider);
    if (auto* label = qobject_cast<CDrawStringLabel*>(object))
        return new AccessibleValueLabel(label);
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (button && (qobject_cast<CImageButton*>(object) || qobject_cast<CButtonST*>(object) ||
                   object->property(kLettersProperty).isValid()))
        return new AccessibleButton(button);
    return nullptr;
}

// The letter's first place in `text`: at a word's start when one begins with it.
qsizetype LetterPlace(const QString& text, QChar letter)
{
    qsizetype first = -1;
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k].toUpper() != letter.toUpper())
            continue;
        if (k == 0 || text[k - 1].isSpace())
            return k;
        if (first < 0)
            first = k;
    }
    return first;
}

}  // namespace

void InstallAccessibleControls()
{
    static const bool installed = [] {
        QAccessible::installFactory(SkinnedControls);
        return true;
    }();
    (void)installed;
}

void SetMnemonics(QAbstractButton* button, const QString& letters, MnemonicShown shown)
{
    InstallAccessibleControls();
    button->setProperty(kLettersProperty, letters);
    button->setProperty(kShownProperty, static_cast<int>(shown));
    for (const QChar letter : letters) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | letter.toUpper().unicode()), button);
        shortcut->setContext(Qt::WindowShortcut);  // and only while the button is shown and enabled
        QObject::connect(shortcut, &QShortcut::activated, button, [button, letter] {
            if (MnemonicLetter(button) != letter || !button->isEnabled())
                return;
            if (button->focusPolicy() & Qt::TabFocus)
                button->setFocus(Qt::ShortcutFocusReason);
            button->animateClick();
        });
    }
    button->update();
}

QChar MnemonicLetter(const QAbstractButton* button)
{
    const QString letters = button->property(kLettersProperty).toString();
    if (letters.isEmpty())
        return {};
    if (button->property(kShownProperty).toInt() == static_cast<int>(MnemonicShown::NotDrawn))
        return letters[0];
    for (const QChar letter : letters)
        if (LetterPlace(button->text(), letter) >= 0)
            return letter;
    return {};
}

QString MnemonicKey(const QAbstractButton* button)
{
    const QChar letter = MnemonicLetter(button);
    if (letter.isNull())
        return {};
    return QKeySequence(Qt::ALT | letter.toUpper().unicode()).toString(QKeySequence::NativeText);
}

QString MnemonicText(const QString& text, QChar letter)
{
    QString drawn = text;
    drawn.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (letter.isNull())
        return drawn;
    const qsizetype place = LetterPlace(text, letter);
    if (place < 0)
        return drawn;
    // Every '&' before it became two.
    const qsizetype doubled = text.left(place).count(QLatin1Char('&'));
    drawn.insert(place + doubled, QLatin1Char('&'));
    return drawn;
}

QString MnemonicText(const QAbstractButton* button)
{
    if (button->property(kShownProperty).toInt() == static_cast<int>(MnemonicShown::NotDrawn))
        return MnemonicText(button->text(), QChar());
    return MnemonicText(button->text(), MnemonicLetter(button));
}

void DrawFocusRing(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = rect.adjusted(1.5, 1.5, -1.5, -1.5);
    const qreal radius = std::min<qreal>(4.0, ring.height() / 3);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 40, 60), 1));
    painter.drawRoundedRect(ring, radius, radius);
    painter.setPen(QPen(QColor(0, 255, 255), 1, Qt::DotLine));
    painter.drawRoundedRect(ring, radius, radius);
    painter.restore();
}

}  // namespace skin
