#pragma once
// Value-and-unit entry for a reference measurement. The main block creates it
// at start-up; nothing in the viewer shows it yet.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace zv {
class ShapeWidget;
}

class Treference_measurement_form : public QDialog {
    Q_OBJECT
public:
    explicit Treference_measurement_form(QWidget* parent = nullptr);

    void FormCreate();
    void BitBtn1Click();
    void BitBtn2Click();

    zv::ShapeWidget* Shape1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // Cancel

public slots:
    // The close box answers Cancel.
    void reject() override;
};

// The reference-measurement dialog of the program, made by the main block.
extern Treference_measurement_form* reference_measurement_form;
