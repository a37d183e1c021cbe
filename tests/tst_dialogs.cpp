// The viewer's message box and its three small dialogs: progress, drive choice
// and reference measurement. Every modal run is answered through the dialog
// seam's hook, so no test waits for a person.
#include "app/dialog_widgets.h"
#include "app/multi_choises_form.h"
#include "app/reference_measurement_form.h"
#include "app/task_form.h"
#include "app/vtools_message.h"
#include "widgets/dialog_seam.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using zv::DialogSeam;

namespace {

// The four message buttons by object name, in the left-to-right order of their slots (x 40, 120,
// 200 and 280 in message_design). shown_buttons and the geometry loops walk this list, so each
// row's expected "shown" list must follow the same order.
const QStringList kMessageButtons = {"yes_button", "no_button", "cancel_button", "Ok_button"};

// Looks a button up by object name and ends the whole test run with qFatal when the dialog has
// none. Callers can therefore dereference the result without a check, and a button renamed in the
// form fails loudly with the old name in the message.
QPushButton* message_button(QDialog& dialog, const QString& name)
{
    auto* button = dialog.findChild<QPushButton*>(name);
    if (!button)
        qFatal("message dialog has no button %s", qPrintable(name));
    return button;
}

// The names of the message buttons a message shows, in their slot order.
QStringList shown_buttons(QDialog& dialog)
{
    // Goes by isHidden, which reports an explicit hide, so the list is right even before the
    // dialog itself is shown. The result keeps kMessageButtons' order: bits 12 give
    // {cancel_button, Ok_button}, never the reverse.
    QStringList shown;
    for (const QString& name : kMessageButtons)
        if (!message_button(dialog, name)->isHidden())
            shown << name;
    return shown;
}

// Sends a key where a user's key would go: the focused control of the window.
void press_key(QWidget& window, Qt::Key key)
{
    // The key goes to the focused child, as a user's key would, so the focused button's own
    // handling of Enter is part of what message_keys checks. The window itself takes the key only
    // when nothing has focus yet.
    QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
    QTest::keyClick(target, key);
}

// Answers every modal run by pressing the named button of the dialog.
void answer_with(const QString& button_name)
{
    // Replaces any hook set before, so a test can switch answers by calling this again. The button
    // name is captured by value because the hook lives on after this call returns, until cleanup
    // clears it.
    DialogSeam::set_modal_hook([button_name](QDialog& dialog) {
        message_button(dialog, button_name)->click();
        // The click is what sets the dialog's result (6, 7, 1 or 2 for Yes, No, OK or Cancel in
        // message_buttons_data), and the hook hands that on as the result of the modal run.
        return dialog.result();
    });
}

}  // namespace

// Each *_data slot feeds the slot of the same name without the suffix. Any test function may
// install a modal hook, and that hook stays in force until cleanup runs.
class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls cleanup after every test function. A hook left by one test, such as a lambda
    // capturing locals that no longer exist, therefore never answers the next test's dialogs.
    void cleanup() { DialogSeam::clear_hooks(); }

    void message_design();
    void message_buttons_data();
    void message_buttons();
    void message_keys_data();
    void message_keys();
    void message_text_data();
    void message_text();
    void message_memo_is_emptied_each_time();
    void message_types_data();
    void message_types();
    void message_other_types_keep_previous_look();
    void nested_message_gets_its_own_dialog_data();
    void nested_message_gets_its_own_dialog();

    void task_form_design();
    void task_form_closing_hides_data();
    void task_form_closing_hides();
    void task_form_show_avi_conversion();

    void choice_form_data();
    void choice_form();
    void choice_form_other_kind_changes_nothing();

    void reference_form_initial_values();
    void reference_form_results_data();
    void reference_form_results();
};

// ---------------------------------------------------------------- message box

