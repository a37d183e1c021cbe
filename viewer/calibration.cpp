/*
 * Decides what starting the measuring or calibration tool does, asking the user through optional
 * callbacks. It also turns a drawn calibration line and a typed length into a new calibration
 * state. A missing confirm callback counts as no, and a missing input callback as cancel.
 * calibrate_line measures the line with the pixel spacing and reads the length in the given
 * locale. It returns the state together with the label text and unit suffix for the line.
 */
#include "viewer/calibration.h"

#include <cmath>

namespace zv {

namespace {

bool ask(const CalibrationPrompts& prompts, const QString& text) { return prompts.confirm && prompts.confirm(text); }

void tell(const CalibrationPrompts& prompts, const QString& text)
{
    if (prompts.message)
        prompts.message(text);
}

// The shortest form of a number, up to 15 significant figures, with the given
// decimal separator.
QString general_number(double v, QChar decimal_point)
{
    // The 'g' format drops trailing zeros, so 2.50 is shown as 2.5.
    QString s = QString::number(v, 'g', 15);
    s.replace(QLatin1Char('.'), decimal_point);
    return s;
}

}  // namespace

ToolStart measuring_tool_start(const dicom_var& dv, const CalibrationState& c, const CalibrationPrompts& prompts)
{
    // Any known scale starts the measuring tool directly: a calibration, pixel spacing, or a
    // measured length other than 1.0. Without one, the user is asked whether to calibrate first.
    if (c.calibrated || has_pixel_spacing(dv) || c.measured != 1.0)
        return ToolStart::measuring_tool;
    return ask(prompts, kNotCalibratedQuestion) ? ToolStart::calibration_tool : ToolStart::nothing;
}

bool calibration_tool_start(const dicom_var& dv, const CalibrationState& c, const CalibrationPrompts& prompts)
{
    // A scale exists when the dataset is calibrated, both spacings differ from 1.0, or a
    // calibration was made; only then must replacing it be confirmed.
    const bool has_scale = dv.calibrated != 0 || (dv.pixel_spacing_row != 1.0 && dv.pixel_spacing_col != 1.0) ||
                           c.calibrated || c.measured > 1.0;
    return !has_scale || ask(prompts, kAlreadyCalibratedQuestion);
}

QString calibration_unit_name(const TextSettings& texts)
{
    return texts.inches() ? QStringLiteral("Inch \" ") : QStringLiteral("Millimeters (mm)");
}

QString calibration_prompt(const TextSettings& texts) { return kCalibrationPrompt + calibration_unit_name(texts); }

CalibrationOutcome calibrate_line(const PixelSpacing& spacing, QPoint a, QPoint b, const TextSettings& texts,
                                  const CalibrationPrompts& prompts, const QLocale& locale)
{
    CalibrationOutcome out;
    // A click without movement gives no scale: every length would become 0.
    const double measured = spaced_distance(spacing, a, b);
    // The negated test also rejects a NaN distance.
    if (!(measured > 0.0)) {
        out.result = CalibrationResult::no_length;
        tell(prompts, kCalibrationLineWithoutLength);
        return out;
    }
    if (!prompts.input) {
        out.result = CalibrationResult::cancelled;
        return out;
    }
    const std::optional<QString> answer = prompts.input(kCalibrationCaption, calibration_prompt(texts), kCalibrationDefault);
    if (!answer) {
        out.result = CalibrationResult::cancelled;
        return out;
    }
    QLocale reader(locale);
    // An entry such as "1,000" under an English locale is rejected instead of read as 1000; the
    // decimal separator follows the locale.
    reader.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double entered = reader.toDouble(answer->trimmed(), &ok);
    // A length of 0 or below, or no finite number, would make every value of
    // the viewport 0, negative or meaningless.
    if (!ok || !std::isfinite(entered) || entered <= 0.0) {
        out.result = CalibrationResult::invalid_value;
        tell(prompts, kInvalidCalibrationValue);
        return out;
    }
    out.result = CalibrationResult::calibrated;
    // Inches are kept as millimetres, while the label below keeps the number as the user typed it.
    out.state.value = texts.inches() ? entered * kMillimetresPerInch : entered;
    out.state.measured = measured;
    out.state.calibrated = true;
    out.text = kCalibrationLinePrefix + general_number(entered, texts.decimal_point);
    out.suffix = QLatin1Char(' ') + texts.unit();
    return out;
}

}  // namespace zv
