/*
 * Builds the drive-choice dialog by hand. A pale panel holds a caption, a drive icon and the drive
 * list, and a dark strip on the right edge holds two icon buttons. The buttons and the close box
 * end the modal run with 1 for OK and 2 for Cancel, so a caller compares exec()'s result with
 * those values. A show started by the program centres the dialog and runs FormShow. FormShow does
 * nothing unless Choice_Kind is kCdDvdDrive, so the caller sets Choice_Kind and fills Drives_cbx
 * before running the dialog.
 */
#include "app/multi_choises_form.h"

#include "app/dialog_widgets.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>

namespace {

// The codes done() hands back to exec(). OK is 1 and Cancel is 2, so neither matches
// QDialog::Rejected (0).
constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;

// A raised panel painted in the given colour. The palette's Window colour shows only because
// autoFillBackground is on.
QFrame* make_panel(QWidget* parent, const char* name, const QColor& colour)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
    return panel;
}

QToolButton* make_speed_button(QWidget* parent, const char* name, QStyle::StandardPixmap glyph,
                               const QRect& place)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    button->setIcon(parent->style()->standardIcon(glyph));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    // Speed buttons never take the focus from the list.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

// Tool-window flags give a small title bar with only a close button and keep the dialog above
// other windows.
Tmulti_choises_form1::Tmulti_choises_form1(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("multi_choises_form1"));
    setFixedSize(390, 134);

    Panel9 = make_panel(this, "Panel9", QColor(213, 213, 234));
    Panel9->setGeometry(7, 3, 329, 126);

    Label26 = new QLabel(QStringLiteral("Select Drive to browse"), Panel9);
    Label26->setObjectName(QStringLiteral("Label26"));
    Label26->move(130, 30);
    Label26->adjustSize();

    Image1 = new QLabel(Panel9);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(30, 44, 32, 32);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(32, 32));

    Drives_cbx = new QComboBox(Panel9);
    Drives_cbx->setObjectName(QStringLiteral("Drives_cbx"));
    Drives_cbx->setEditable(false);
    Drives_cbx->move(132, 49);
    Drives_cbx->resize(103, Drives_cbx->sizeHint().height());

    Panel7 = make_panel(this, "Panel7", QColor(50, 50, 101));
    // The strip covers the dialog's right 45 pixels at full height; with the fixed 390 x 134 size
    // it starts at x = 345.
    Panel7->setGeometry(width() - 45, 0, 45, height());

    SpeedButton2 = make_speed_button(Panel7, "SpeedButton2", QStyle::SP_DialogOkButton, QRect(10, 23, 30, 30));
    SpeedButton1 = make_speed_button(Panel7, "SpeedButton1", QStyle::SP_DialogCancelButton, QRect(10, 60, 30, 30));
    connect(SpeedButton2, &QToolButton::clicked, this, &Tmulti_choises_form1::SpeedButton2Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &Tmulti_choises_form1::SpeedButton1Click);
}

void Tmulti_choises_form1::FormShow()
{
    if (Choice_Kind != kCdDvdDrive)
        return;
    setWindowTitle(QStringLiteral("Select CD/DVD Drive"));
    Panel9->show();
    Panel9->raise();
    // Index 0 is the first drive the caller added. On an empty list this selects nothing.
    Drives_cbx->setCurrentIndex(0);
    Panel7->show();
}

void Tmulti_choises_form1::SpeedButton2Click() { done(kModalOk); }
void Tmulti_choises_form1::SpeedButton1Click() { done(kModalCancel); }

void Tmulti_choises_form1::reject() { done(kModalCancel); }

void Tmulti_choises_form1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show started by the program re-centres the dialog and resets the choice.
    if (!event->spontaneous()) {
        zv::centre_on_screen(this);
        FormShow();
    }
}

void Tmulti_choises_form1::keyPressEvent(QKeyEvent* event)
{
    // No button of this dialog answers Escape; only the buttons and the close
    // box end it.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event here keeps QDialog::keyPressEvent from turning Escape into reject().
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