void TestDialogs::message_design()
{
    // Checks the message box as constructed, before any Show_Msg. The later tests expect some of
    // these values to change and others to stay.
    Tvtools_message dialog;
    QCOMPARE(dialog.size(), QSize(376, 129));
    // Equal minimum and maximum sizes fix the window at 376 x 129.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.windowTitle(), QString("Vtools Message"));
    // The design title and the X symbol remain the look until a typed message replaces them;
    // message_other_types_keep_previous_look relies on this.
    QCOMPARE(dialog.Label1->text(), QString("X"));
    QVERIFY(dialog.message_memo->toPlainText().isEmpty());
    QVERIFY(dialog.message_memo->isReadOnly());

    // Tool window that stays on top and offers no close box.
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);

    QCOMPARE(dialog.Shape2->geometry(), QRect(4, 3, 81, 81));
    QCOMPARE(dialog.Shape2->kind(), zv::ShapeWidget::Kind::Circle);
    QCOMPARE(dialog.Shape2->pen_color(), QColor(197, 190, 180));
    QCOMPARE(dialog.Shape1->geometry(), QRect(0, 88, 377, 41));
    QCOMPARE(dialog.Shape1->brush_color(), QColor(50, 50, 101));
    QCOMPARE(dialog.Shape1->pen_color(), QColor(50, 50, 101));
    QCOMPARE(dialog.Label1->geometry(), QRect(0, 0, 89, 89));
    QCOMPARE(dialog.Label1->font().pixelSize(), 75);
    QVERIFY(dialog.Label1->font().bold());
    // Label and memo share one rectangle, and message_text shows that only one of them is visible
    // for any message.
    QCOMPARE(dialog.message_label->geometry(), QRect(88, 8, 281, 73));
    QCOMPARE(dialog.message_memo->geometry(), QRect(88, 8, 281, 73));
    QVERIFY(dialog.message_label->wordWrap());

    QCOMPARE(dialog.yes_button->text(), QString("&Yes"));
    QCOMPARE(dialog.no_button->text(), QString("&No"));
    QCOMPARE(dialog.cancel_button->text(), QString("Cancel"));
    QCOMPARE(dialog.Ok_button->text(), QString("OK"));
    QCOMPARE(dialog.yes_button->geometry(), QRect(40, 94, 73, 30));
    QCOMPARE(dialog.no_button->geometry(), QRect(120, 94, 75, 30));
    QCOMPARE(dialog.cancel_button->geometry(), QRect(200, 94, 75, 30));
    QCOMPARE(dialog.Ok_button->geometry(), QRect(280, 94, 75, 30));
}

void TestDialogs::message_buttons_data()
{
    // buttons is the bit set handed to Show_Msg, press is the button the hook clicks, shown lists
    // the buttons expected unhidden in slot order, and expected is what Show_Msg returns.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("press");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("expected");

    const QString yes = "yes_button", no = "no_button", cancel = "cancel_button", ok = "Ok_button";
    // The single-button rows fix the bits and the results. Yes is bit 1 and returns 6, No is 2 and
    // returns 7, OK is 4 and returns 1, and Cancel is 8 and returns 2. The other rows add bits: 12
    // = 4 + 8 shows OK and Cancel, and 11 = 1 + 2 + 8 shows Yes, No and Cancel.
    QTest::newRow("yes alone") << 1 << yes << QStringList{yes} << 6;
    QTest::newRow("no alone") << 2 << no << QStringList{no} << 7;
    QTest::newRow("ok alone") << 4 << ok << QStringList{ok} << 1;
    QTest::newRow("cancel alone") << 8 << cancel << QStringList{cancel} << 2;
    QTest::newRow("yes+no, no pressed") << 3 << no << QStringList{yes, no} << 7;
    QTest::newRow("yes+no, yes pressed") << 3 << yes << QStringList{yes, no} << 6;
    QTest::newRow("ok+cancel, ok pressed") << 12 << ok << QStringList{cancel, ok} << 1;
    QTest::newRow("ok+cancel, cancel pressed") << 12 << cancel << QStringList{cancel, ok} << 2;
    QTest::newRow("yes+no+cancel, yes pressed") << 11 << yes << QStringList{yes, no, cancel} << 6;
    QTest::newRow("all four, cancel pressed") << 15 << cancel << QStringList{yes, no, cancel, ok} << 2;
    QTest::newRow("all four, ok pressed") << 15 << ok << QStringList{yes, no, cancel, ok} << 1;
    // Abort (16), Retry (32) and Help (1024) are not among the four bits read.
    QTest::newRow("other bits ignored") << (4 | 16 | 32 | 1024) << ok << QStringList{ok} << 1;
}

