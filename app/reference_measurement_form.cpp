/*
 * Builds the reference-measurement dialog in a fixed 275 x 55 window: a dark rectangle behind a
 * value edit, a unit list (mm, cm, m, fr), and OK and Cancel buttons. OK ends the modal run with
 * 1; Cancel and the close box end it with 2. FormCreate resets the value to "0" and the unit to
 * mm. The constructor calls it once, so a later run starts with what was last entered unless a
 * caller calls FormCreate again.
 */
#include "app/reference_measurement_form.h"

#include "app/dialog_widgets.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

// Stays null until the dialog is created and stored here.
Treference_measurement_form* reference_measurement_form = nullptr;

namespace {
constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;
}  // namespace

Treference_measurement_form::Treference_measurement_form(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("reference_measurement_form"));
    setWindowTitle(QStringLiteral("Set Reference Measurement"));
    setFixedSize(275, 55);

    // The shape is the first child, so the edit, list and buttons created after it are stacked
    // above it.
    Shape1 = new zv::ShapeWidget(zv::ShapeWidget::Kind::Rectangle, this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(8, 8, 265, 41);
    Shape1->set_pen_color(QColor(50, 50, 100));
    Shape1->set_brush_color(QColor(50, 50, 100));

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(16, 16, 49, 21);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(64, 16, 57, 21);
    ComboBox1->addItems({QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("m"), QStringLiteral("fr")});

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(128, 16, 65, 25);
    // No button is auto-default and none is set as default, so Enter in the edit does not end the
    // dialog.
    BitBtn1->setAutoDefault(false);

    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(200, 16, 67, 25);
    BitBtn2->setAutoDefault(false);

    connect(BitBtn1, &QPushButton::clicked, this, &Treference_measurement_form::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Treference_measurement_form::BitBtn2Click);

    Edit1->setFocus();
    FormCreate();
}

void Treference_measurement_form::FormCreate()
{
    ComboBox1->setCurrentIndex(0);
    // The value starts as "0" and the unit as the first item, mm.
    Edit1->setText(QStringLiteral("0"));
}

void Treference_measurement_form::BitBtn1Click() { done(kModalOk); }
void Treference_measurement_form::BitBtn2Click() { done(kModalCancel); }

void Treference_measurement_form::reject() { done(kModalCancel); }
