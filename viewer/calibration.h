#pragma once
// Calibrating a viewport whose picture gives no usable pixel spacing (or
// whose spacing the user overrides): the checks of the measuring tool
// actions, and the calibration line's question for its real length. The
// questions go through CalibrationPrompts, which the main window answers with
// its message and input boxes and tests answer directly.
//
// A calibration is kept in millimetres whatever the unit setting: a length
// entered in inches is converted once, so no value is divided twice.
#include "records/dicom_var.h"
#include "viewer/measurement.h"

#include <QLocale>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

namespace zv {

inline const QString kNotCalibratedQuestion = QStringLiteral("This image is not calibrated. Calibrate it now? ");
inline const QString kAlreadyCalibratedQuestion =
    QStringLiteral("This image is already calibrated, are you sure you want to proceed with Calibration?");
inline const QString kCalibrationCaption = QStringLiteral("Calibrate Image");
inline const QString kCalibrationPrompt = QStringLiteral("Please Enter Calibration Value In ");
inline const QString kCalibrationDefault = QStringLiteral("10");
inline const QString kInvalidCalibrationValue = QStringLiteral("Invalid Calibration value!");
inline const QString kCalibrationLineWithoutLength =
    QStringLiteral("The calibration line has no length. Drag the line along a distance of known length.");
inline const QString kCalibrationLinePrefix = QStringLiteral("Calibration Line: ");

struct CalibrationPrompts {
    // A question with the buttons Yes and No; true for Yes.
    std::function<bool(const QString& text)> confirm;
    // An input box; none when the user cancels it.
    std::function<std::optional<QString>(const QString& caption, const QString& prompt, const QString& default_text)>
        input;
    // A plain message.
    std::function<void(const QString& text)> message;
};

// One viewport's calibration: the entered length and the length the spacing
// gave the calibration line, both millimetres.
struct CalibrationState {
    double value = 1.0;
    double measured = 1.0;
    bool calibrated = false;
};

enum class ToolStart { measuring_tool, calibration_tool, nothing };

// Distance, rectangle and ellipse: the tool at once when the viewport has a
// scale (its own calibration or the picture's spacing); otherwise the user is
// asked whether to calibrate first (Yes: the calibration tool, No: nothing).
ToolStart measuring_tool_start(const dicom_var& dv, const CalibrationState& c, const CalibrationPrompts& prompts);
// The calibration action: true when the calibration tool is to be chosen.
// A viewport that has a scale already asks first.
bool calibration_tool_start(const dicom_var& dv, const CalibrationState& c, const CalibrationPrompts& prompts);

// The name of the unit in which the length is asked for.
QString calibration_unit_name(const TextSettings& texts);
// The prompt of the input box.
QString calibration_prompt(const TextSettings& texts);

enum class CalibrationResult {
    calibrated,
    cancelled,      // the user cancelled the question: nothing changes
    no_length,      // the line has no length: refused before asking
    invalid_value,  // the answer is no positive number
};

struct CalibrationOutcome {
    CalibrationResult result = CalibrationResult::cancelled;
    CalibrationState state;  // the new calibration when calibrated
    QString text;            // the calibration line's texts when calibrated
    QString suffix;
};

// The calibration line from a to b (bitmap points) was just drawn: asks for
// its real length in the unit setting and gives the viewport's new
// calibration. Numbers are read and written with the locale's decimal
// separator, without grouping.
CalibrationOutcome calibrate_line(const PixelSpacing& spacing, QPoint a, QPoint b, const TextSettings& texts,
                                  const CalibrationPrompts& prompts, const QLocale& locale = QLocale());

}  // namespace zv