// One Show_Msg per row. The hook records what the shown dialog presents before it answers, so
// every check below runs after the modal run has ended.
void TestDialogs::message_buttons()
{
    QFETCH(int, buttons);
    QFETCH(QString, press);
    QFETCH(QStringList, shown);
    QFETCH(int, expected);

    // Each button has its own slot, whether or not its neighbours are shown.
    const QHash<QString, QRect> slots_of = {
        {"yes_button", QRect(40, 94, 73, 30)},
        {"no_button", QRect(120, 94, 75, 30)},
        {"cancel_button", QRect(200, 94, 75, 30)},
        {"Ok_button", QRect(280, 94, 75, 30)},
    };

    Tvtools_message dialog;
    int runs = 0;
    QStringList seen;
    QHash<QString, QRect> places;
    QStringList on_screen;
    // The dialog is shown inside the hook so that isVisible means something. runs counts modal
    // runs, and there must be exactly one per Show_Msg.
    DialogSeam::set_modal_hook([&](QDialog& d) {
        ++runs;
        d.show();
        seen = shown_buttons(d);
        for (const QString& name : kMessageButtons) {
            places.insert(name, message_button(d, name)->geometry());
            if (message_button(d, name)->isVisible())
                on_screen << name;
        }
        // The click ends the run with the button's result, and the hook returns that as the modal
        // run's result.
        message_button(d, press)->click();
        return d.result();
    });

    // Type 3 gives the confirmation look. The row's int is narrowed to the uint16 that the button
    // parameter takes.
    const int32_t result = dialog.Show_Msg("Proceed?", 3, static_cast<uint16_t>(buttons), 0);
    QCOMPARE(runs, 1);
    QCOMPARE(seen, shown);
    // seen comes from isHidden and on_screen from isVisible. The two agree only if the buttons
    // left out are hidden and the listed ones really show.
    QCOMPARE(on_screen, shown);
    // Every button, hidden ones included, keeps its own slot: with bits 4 alone, OK still sits at
    // x 280 instead of moving left.
    for (const QString& name : kMessageButtons)
        QCOMPARE(places.value(name), slots_of.value(name));
    QCOMPARE(result, expected);
    // After the run the dialog is hidden and out of its modal run, so the same object can take the
    // next Show_Msg, as nested_message_gets_its_own_dialog does.
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.in_modal_run());
}

void TestDialogs::message_keys_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");  // -1: the key leaves the message open

    // Enter answers with Yes when Yes and No are shown, and Escape answers with No. With OK alone,
    // Escape does nothing and the message stays open.
    QTest::newRow("yes+no, Enter presses Yes") << 3 << int(Qt::Key_Return) << 6;
    QTest::newRow("yes+no, Escape presses No") << 3 << int(Qt::Key_Escape) << 7;
    QTest::newRow("ok alone, Enter presses OK") << 4 << int(Qt::Key_Return) << 1;
    QTest::newRow("ok alone, Escape does nothing") << 4 << int(Qt::Key_Escape) << -1;
    QTest::newRow("ok+cancel, Escape presses Cancel") << 12 << int(Qt::Key_Escape) << 2;
    // No comes before Cancel among the buttons that answer Escape.
    QTest::newRow("yes+no+cancel, Escape presses No") << 11 << int(Qt::Key_Escape) << 7;
    // The focus starts on Cancel, and Enter presses the focused button.
    QTest::newRow("ok+cancel, Enter presses focused Cancel") << 12 << int(Qt::Key_Return) << 2;
}

// Works like message_buttons, except that the answer comes from a key sent where a user's key
// would go instead of from a click.
void TestDialogs::message_keys()
{
    QFETCH(int, buttons);
    QFETCH(int, key);
    QFETCH(int, expected);

    Tvtools_message dialog;
    DialogSeam::set_modal_hook([&](QDialog& d) {
        d.show();
        press_key(d, static_cast<Qt::Key>(key));
        // A dialog still visible after the key was not answered. -1 marks that case, so a row's -1
        // means the key must leave the message open.
        return d.isVisible() ? -1 : d.result();
    });
    QCOMPARE(dialog.Show_Msg("Key test", 2, static_cast<uint16_t>(buttons), 0), expected);
}

