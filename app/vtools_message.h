#pragma once
// The viewer's own message box: a symbol on a coloured disc, the text (a label,
// or a scrolling memo for long texts) and up to four buttons in fixed slots.
#include <QDialog>
#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zv {
class ShapeWidget;
}

class Tvtools_message : public QDialog {
    Q_OBJECT
public:
    // Dialog types, as the standard message dialog numbers them.
    static constexpr uint8_t mtWarning = 0;
    static constexpr uint8_t mtError = 1;
    static constexpr uint8_t mtInformation = 2;
    static constexpr uint8_t mtConfirmation = 3;

    // Bits of the button set, in the standard message dialog's order.
    static constexpr uint16_t mbYes = 1;
    static constexpr uint16_t mbNo = 2;
    static constexpr uint16_t mbOK = 4;
    static constexpr uint16_t mbCancel = 8;

    // Modal results of the four buttons.
    static constexpr int32_t mrOk = 1;
    static constexpr int32_t mrCancel = 2;
    static constexpr int32_t mrYes = 6;
    static constexpr int32_t mrNo = 7;

    explicit Tvtools_message(QWidget* parent = nullptr);

    // Shows the message modally and returns the modal result of the button
    // pressed. The help context is accepted and not used.
    int32_t Show_Msg(const QString& text, uint8_t dialog_type, uint16_t buttons, int32_t help_context);

    // True while a Show_Msg of this dialog waits for its button.
    bool in_modal_run() const { return in_modal_run_; }

    void FormCreate();
    void yes_buttonClick();
    void no_buttonClick();
    void Ok_buttonClick();
    void cancel_buttonClick();

    zv::ShapeWidget* Shape2 = nullptr;
    QLabel* Label1 = nullptr;
    zv::ShapeWidget* Shape1 = nullptr;
    QLabel* message_label = nullptr;
    QPlainTextEdit* message_memo = nullptr;
    QPushButton* yes_button = nullptr;
    QPushButton* no_button = nullptr;
    QPushButton* cancel_button = nullptr;
    QPushButton* Ok_button = nullptr;

public slots:
    // Closing the window by other means than a button answers Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void copy_look_from(const Tvtools_message& other);
    void set_text(const QString& text);
    void set_type(uint8_t dialog_type);
    void set_buttons(uint16_t buttons);

    bool in_modal_run_ = false;
};

// The one message dialog of the program, made by the main block at start-up.
extern Tvtools_message* vtools_message;
