#pragma once
// The progress dialog of long jobs (the AVI export): a status line, a progress
// bar and a Cancel button. It is not modal; the running job watches whether
// the dialog is still visible and stops when the user has closed it.
#include <QDialog>
#include <QLabel>
#include <cstdint>

class QProgressBar;
class QPushButton;

namespace zv {
class ShapeWidget;
}

namespace zv {
// Stands where the system's file-copy animation sat. No job here uses the
// animation, so it only keeps its place and whether it runs.
class FileCopyAnimation : public QLabel {
    Q_OBJECT
public:
    explicit FileCopyAnimation(QWidget* parent = nullptr) : QLabel(parent) {}
    bool Active() const { return active_; }
    void Stop() { active_ = false; }

private:
    bool active_ = true;
};
}  // namespace zv

class Tzentavue_task_form : public QDialog {
    Q_OBJECT
public:
    // The job shown; 1 is the AVI conversion.
    static constexpr uint8_t kAviConversion = 1;

    explicit Tzentavue_task_form(QWidget* parent = nullptr);

    uint8_t Task_Kind = 0;

    void FormShow();
    void BitBtn1Click();
    void FormClose();

    zv::FileCopyAnimation* Animate1 = nullptr;
    zv::ShapeWidget* Shape1 = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The progress dialog of the program, made by the main block at start-up.
extern Tzentavue_task_form* zentavue_task_form;