void TestDialogs::message_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("in_memo");

    // The memo takes over at 256 characters; 255 characters still go to the label.
    QTest::newRow("255 characters: label") << QString(255, 'a') << false;
    QTest::newRow("256 characters: memo") << QString(256, 'a') << true;
    QTest::newRow("1000 characters: memo") << QString(1000, 'b') << true;
    // A text ending in a line feed goes to the memo whatever its length, while a line feed inside
    // a short text stays in the label.
    QTest::newRow("short, final line feed: memo") << QString("Two\nlines\n") << true;
    QTest::newRow("short, inner line feed: label") << QString("Two\nlines") << false;
    QTest::newRow("empty: label") << QString() << false;
    QTest::newRow("markup stays plain text") << QString("<b>Error File [/a&b/c.dcm] Not Found!</b>") << false;
}

// Each row checks the switch between label and memo, so the message shown first is of the other
// kind.
void TestDialogs::message_text()
{
    QFETCH(QString, text);
    QFETCH(bool, in_memo);

    Tvtools_message dialog;
    // Start from the other kind, so the test sees the switch.
    answer_with("Ok_button");
    // For a memo row, the first message is short and uses the label with the memo hidden. For a
    // label row, it has 300 characters and uses the memo. The comparison below confirms that
    // starting state.
    dialog.Show_Msg(in_memo ? QString("short") : QString(300, 'z'), 1, 4, 0);
    QCOMPARE(dialog.message_memo->isHidden(), in_memo);

    bool memo_shown = false, label_shown = false;
    QString shown_text;
    DialogSeam::set_modal_hook([&](QDialog& d) {
        d.show();
        auto* memo = d.findChild<QPlainTextEdit*>("message_memo");
        auto* label = d.findChild<QLabel*>("message_label");
        memo_shown = memo->isVisible();
        label_shown = label->isVisible();
        // Reads the text from whichever control is visible, so the comparison also shows that
        // control holds the text unchanged.
        shown_text = memo_shown ? memo->toPlainText() : label->text();
        message_button(d, "Ok_button")->click();
        return d.result();
    });
    QCOMPARE(dialog.Show_Msg(text, 1, 4, 0), 1);
    QCOMPARE(memo_shown, in_memo);
    QCOMPARE(label_shown, !in_memo);
    QCOMPARE(shown_text, text);
    // The plain text format is why the markup row shows its tags and ampersand literally instead
    // of bold text.
    QCOMPARE(dialog.message_label->textFormat(), Qt::PlainText);
}

// Shows that each memo message replaces the memo's content instead of adding to it.
void TestDialogs::message_memo_is_emptied_each_time()
{
    Tvtools_message dialog;
    answer_with("Ok_button");
    dialog.Show_Msg("first\n", 2, 4, 0);
    dialog.Show_Msg("second\n", 2, 4, 0);
    // Only the second text remains, because the memo was emptied before the second message was
    // written.
    QCOMPARE(dialog.message_memo->toPlainText(), QString("second\n"));

    // A label message leaves the memo's content alone (hidden).
    dialog.Show_Msg("third", 2, 4, 0);
    QVERIFY(dialog.message_memo->isHidden());
    QCOMPARE(dialog.message_memo->toPlainText(), QString("second\n"));
    QCOMPARE(dialog.message_label->text(), QString("third"));
}

void TestDialogs::message_types_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QColor>("colour");

    // Types 0 to 3 each set caption, symbol and circle colour: Warning with ! on yellow, Error
    // with X on red, and Information with i and Confirmation with ? on white.
    QTest::newRow("warning") << 0 << "Warning" << "!" << QColor(255, 255, 0);
    QTest::newRow("error") << 1 << "Error" << "X" << QColor(255, 0, 0);
    QTest::newRow("information") << 2 << "Information" << "i" << QColor(255, 255, 255);
    QTest::newRow("confirmation") << 3 << "Confirmation" << "?" << QColor(255, 255, 255);
}

