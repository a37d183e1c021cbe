#pragma once
// A small modal dialog that lets the user pick one entry of a list; the only
// choice offered is the CD/DVD drive to import from. The caller creates it,
// fills Drives_cbx, sets Choice_Kind, runs it and frees it.
#include <QDialog>
#include <cstdint>

class QComboBox;
class QFrame;
class QLabel;
class QToolButton;

class Tmulti_choises_form1 : public QDialog {
    Q_OBJECT
public:
    // Choice kind 8: a CD/DVD drive.
    static constexpr uint8_t kCdDvdDrive = 8;

    explicit Tmulti_choises_form1(QWidget* parent = nullptr);

    uint8_t Choice_Kind = 0;

    void FormShow();
    void SpeedButton2Click();
    void SpeedButton1Click();

    QFrame* Panel9 = nullptr;
    QLabel* Label26 = nullptr;
    QLabel* Image1 = nullptr;
    QComboBox* Drives_cbx = nullptr;
    QFrame* Panel7 = nullptr;
    QToolButton* SpeedButton2 = nullptr;  // OK
    QToolButton* SpeedButton1 = nullptr;  // Cancel

public slots:
    // The close box answers Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
