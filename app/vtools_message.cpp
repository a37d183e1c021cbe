/*
 * Builds a fixed-layout modal message box and runs it. Show_Msg fills in the text, the symbol and
 * the button set, then runs the dialog until a button, Enter, Escape or closing the window ends it
 * with a modal result. set_text picks between a label and a scrolling memo that sit in the same
 * place, and set_type restyles the symbol disc for the four known types. set_buttons shows or
 * hides buttons without moving them. The in_modal_run_ flag marks a run in progress, and a
 * Show_Msg that arrives during one gets a fresh dialog.
 */
#include "app/vtools_message.h"

#include "app/dialog_widgets.h"
#include "widgets/dialog_seam.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <memory>

Tvtools_message* vtools_message = nullptr;

namespace {

// Texts this long, or ending in a line feed, go to the scrolling memo.
constexpr int kMemoLength = 256;

QPushButton* make_button(QWidget* parent, const char* name, const QString& caption, const QRect& place)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    // Enter presses the focused button; the dialog itself picks the default one.
    button->setAutoDefault(true);
    return button;
}

}  // namespace

Tvtools_message::Tvtools_message(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("vtools_message"));
    setWindowTitle(QStringLiteral("Vtools Message"));
    setFixedSize(376, 129);

    Shape2 = new zv::ShapeWidget(zv::ShapeWidget::Kind::Circle, this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setGeometry(4, 3, 81, 81);
    Shape2->set_pen_color(QColor(197, 190, 180));
    Shape2->set_brush_color(Qt::white);

    // Made after Shape2, so it is stacked above the disc. Its 89-pixel width centres the symbol at
    // x 44.5, the same as the disc's 4 + 81 / 2.
    Label1 = new QLabel(QStringLiteral("X"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(0, 0, 89, 89);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setTextFormat(Qt::PlainText);
    QFont symbol_font(QStringLiteral("Arial"));
    symbol_font.setStyleHint(QFont::SansSerif);
    symbol_font.setBold(true);
    symbol_font.setPixelSize(75);
    Label1->setFont(symbol_font);
    QPalette symbol_palette = Label1->palette();
    symbol_palette.setColor(QPalette::WindowText, Qt::black);
    Label1->setPalette(symbol_palette);

    Shape1 = new zv::ShapeWidget(zv::ShapeWidget::Kind::Rectangle, this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(0, 88, 377, 41);
    Shape1->set_pen_color(QColor(50, 50, 101));
    Shape1->set_brush_color(QColor(50, 50, 101));

    // The label and the memo below share one rectangle, and set_text shows only one of them at a
    // time.
    message_label = new QLabel(this);
    message_label->setObjectName(QStringLiteral("message_label"));
    message_label->setGeometry(88, 8, 281, 73);
    message_label->setWordWrap(true);
    message_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Messages carry file paths and other raw text: never read them as markup.
    message_label->setTextFormat(Qt::PlainText);

    message_memo = new QPlainTextEdit(this);
    message_memo->setObjectName(QStringLiteral("message_memo"));
    message_memo->setGeometry(88, 8, 281, 73);
    message_memo->setReadOnly(true);
    message_memo->setFrameShape(QFrame::NoFrame);
    message_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont memo_font(QStringLiteral("Sans Serif"), 8);
    memo_font.setStyleHint(QFont::SansSerif);
    message_memo->setFont(memo_font);
    QPalette memo_palette = message_memo->palette();
    memo_palette.setColor(QPalette::Base, memo_palette.color(QPalette::Button));
    memo_palette.setColor(QPalette::Text, Qt::black);
    message_memo->setPalette(memo_palette);

    // The buttons sit in fixed slots at 40, 120, 200 and 280 pixels from the left. set_buttons
    // only hides them, so a lone OK stays at the right.
    yes_button = make_button(this, "yes_button", QStringLiteral("&Yes"), QRect(40, 94, 73, 30));
    no_button = make_button(this, "no_button", QStringLiteral("&No"), QRect(120, 94, 75, 30));
    cancel_button = make_button(this, "cancel_button", QStringLiteral("Cancel"), QRect(200, 94, 75, 30));
    Ok_button = make_button(this, "Ok_button", QStringLiteral("OK"), QRect(280, 94, 75, 30));

    connect(yes_button, &QPushButton::clicked, this, &Tvtools_message::yes_buttonClick);
    connect(no_button, &QPushButton::clicked, this, &Tvtools_message::no_buttonClick);
    connect(Ok_button, &QPushButton::clicked, this, &Tvtools_message::Ok_buttonClick);
    connect(cancel_button, &QPushButton::clicked, this, &Tvtools_message::cancel_buttonClick);

    cancel_button->setFocus();
    FormCreate();
}

void Tvtools_message::FormCreate()
{
    message_memo->clear();
}

// done ends the modal run and makes the button's modal result the dialog's result code.
void Tvtools_message::yes_buttonClick() { done(mrYes); }
void Tvtools_message::no_buttonClick() { done(mrNo); }
void Tvtools_message::Ok_buttonClick() { done(mrOk); }
void Tvtools_message::cancel_buttonClick() { done(mrCancel); }

// The answer is Cancel even when the cancel button is hidden for this message.
void Tvtools_message::reject() { done(mrCancel); }

int32_t Tvtools_message::Show_Msg(const QString& text, uint8_t dialog_type, uint16_t buttons,
                                  int32_t help_context)
{
    // The new dialog starts with its own flag clear, so it takes the normal path below. unique_ptr
    // deletes it once its answer has been returned.
    if (in_modal_run_) {
        // An earlier message still waits for its answer: this one gets a dialog
        // of its own, so neither loses the button its user presses.
        auto own = std::make_unique<Tvtools_message>(parentWidget());
        // Copying the title, symbol and disc colour matters for types outside the four, because
        // set_type leaves those looking as the previous message did.
        own->copy_look_from(*this);
        return own->Show_Msg(text, dialog_type, buttons, help_context);
    }
    // A dialog already on screen is hidden first. The run below then shows it anew, so showEvent
    // centres it and sets the focus again.
    if (isVisible())
        hide();

    set_text(text);
    set_type(dialog_type);
    set_buttons(buttons);
    QApplication::beep();

    in_modal_run_ = true;
    // The guard clears the flag on every way out of the run, an exception included, so a later
    // Show_Msg is not sent off to a nested dialog.
    const auto leave_run = qScopeGuard([this] { in_modal_run_ = false; });
    return zv::DialogSeam::exec(*this);
}

void Tvtools_message::copy_look_from(const Tvtools_message& other)
{
    setWindowTitle(other.windowTitle());
    Label1->setText(other.Label1->text());
    Shape2->set_brush_color(other.Shape2->brush_color());
}

void Tvtools_message::set_text(const QString& text)
{
    // Example: a 255-character line goes to the label, while a 256-character line, or a short
    // "Done\n", goes to the memo.
    if (text.length() >= kMemoLength || text.endsWith(QLatin1Char('\n'))) {
        message_memo->clear();
        message_memo->setPlainText(text);
        message_memo->show();
        message_label->hide();
    } else {
        message_label->setText(text);
        message_label->show();
        message_memo->hide();
    }
}

void Tvtools_message::set_type(uint8_t dialog_type)
{
    switch (dialog_type) {
    case mtWarning:
        setWindowTitle(QStringLiteral("Warning"));
        Label1->setText(QStringLiteral("!"));
        Shape2->set_brush_color(QColor(255, 255, 0));
        break;
    case mtError:
        setWindowTitle(QStringLiteral("Error"));
        Label1->setText(QStringLiteral("X"));
        Shape2->set_brush_color(QColor(255, 0, 0));
        break;
    case mtInformation:
        setWindowTitle(QStringLiteral("Information"));
        Label1->setText(QStringLiteral("i"));
        Shape2->set_brush_color(Qt::white);
        break;
    case mtConfirmation:
        setWindowTitle(QStringLiteral("Confirmation"));
        Label1->setText(QStringLiteral("?"));
        Shape2->set_brush_color(Qt::white);
        break;
    default:
        // Other types keep the look of the previous message.
        break;
    }
}

void Tvtools_message::set_buttons(uint16_t buttons)
{
    // Hidden buttons keep their slots: no layout moves the others.
    yes_button->setVisible(buttons & mbYes);
    no_button->setVisible(buttons & mbNo);
    Ok_button->setVisible(buttons & mbOK);
    cancel_button->setVisible(buttons & mbCancel);
}

void Tvtools_message::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    zv::centre_on_screen(this);
    // isHidden reads the explicit hide that set_buttons made, whether or not the children are on
    // screen yet. Focus goes to Cancel, or else to the first shown button of Yes, No and OK.
    if (!cancel_button->isHidden()) {
        cancel_button->setFocus();
        return;
    }
    for (QPushButton* button : {yes_button, no_button, Ok_button}) {
        if (!button->isHidden()) {
            button->setFocus();
            return;
        }
    }
}

void Tvtools_message::keyPressEvent(QKeyEvent* event)
{
    // Enter presses a shown default button (Yes, then OK); Escape a shown
    // cancel button (No, then Cancel). Without one the key does nothing.
    const auto press_first_shown = [](std::initializer_list<QPushButton*> candidates) {
        for (QPushButton* button : candidates) {
            if (!button->isHidden() && button->isEnabled()) {
                button->click();
                return;
            }
        }
    };
    // Keypad Enter carries the keypad modifier and is taken here too. Any other modifier falls
    // through to QDialog's own handling.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter is handled here without regard to focus. With Yes and No shown, Enter answers
            // Yes even while No has the focus, where QDialog would click the focused button.
            press_first_shown({yes_button, Ok_button});
            return;
        case Qt::Key_Escape:
            press_first_shown({no_button, cancel_button});
            return;
        default:
            break;
        }
    }
    // Other keys, and Enter or Escape with a modifier, get QDialog's handling, where Escape calls
    // reject and so answers Cancel.
    QDialog::keyPressEvent(event);
}