void TestDialogs::message_types()
{
    QFETCH(int, type);
    QFETCH(QString, caption);
    QFETCH(QString, symbol);
    QFETCH(QColor, colour);

    Tvtools_message dialog;
    // A look different from the expected one first, so every field must change.
    answer_with("Ok_button");
    // Every row is primed with type 1 (Error) except the error row, which is primed with type 0
    // (Warning). Caption and symbol therefore change in each row, and the colour changes from red
    // to white for Information and Confirmation.
    dialog.Show_Msg("before", type == 1 ? 0 : 1, 4, 0);

    QString seen_caption, seen_symbol;
    QColor seen_colour;
    // The look is read inside the hook, so it is already set when the modal run starts. The hook
    // does not show the dialog, which reading these properties does not need.
    DialogSeam::set_modal_hook([&](QDialog& d) {
        seen_caption = d.windowTitle();
        seen_symbol = d.findChild<QLabel*>("Label1")->text();
        seen_colour = d.findChild<zv::ShapeWidget*>("Shape2")->brush_color();
        message_button(d, "Ok_button")->click();
        return d.result();
    });
    dialog.Show_Msg("typed", static_cast<uint8_t>(type), 4, 0);
    QCOMPARE(seen_caption, caption);
    QCOMPARE(seen_symbol, symbol);
    QCOMPARE(seen_colour, colour);
}

// Types outside 0 to 3 (4, 5, 7 and 255 here) change the text only. Caption, symbol and colour
// stay as the last typed message left them.
void TestDialogs::message_other_types_keep_previous_look()
{
    Tvtools_message dialog;
    answer_with("Ok_button");

    // Before any typed message the design look stays.
    dialog.Show_Msg("untyped", 7, 4, 0);
    QCOMPARE(dialog.windowTitle(), QString("Vtools Message"));
    QCOMPARE(dialog.Label1->text(), QString("X"));

    dialog.Show_Msg("an error", 1, 4, 0);
    dialog.Show_Msg("type five", 5, 4, 0);
    QCOMPARE(dialog.windowTitle(), QString("Error"));
    QCOMPARE(dialog.Label1->text(), QString("X"));
    QCOMPARE(dialog.Shape2->brush_color(), QColor(255, 0, 0));
    // The untyped message still replaced the text.
    QCOMPARE(dialog.message_label->text(), QString("type five"));

    dialog.Show_Msg("a warning", 0, 4, 0);
    dialog.Show_Msg("type four", 4, 4, 0);
    dialog.Show_Msg("type 255", 255, 4, 0);
    QCOMPARE(dialog.windowTitle(), QString("Warning"));
    QCOMPARE(dialog.Label1->text(), QString("!"));
    QCOMPARE(dialog.Shape2->brush_color(), QColor(255, 255, 0));
}

void TestDialogs::nested_message_gets_its_own_dialog_data()
{
    QTest::addColumn<int>("inner_type");
    QTest::addColumn<QString>("inner_caption");

    QTest::newRow("inner information") << 2 << "Information";
    // An untyped inner message takes the look the open message shows.
    QTest::newRow("inner type 5") << 5 << "Error";
}

