/*
 * Builds the progress dialog at a fixed 335 by 164 size with absolute child positions and a dark
 * status panel behind the label. It routes its show, close and Escape events through the form's
 * own handlers. When the program shows it, the dialog centres itself and, for the AVI conversion,
 * retitles itself and hides the animation. Every close stops the animation, and Cancel does
 * nothing but close.
 */
#include "app/task_form.h"

#include "app/dialog_widgets.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>

Tzentavue_task_form* zentavue_task_form = nullptr;

// The customise hint with only the title and close hints leaves a title bar with a close box and
// no minimise or maximise buttons. The stays-on-top hint keeps the dialog above the main window.
Tzentavue_task_form::Tzentavue_task_form(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("zentavue_task_form"));
    setModal(false);
    setFixedSize(335, 164);

    Animate1 = new zv::FileCopyAnimation(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setGeometry(8, 8, 321, 60);

    Shape1 = new zv::ShapeWidget(zv::ShapeWidget::Kind::Rectangle, this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(8, 80, 321, 81);
    Shape1->set_pen_color(QColor(50, 50, 100));
    Shape1->set_brush_color(QColor(50, 50, 100));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 83, 305, 41);
    Label1->setTextFormat(Qt::PlainText);
    QPalette status_palette = Label1->palette();
    status_palette.setColor(QPalette::WindowText, QColor(213, 213, 234));
    Label1->setPalette(status_palette);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar ends at x 251, leaving room for Cancel at x 255.
    ProgressBar1->setGeometry(16, 136, 235, 16);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    BitBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(255, 130, 71, 26);
    // With auto-default off, Enter never presses Cancel by accident.
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &Tzentavue_task_form::BitBtn1Click);
}

void Tzentavue_task_form::FormShow()
{
    // Task_Kind must be set before the dialog is shown. Any other kind keeps the default title and
    // the animation.
    if (Task_Kind == kAviConversion) {
        setWindowTitle(QStringLiteral("AVI Conversion"));
        Animate1->Stop();
        Animate1->hide();
    }
}

void Tzentavue_task_form::BitBtn1Click()
{
    // Closing only hides the dialog; the running job sees that and cancels.
    close();
}

void Tzentavue_task_form::FormClose()
{
    Animate1->Stop();
}

void Tzentavue_task_form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimising. Skipping
    // them means a restore neither re-centres the dialog nor reruns FormShow.
    if (!event->spontaneous()) {
        zv::centre_on_screen(this);
        FormShow();
    }
}

void Tzentavue_task_form::closeEvent(QCloseEvent* event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void Tzentavue_task_form::keyPressEvent(QKeyEvent* event)
{
    // Escape answers the Cancel button, and only through it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (BitBtn1->isVisible() && BitBtn1->isEnabled())
            BitBtn1->click();
        // Escape is swallowed even when Cancel is hidden or disabled, so the base dialog's reject
        // never runs.
        return;
    }
    QDialog::keyPressEvent(event);
}