// A message that arrives while another waits in its modal run gets a dialog of its own and is
// answered separately. The outer message keeps its text, look and pending answer.
void TestDialogs::nested_message_gets_its_own_dialog()
{
    QFETCH(int, inner_type);
    QFETCH(QString, inner_caption);

    Tvtools_message outer;
    // The inner Show_Msg goes through the global vtools_message. Pointing it at outer makes the
    // second call arrive while outer is in its run.
    vtools_message = &outer;

    int runs = 0;
    int inner_result = -1;
    QDialog* inner_dialog = nullptr;
    QPointer<QDialog> inner_alive;
    QString inner_text, inner_seen_caption, outer_text_during, outer_caption_during;
    QStringList inner_buttons;

    // The explicit int return type lets the early -100 share the lambda with d.result().
    DialogSeam::set_modal_hook([&](QDialog& d) -> int {
        ++runs;
        d.show();
        // The first run is the outer message. The second Show_Msg is made from inside it, while
        // outer is still in its modal run.
        if (runs == 1) {
            // A second message arrives while the first still waits.
            inner_result = vtools_message->Show_Msg("second", static_cast<uint8_t>(inner_type), 4, 0);
            // The first is untouched and still waiting for its own button.
            outer_text_during = outer.message_label->text();
            outer_caption_during = outer.windowTitle();
            // -100 can never equal the expected 6, so an outer dialog that was hidden or left its
            // modal run during the inner message fails the outer_result check.
            if (!outer.isVisible() || !outer.in_modal_run())
                return -100;
            message_button(d, "yes_button")->click();
            return d.result();
        }
        // The second run receives the inner dialog. Its address and a QPointer are kept so the
        // checks below can show it is a different object and is freed afterwards.
        inner_dialog = &d;
        inner_alive = &d;
        inner_text = d.findChild<QLabel*>("message_label")->text();
        inner_seen_caption = d.windowTitle();
        inner_buttons = shown_buttons(d);
        message_button(d, "Ok_button")->click();
        return d.result();
    });

    const int32_t outer_result = outer.Show_Msg("first", 1, 1 | 2, 0);
    // Cleared before the checks, so the global never points at outer after this function returns,
    // even when a comparison fails early.
    vtools_message = nullptr;

    QCOMPARE(runs, 2);
    QVERIFY(inner_dialog != nullptr);
    QVERIFY(inner_dialog != &outer);
    QVERIFY2(inner_alive.isNull(), "the inner message's own dialog is freed after use");
    QCOMPARE(inner_text, QString("second"));
    QCOMPARE(inner_seen_caption, inner_caption);
    QCOMPARE(inner_buttons, QStringList{"Ok_button"});
    QCOMPARE(inner_result, 1);

    QCOMPARE(outer_text_during, QString("first"));
    QCOMPARE(outer_caption_during, QString("Error"));
    QCOMPARE(outer_result, 6);  // its own Yes, not Cancel
    QVERIFY(!outer.in_modal_run());

    // The shared dialog works as before afterwards.
    answer_with("no_button");
    // answer_with replaced the counting hook, so runs stays at 2; the third message is answered by
    // the new hook alone and gives No's 7.
    QCOMPARE(outer.Show_Msg("third", 3, 1 | 2, 0), 7);
    QCOMPARE(runs, 2);
}

// ------------------------------------------------------------ progress dialog

void TestDialogs::task_form_design()
{
    // The global zentavue_task_form points at this form only while the test runs, and it is
    // cleared before the form goes out of scope.
    Tzentavue_task_form form;
    zentavue_task_form = &form;
    QCOMPARE(form.size(), QSize(335, 164));
    // Unlike the message box, the progress dialog is not modal and keeps a close box.
    QVERIFY(!form.isModal());
    QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(form.Animate1->geometry(), QRect(8, 8, 321, 60));
    QCOMPARE(form.Shape1->geometry(), QRect(8, 80, 321, 81));
    QCOMPARE(form.Shape1->brush_color(), QColor(50, 50, 100));
    QCOMPARE(form.Label1->geometry(), QRect(16, 83, 305, 41));
    QCOMPARE(form.Label1->palette().color(QPalette::WindowText), QColor(213, 213, 234));
    QCOMPARE(form.ProgressBar1->geometry(), QRect(16, 136, 235, 16));
    QCOMPARE(form.BitBtn1->geometry(), QRect(255, 130, 71, 26));
    QCOMPARE(form.BitBtn1->text(), QString("Cancel"));
    zentavue_task_form = nullptr;
}

void TestDialogs::task_form_closing_hides_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "button";
    QTest::newRow("Escape key") << "escape";
    QTest::newRow("close box") << "close";
}

void TestDialogs::task_form_closing_hides()
{
    QFETCH(QString, how);

    // Made on the heap and watched by a QPointer. A close that deleted the form would show here as
    // a null pointer, whereas a stack object would be deleted twice.
    auto* form = new Tzentavue_task_form;
    QPointer<Tzentavue_task_form> alive(form);
    form->Task_Kind = 0;  // keeps the animation, so FormClose has something to stop
    form->show();
    QVERIFY(form->isVisible());
    QVERIFY(form->Animate1->Active());

    // The three rows close the dialog in three ways, and each must end the same: hidden, still
    // alive, and with the animation stopped.
    if (how == "button")
        form->BitBtn1->click();
    else if (how == "escape")
        press_key(*form, Qt::Key_Escape);
    else
        form->close();

    QVERIFY(!form->isVisible());
    QVERIFY2(!alive.isNull(), "closing only hides the progress dialog");
    QVERIFY(!form->Animate1->Active());

    // Shown again, it comes back with what the caller left in it.
    form->ProgressBar1->setValue(40);
    // A progress value set while the form is hidden is still there when it is shown again, so
    // showing does not reset the caller's state.
    form->show();
    QVERIFY(form->isVisible());
    QCOMPARE(form->ProgressBar1->value(), 40);
    // Deleted explicitly, since nothing else owns the form.
    delete form;
}

void TestDialogs::task_form_show_avi_conversion()
{
    Tzentavue_task_form form;

    // A kind that no job sets changes nothing.
    form.setWindowTitle("previous");
    // Kind 0 leaves the caption and the animation as they were.
    form.Task_Kind = 0;
    form.show();
    QCOMPARE(form.windowTitle(), QString("previous"));
    QVERIFY(form.Animate1->isVisible());
    form.hide();

    // Showing runs FormShow: the AVI export's caption, the animation off.
    form.Task_Kind = 1;
    form.show();
    QCOMPARE(form.windowTitle(), QString("AVI Conversion"));
    QVERIFY(form.Animate1->isHidden());
    QVERIFY(!form.Animate1->Active());
    form.hide();

    // FormShow called directly does the same.
    Tzentavue_task_form direct;
    direct.Task_Kind = 1;
    // FormShow called without show gives the same caption and animation state, so that work
    // happens in FormShow itself.
    direct.FormShow();
    QCOMPARE(direct.windowTitle(), QString("AVI Conversion"));
    QVERIFY(direct.Animate1->isHidden());
    QVERIFY(!direct.Animate1->Active());
}

// -------------------------------------------------------------- drive choice

void TestDialogs::choice_form_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("chosen");

    // SpeedButton2 answers 1 and the drive chosen in the combo box is used. SpeedButton1 and the
    // close box both answer 2, and then no drive is read.
    QTest::newRow("OK with the second drive") << "ok" << 1 << "/media/cdrom1";
    QTest::newRow("Cancel") << "cancel" << 2 << QString();
    QTest::newRow("close box") << "close" << 2 << QString();
}

void TestDialogs::choice_form()
{
    QFETCH(QString, answer);
    QFETCH(int, expected);
    QFETCH(QString, chosen);

    // The caller's part: create, fill, set the kind, run, read, free.
    auto form = std::make_unique<Tmulti_choises_form1>();
    form->Drives_cbx->addItems({"/media/cdrom0", "/media/cdrom1", "/media/cdrom2"});
    // The index is 2 before the run; FormShow for kind 8 moves the selection back to the first
    // drive, as index_at_show checks.
    form->Drives_cbx->setCurrentIndex(2);
    // Kind 8 is the drive choice. choice_form_other_kind_changes_nothing shows that another kind
    // leaves caption and selection alone.
    form->Choice_Kind = 8;

    QString caption;
    int index_at_show = -1;
    bool panels_shown = false;
    DialogSeam::set_modal_hook([&](QDialog& d) {
        d.show();
        auto* drives = d.findChild<QComboBox*>("Drives_cbx");
        caption = d.windowTitle();
        index_at_show = drives->currentIndex();
        panels_shown = d.findChild<QWidget*>("Panel9")->isVisible() && d.findChild<QWidget*>("Panel7")->isVisible();
        // The user's pick is made after FormShow ran, so the chosen drive is the second one and
        // not the one set before the run.
        drives->setCurrentIndex(1);
        if (answer == "ok")
            d.findChild<QToolButton*>("SpeedButton2")->click();
        else if (answer == "cancel")
            d.findChild<QToolButton*>("SpeedButton1")->click();
        else
            d.close();
        return d.result();
    });

    // DialogSeam::exec runs the hook in place of a real modal loop and returns whatever the hook
    // returns.
    const int result = DialogSeam::exec(*form);
    QCOMPARE(caption, QString("Select CD/DVD Drive"));
    QCOMPARE(index_at_show, 0);
    QVERIFY(panels_shown);
    QVERIFY(!form->Drives_cbx->isEditable());
    QCOMPARE(result, expected);
    // The drive is read only when the result is 1, as after OK.
    const QString drive = result == 1 ? form->Drives_cbx->currentText() : QString();
    QCOMPARE(drive, chosen);
}

void TestDialogs::choice_form_other_kind_changes_nothing()
{
    Tmulti_choises_form1 form;
    form.setWindowTitle("before");
    form.Drives_cbx->addItems({"/a", "/b"});
    form.Drives_cbx->setCurrentIndex(1);
    // Kind 3 leaves title and index as they were set; only kind 8 changes them.
    form.Choice_Kind = 3;
    form.FormShow();
    QCOMPARE(form.windowTitle(), QString("before"));
    QCOMPARE(form.Drives_cbx->currentIndex(), 1);

    form.Choice_Kind = 8;
    form.FormShow();
    QCOMPARE(form.windowTitle(), QString("Select CD/DVD Drive"));
    QCOMPARE(form.Drives_cbx->currentIndex(), 0);

    // With no drive listed nothing is selected and nothing breaks.
    Tmulti_choises_form1 empty;
    // With an empty list, FormShow's move to the first drive leaves index -1 and no text.
    empty.Choice_Kind = 8;
    empty.FormShow();
    QCOMPARE(empty.Drives_cbx->currentIndex(), -1);
    QVERIFY(empty.Drives_cbx->currentText().isEmpty());
}

// ------------------------------------------------------- reference measurement

void TestDialogs::reference_form_initial_values()
{
    Treference_measurement_form form;
    // Set while the test runs and cleared at its end, like zentavue_task_form above.
    reference_measurement_form = &form;
    QCOMPARE(form.windowTitle(), QString("Set Reference Measurement"));
    QCOMPARE(form.size(), QSize(275, 55));
    QCOMPARE(form.Edit1->text(), QString("0"));
    QCOMPARE(form.ComboBox1->count(), 4);
    const QStringList units = {"mm", "cm", "m", "fr"};
    for (int i = 0; i < units.size(); ++i)
        QCOMPARE(form.ComboBox1->itemText(i), units.at(i));
    QCOMPARE(form.ComboBox1->currentIndex(), 0);
    QCOMPARE(form.ComboBox1->currentText(), QString("mm"));
    // The value edit holds the focus when the form is created.
    QCOMPARE(form.focusWidget(), static_cast<QWidget*>(form.Edit1));
    QCOMPARE(form.BitBtn1->geometry(), QRect(128, 16, 65, 25));
    QCOMPARE(form.BitBtn2->geometry(), QRect(200, 16, 67, 25));

    // FormCreate resets a changed value and unit to 0 and mm, so a form used before starts again
    // from the same values.
    form.Edit1->setText("12.5");
    form.ComboBox1->setCurrentIndex(3);
    form.FormCreate();
    QCOMPARE(form.Edit1->text(), QString("0"));
    QCOMPARE(form.ComboBox1->currentText(), QString("mm"));
    reference_measurement_form = nullptr;
}

void TestDialogs::reference_form_results_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("expected");
    QTest::newRow("OK") << "BitBtn1" << 1;
    QTest::newRow("Cancel") << "BitBtn2" << 2;
    QTest::newRow("close box") << QString() << 2;
}

void TestDialogs::reference_form_results()
{
    QFETCH(QString, button);
    QFETCH(int, expected);

    Treference_measurement_form form;
    // An empty button name closes the dialog through its close box instead of clicking a button.
    DialogSeam::set_modal_hook([&](QDialog& d) {
        d.show();
        if (button.isEmpty())
            d.close();
        else
            d.findChild<QPushButton*>(button)->click();
        return d.result();
    });
    // OK answers 1, while Cancel and the close box both answer 2; in every case the dialog is
    // hidden afterwards.
    QCOMPARE(DialogSeam::exec(form), expected);
    QVERIFY(!form.isVisible());
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
