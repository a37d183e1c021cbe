// Orientation letters from direction cosines, the cosines of Patient
// Orientation strings, the 3-D point turn and the turn of the image plane
// that follows a flip or a rotation of the picture.
#include "viewer/orientation_letters.h"

#include <QtTest>
#include <cmath>
#include <numbers>

using zv::DirectionCosines;
using zv::EdgeLetters;

// Registers the cosine array with Qt's meta-type system, so that QTest::addColumn and QFETCH can
// carry it as a data column.
Q_DECLARE_METATYPE(DirectionCosines)

namespace {

// Absolute tolerance for each component. Turned cosines come from the sine and cosine of angles
// like pi/2, which are only nearly 0 or 1, so an exact comparison would fail.
constexpr double kTolerance = 1e-12;

// Checks all six components, the row direction first and then the column direction, and fails on
// the first one that is off by more than kTolerance.
bool near(const DirectionCosines& a, const DirectionCosines& b)
{
    for (size_t i = 0; i < 6; ++i)
        if (std::fabs(a[i] - b[i]) > kTolerance)
            return false;
    return true;
}

// Prints every component to 17 significant digits, which is enough to round-trip a double. A
// failure message then shows the exact value, and two texts match only when the values do.
QString text_of(const DirectionCosines& c)
{
    QStringList parts;
    for (double v : c)
        parts << QString::number(v, 'g', 17);
    return parts.join(QLatin1Char(','));
}

// Joins the four edge texts clockwise from the right edge, so an empty edge shows as nothing
// between slashes, e.g. "/F//H".
QString text_of(const EdgeLetters& e)
{
    return e.right + "/" + e.bottom + "/" + e.left + "/" + e.top;
}

// Worked check: the row's squared length is 0.64+0.1296+0.2304 = 1, the column's is
// 0.36+0.2304+0.4096 = 1, and their dot product is 0.48-0.1728-0.3072 = 0, so the turn formula
// applies exactly.
DirectionCosines unit_oblique()
{
    // Orthonormal and oblique to every axis.
    const double r[3] = {0.8, -0.36, 0.48};
    const double c[3] = {0.6, 0.48, -0.64};
    return {r[0], r[1], r[2], c[0], c[1], c[2]};
}

}  // namespace

// Each private slot is a test. A slot named X_data supplies the rows for slot X, which reads them
// back with QFETCH.
class TestOrientationLetters : public QObject {
    Q_OBJECT

private slots:
    void letters_data()
    {
        // The right and bottom letters come from the row and column directions; the left and top
        // letters are their reverses.
        QTest::addColumn<DirectionCosines>("cosines");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("bottom");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("top");
        // With +x read as L and +y as P, the axial plane shows L on the right and P at the bottom,
        // and the opposite edges take the opposite letters.
        QTest::newRow("axial") << DirectionCosines{1, 0, 0, 0, 1, 0} << "L" << "P" << "R" << "A";
        QTest::newRow("axial seen from the feet") << DirectionCosines{-1, 0, 0, 0, 0, -1} << "R" << "F" << "L" << "H";
        QTest::newRow("coronal") << DirectionCosines{1, 0, 0, 0, 0, -1} << "L" << "F" << "R" << "H";
        QTest::newRow("sagittal") << DirectionCosines{0, 1, 0, 0, 0, -1} << "P" << "F" << "A" << "H";
        // Row (0.8,0.6,0): x is the larger component, so L comes before P, and the zero z adds no
        // letter.
        QTest::newRow("oblique, two letters") << DirectionCosines{0.8, 0.6, 0, 0, 0, -1} << "LP" << "F" << "RA" << "H";
        // Letters follow falling magnitude: 0.8 gives L, -0.6 gives A and 0.05 gives H, hence LAH
        // and its reverse RPF.
        QTest::newRow("oblique, three letters")
            << DirectionCosines{0.8, -0.6, 0.05, 0, 0, -1} << "LAH" << "F" << "RPF" << "H";
        // Column (-0.01,0.2,-0.98) sorts to z, y, x and so reads F, P, R. The row's zero y and z
        // leave it only L.
        QTest::newRow("oblique column, three letters")
            << DirectionCosines{1, 0, 0, -0.01, 0.2, -0.98} << "L" << "FPR" << "R" << "HAL";
        // Equal magnitudes of 0.7071 give no letter at all, not an unordered pair, so the right
        // and left edges stay empty.
        QTest::newRow("exact tie gives no letter") << DirectionCosines{0.7071, 0.7071, 0, 0, 0, -1} << "" << "F" << ""
                                                   << "H";
        // 0.70711 and 0.70710 differ by only 0.00001, yet that difference still decides the order.
        QTest::newRow("near tie") << DirectionCosines{0.70711, 0.70710, 0, 0, 0, -1} << "LP" << "F" << "RA" << "H";
        // The first letter, L, comes from 0.8. The tied 0.4 and -0.4 after it add nothing, so the
        // edge keeps only the letters before the tie.
        QTest::newRow("tie after the first letter") << DirectionCosines{0.8, 0.4, -0.4, 0, 0, 1} << "L" << "H" << "R"
                                                    << "F";
        // A component counts only when its magnitude exceeds 0.0001. Both 0.00005 and exactly
        // 0.0001 are dropped, while -0.00011 adds A after H.
        QTest::newRow("0.00005 gives no letter") << DirectionCosines{1, 0, 0, 0, 0.00005, 1} << "L" << "H" << "R"
                                                 << "F";
        QTest::newRow("exactly 0.0001 gives no letter") << DirectionCosines{1, 0, 0, 0, 0.0001, 1} << "L" << "H" << "R"
                                                        << "F";
        QTest::newRow("0.00011 gives a letter") << DirectionCosines{1, 0, 0, 0, -0.00011, 1} << "L" << "HA" << "R"
                                                << "FP";
        // All-zero cosines give four empty edges.
        QTest::newRow("no orientation") << DirectionCosines{} << "" << "" << "" << "";
        // A zero cosine counts as positive, but it never wins a letter.
        QTest::newRow("negative zero") << DirectionCosines{-0.0, 1, 0, 0, 0, -1} << "P" << "F" << "A" << "H";
    }
    void letters()
    {
        QFETCH(DirectionCosines, cosines);
        QFETCH(QString, right);
        QFETCH(QString, bottom);
        QFETCH(QString, left);
        QFETCH(QString, top);
        const EdgeLetters e = zv::orientation_letters(cosines);
        // Comparing edge by edge lets a failure name the edge that went wrong.
        QCOMPARE(e.right, right);
        QCOMPARE(e.bottom, bottom);
        QCOMPARE(e.left, left);
        QCOMPARE(e.top, top);
    }

    void opposite_letters()
    {
        // Each letter maps to its opposite on the same axis: R and L, A and P, F and H.
        QCOMPARE(zv::opposite_orientation_letter("R"), QStringLiteral("L"));
        QCOMPARE(zv::opposite_orientation_letter("L"), QStringLiteral("R"));
        QCOMPARE(zv::opposite_orientation_letter("A"), QStringLiteral("P"));
        QCOMPARE(zv::opposite_orientation_letter("P"), QStringLiteral("A"));
        QCOMPARE(zv::opposite_orientation_letter("F"), QStringLiteral("H"));
        QCOMPARE(zv::opposite_orientation_letter("H"), QStringLiteral("F"));
    }

    void cosines_from_dicom_data()
    {
        QTest::addColumn<DirectionCosines>("image_orientation");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<DirectionCosines>("cosines");
        const DirectionCosines none{};
        // A nonzero image orientation is used as it stands. The strings L and P, which would give
        // an axial plane, are ignored.
        QTest::newRow("image orientation wins") << DirectionCosines{0, 1, 0, 0, 0, -1} << "L" << "P"
                                                << DirectionCosines{0, 1, 0, 0, 0, -1};
        QTest::newRow("patient orientation L P") << none << "L" << "P" << DirectionCosines{1, 0, 0, 0, 1, 0};
        // Each letter adds a component along its axis, weighted by its position: the first counts
        // 1 and the second 1/2, so PF gives the column (0, 1, -0.5).
        QTest::newRow("second letter halves") << none << "L" << "PF" << DirectionCosines{1, 0, 0, 0, 1, -0.5};
        // In RAH, R at weight 1 gives x = -1, A at 1/2 gives y = -0.5, and H at 1/3 gives z =
        // +1/3.
        QTest::newRow("third letter a third") << none << "RAH" << "F"
                                              << DirectionCosines{-1, -0.5, 1.0 / 3.0, 0, 0, -1};
        // L and R share the x axis. R, being second, writes -0.5 over L's 1 instead of adding to
        // it.
        QTest::newRow("later letter of an axis overwrites") << none << "LR" << "A" << DirectionCosines{-0.5, 0, 0, 0, -1, 0};
        // Letters outside the six upper-case ones are skipped but still hold their position. So
        // "xl" gives nothing, and F in "pF" is second, hence -0.5.
        QTest::newRow("lower case and others skipped, positions still count")
            << none << "xl" << "pF" << DirectionCosines{0, 0, 0, 0, 0, -0.5};
        QTest::newRow("both empty") << none << "" << "" << none;
        // Only one direction given: the strings decide.
        QTest::newRow("row direction only") << DirectionCosines{1, 0, 0, 0, 0, 0} << "A" << "F"
                                            << DirectionCosines{0, -1, 0, 0, 0, -1};
        // A column-only image orientation together with empty strings also yields default cosines.
        QTest::newRow("column direction only") << DirectionCosines{0, 0, 0, 0, 1, 0} << "" << "" << none;
    }
    void cosines_from_dicom()
    {
        QFETCH(DirectionCosines, image_orientation);
        QFETCH(QString, row);
        QFETCH(QString, column);
        QFETCH(DirectionCosines, cosines);
        const DirectionCosines got = zv::orientation_from_dicom(image_orientation, row, column);
        // Uses a tolerance because 1/3 is not exact; the message prints the cosines that came
        // back.
        QVERIFY2(near(got, cosines), qPrintable(text_of(got)));
    }

    void patient_orientation_gives_the_axial_letters()
    {
        // orientation_from_dicom feeds orientation_letters directly, and L with P yields the axial
        // letters.
        const EdgeLetters e = zv::orientation_letters(zv::orientation_from_dicom({}, "L", "P"));
        QCOMPARE(text_of(e), QStringLiteral("L/P/R/A"));
        // The column (0,1,-0.5) has |y| > |z|, so the bottom reads PF and the top AH.
        const EdgeLetters oblique = zv::orientation_letters(zv::orientation_from_dicom({}, "L", "PF"));
        QCOMPARE(text_of(oblique), QStringLiteral("L/PF/R/AH"));
    }

    // x first, then y, then z: (0,1,0) goes x -> (0,0,1), y -> (1,0,0), z -> (0,1,0).
    void points_turn_about_x_then_y_then_z()
    {
        // A quarter turn in radians, used for each of the three axes.
        const double q = std::numbers::pi / 2;
        array_Real_Point pts{{0, 1, 0}, {1, 0, 0}};
        // Turns about the origin; the expected results are traced in the comment above the slot.
        Rotate_Points_3D(pts, {0, 0, 0}, q, q, q);
        QVERIFY(std::fabs(pts[0].x - 0) < kTolerance && std::fabs(pts[0].y - 1) < kTolerance
                && std::fabs(pts[0].z) < kTolerance);
        // (1,0,0): x keeps it, y -> (0,0,-1), z keeps it.
        QVERIFY(std::fabs(pts[1].x) < kTolerance && std::fabs(pts[1].y) < kTolerance
                && std::fabs(pts[1].z + 1) < kTolerance);

        // About a centre: (2,1,1) about (1,1,1) by 90 degrees about z gives (1,2,1).
        array_Real_Point one{{2, 1, 1}};
        // With alpha and beta zero, only the z turn acts. The offset (1,0,0) from the centre
        // becomes (0,1,0), and adding the centre (1,1,1) gives (1,2,1).
        Rotate_Points_3D(one, {1, 1, 1}, 0, 0, q);
        QVERIFY(std::fabs(one[0].x - 1) < kTolerance && std::fabs(one[0].y - 2) < kTolerance
                && std::fabs(one[0].z - 1) < kTolerance);

        array_Real_Point none;
        // An empty array must pass through without fault and stay empty.
        Rotate_Points_3D(none, {1, 1, 1}, q, q, q);
        QVERIFY(none.empty());
    }

    void vector_helpers()
    {
        // The dot product 3 over the length 5 gives 0.6 against the x axis; against the y axis,
        // 4/5 gives 0.8.
        QCOMPARE(Vector_Cosine({3, 4, 0}, {1, 0, 0}), 0.6);
        QCOMPARE(Vector_Cosine({3, 4, 0}, {0, 1, 0}), 0.8);
        // A zero-length vector has no direction, and the call throws zv::ZeroLengthVector for it.
        QVERIFY_THROWS_EXCEPTION(zv::ZeroLengthVector, Vector_Cosine({0, 0, 0}, {1, 0, 0}));

        // A 4 x 1 matrix holds the point as a column. Element (4,1), indexed from 1, reads 1 after
        // the write.
        TMatrix m(4, 1);
        Vector_To_Matrix(m, {1, 2, 3});
        QCOMPARE(m.GetElement(4, 1), 1.0);
        Real_Point p;
        Matrix_To_Vector(m, p);
        QCOMPARE(p.x, 1.0);
        QCOMPARE(p.y, 2.0);
        QCOMPARE(p.z, 3.0);
        // Other shapes are left alone.
        TMatrix square(4, 4);
        // A 4 x 4 matrix is neither written nor read: element (1,1) stays 0, and kept keeps its 7.
        Vector_To_Matrix(square, {1, 2, 3});
        QCOMPARE(square.GetElement(1, 1), 0.0);
        Real_Point kept{7, 8, 9};
        Matrix_To_Vector(square, kept);
        QCOMPARE(kept.x, 7.0);
    }

    // Rotated axial image by a quarter turn clockwise: right A, bottom L, left P, top R.
    void axial_turned_a_quarter()
    {
        // Axial plane with row (1,0,0) and column (0,1,0). Gamma -90 is the clockwise quarter
        // turn; the position and the 512 x 512 size do not enter the result.
        DirectionCosines c{1, 0, 0, 0, 1, 0};
        QVERIFY(zv::rotate_image_plane({-125, -125, 40}, c, 512, 512, 0, 0, -90));
        // With t = 90 degrees, r' = cos t r - sin t c = -c = (0,-1,0) and c' = sin t r + cos t c =
        // r = (1,0,0).
        QVERIFY2(near(c, {0, -1, 0, 1, 0, 0}), qPrintable(text_of(c)));
        // The row (0,-1,0) gives A on the right, and the column (1,0,0) gives L at the bottom.
        QCOMPARE(text_of(zv::orientation_letters(c)), QStringLiteral("A/L/P/R"));
    }

    // For orthonormal directions a clockwise turn by t gives
    // r' = cos t r - sin t c and c' = sin t r + cos t c, whatever the position and size.
    void turn_formula_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        // Non-square sizes check that the turned directions do not depend on width and height; the
        // 30-degree row checks a turn that is not a quarter.
        QTest::newRow("90 square") << 90 << 512.0 << 512.0;
        QTest::newRow("90 non-square") << 90 << 400.0 << 200.0;
        QTest::newRow("180") << 180 << 256.0 << 300.0;
        QTest::newRow("270") << 270 << 64.0 << 64.0;
        QTest::newRow("360") << 360 << 100.0 << 50.0;
        QTest::newRow("30") << 30 << 512.0 << 512.0;
    }
    void turn_formula()
    {
        QFETCH(int, degrees);
        QFETCH(double, width);
        QFETCH(double, height);
        const DirectionCosines before = unit_oblique();
        // Converts degrees to radians. For example, 90 degrees gives row = -old column and column
        // = old row.
        const double t = degrees * std::numbers::pi / 180.0;
        DirectionCosines expected;
        for (size_t i = 0; i < 3; ++i) {
            expected[i] = std::cos(t) * before[i] - std::sin(t) * before[i + 3];
            expected[i + 3] = std::sin(t) * before[i] + std::cos(t) * before[i + 3];
        }
        DirectionCosines c = before;
        // turn_angles converts a turn in degrees into the alpha, beta and gamma that
        // rotate_image_plane takes; only their effect is checked here.
        const zv::PlaneAngles a = zv::turn_angles(degrees);
        QVERIFY(zv::rotate_image_plane({-100.5, 20, 300}, c, width, height, a.alpha, a.beta, a.gamma));
        QVERIFY2(near(c, expected), qPrintable(text_of(c) + " expected " + text_of(expected)));
    }

    void mirrors_data()
    {
        QTest::addColumn<int>("mode");
        // Mode 0 selects kHorizontalFlipAngles and negates the row; mode 1 selects
        // kVerticalFlipAngles and negates the column.
        QTest::newRow("left-right") << 0;
        QTest::newRow("top-bottom") << 1;
    }
    // A left-right mirror reverses the row direction, a top-bottom mirror the column direction.
    void mirrors()
    {
        QFETCH(int, mode);
        const DirectionCosines before = unit_oblique();
        DirectionCosines c = before;
        const zv::PlaneAngles a = mode == 0 ? zv::kHorizontalFlipAngles : zv::kVerticalFlipAngles;
        QVERIFY(zv::rotate_image_plane({10, 20, 30}, c, 512, 256, a.alpha, a.beta, a.gamma));
        DirectionCosines expected = before;
        for (size_t i = 0; i < 3; ++i)
            expected[i + size_t(mode) * 3] = -before[i + size_t(mode) * 3];
        QVERIFY2(near(c, expected), qPrintable(text_of(c)));
    }

    // A top-bottom mirror, then a quarter turn: the letters of the mirrored and turned picture.
    void vertical_flip_then_turn()
    {
        DirectionCosines c{1, 0, 0, 0, 1, 0};
        const zv::PlaneAngles v = zv::kVerticalFlipAngles;
        // The vertical flip reverses the column to (0,-1,0), giving A at the bottom and P at the
        // top.
        QVERIFY(zv::rotate_image_plane({}, c, 512, 512, v.alpha, v.beta, v.gamma));
        QCOMPARE(text_of(zv::orientation_letters(c)), QStringLiteral("L/A/R/P"));
        const zv::PlaneAngles t = zv::turn_angles(90);
        // The turn starts from the flipped cosines: the row becomes -(0,-1,0) = (0,1,0), which
        // reads P, and the column becomes (1,0,0), which reads L.
        QVERIFY(zv::rotate_image_plane({}, c, 512, 512, t.alpha, t.beta, t.gamma));
        // Row now toward the old top edge reversed, i.e. posterior; column toward the patient's left.
        QCOMPARE(text_of(zv::orientation_letters(c)), QStringLiteral("P/L/A/R"));
    }

    // An oblique image with equal magnitudes has no letters on that edge; a
    // flip or a turn moves the edge but must not invent letters for it.
    void equal_magnitudes_stay_equal_data()
    {
        // Angles are in degrees. The rows pair beta 180 with the left-right mirror, alpha 180 with
        // the top-bottom mirror, and a negative gamma with a clockwise turn.
        QTest::addColumn<double>("alpha");
        QTest::addColumn<double>("beta");
        QTest::addColumn<double>("gamma");
        QTest::addColumn<QString>("letters");
        QTest::newRow("left-right") << 0.0 << 180.0 << 0.0 << "/F//H";
        QTest::newRow("top-bottom") << 180.0 << 0.0 << 0.0 << "/H//F";
        // A quarter turn makes the reversed old column (0,0,1) the new row, so H is on the right.
        // The tied old row becomes the column, so the bottom and top stay empty.
        QTest::newRow("90") << 0.0 << 0.0 << -90.0 << "H//F/";
        // A half turn reverses both directions: the row still has no letters, and the column
        // (0,0,1) gives H at the bottom.
        QTest::newRow("180") << 0.0 << 0.0 << -180.0 << "/H//F";
        QTest::newRow("270") << 0.0 << 0.0 << -270.0 << "F//H/";
        QTest::newRow("360") << 0.0 << 0.0 << -360.0 << "/F//H";
    }
    void equal_magnitudes_stay_equal()
    {
        QFETCH(double, alpha);
        QFETCH(double, beta);
        QFETCH(double, gamma);
        QFETCH(QString, letters);
        // The row's components are equal to six places, so its edges get no letter; each flip and
        // turn must keep them exactly equal.
        DirectionCosines c{0.707107, 0.707107, 0, 0, 0, -1};
        QVERIFY(zv::rotate_image_plane({-120.3, 44.1, 17.9}, c, 512, 384, alpha, beta, gamma));
        QCOMPARE(text_of(zv::orientation_letters(c)), letters);
    }

    // Image Orientation as a file may write it: the row neither of unit
    // length nor quite perpendicular to the column. Each flip and turn moves
    // the letters as it moves the picture's edges, as the unflipped picture
    // shows them (right LAH, bottom F, left RPF, top H).
    void flips_and_turns_of_a_plane_not_of_unit_length_data()
    {
        QTest::addColumn<double>("alpha");
        QTest::addColumn<double>("beta");
        QTest::addColumn<double>("gamma");
        QTest::addColumn<QString>("letters");
        // The top-bottom mirror reverses only the column: LAH stays on the right, and the bottom
        // becomes H.
        QTest::newRow("top-bottom") << 180.0 << 0.0 << 0.0 << "LAH/H/RPF/F";
        QTest::newRow("left-right") << 0.0 << 180.0 << 0.0 << "RPF/F/LAH/H";
        // At 90 degrees, the right edge takes the old top's H and the bottom takes the old right's
        // LAH.
        QTest::newRow("90") << 0.0 << 0.0 << -90.0 << "H/LAH/F/RPF";
        QTest::newRow("180") << 0.0 << 0.0 << -180.0 << "RPF/H/LAH/F";
        QTest::newRow("270") << 0.0 << 0.0 << -270.0 << "F/RPF/H/LAH";
        QTest::newRow("360") << 0.0 << 0.0 << -360.0 << "LAH/F/RPF/H";
    }
    void flips_and_turns_of_a_plane_not_of_unit_length()
    {
        QFETCH(double, alpha);
        QFETCH(double, beta);
        QFETCH(double, gamma);
        QFETCH(QString, letters);
        // The row's length is sqrt(0.64+0.36+0.0025), about 1.00125, not 1.
        const DirectionCosines written{0.8, -0.6, 0.05, 0, 0, -1};
        // These are the unturned letters as orientation_letters reads the written values: the
        // baseline each data row moves from.
        QCOMPARE(text_of(zv::orientation_letters(written)), QStringLiteral("LAH/F/RPF/H"));
        DirectionCosines c = written;
        QVERIFY(zv::rotate_image_plane({-120.3, 44.1, 17.9}, c, 512, 384, alpha, beta, gamma));
        QCOMPARE(text_of(zv::orientation_letters(c)), letters);
        // The turned directions are of unit length.
        QVERIFY(std::fabs(std::hypot(c[0], c[1], c[2]) - 1.0) < 1e-9);
        QVERIFY(std::fabs(std::hypot(c[3], c[4], c[5]) - 1.0) < 1e-9);
    }

    // Patient Orientation cosines are not unit length; the turned ones are.
    void patient_orientation_plane_turns()
    {
        // L gives the row (1,0,0), and PF gives the column (0,1,-0.5), whose length is sqrt(1.25).
        DirectionCosines c = zv::orientation_from_dicom({}, "L", "PF");
        QVERIFY(zv::rotate_image_plane({}, c, 100, 80, 0, 0, -90));
        // 1/sqrt(1.25), about 0.894, scales the old column to unit length.
        const double k = 1 / std::sqrt(1.25);
        // The clockwise quarter turn makes the new row the reversed unit old column, (0,-k,0.5k),
        // and the new column the old row.
        QVERIFY2(near(c, {0, -k, 0.5 * k, 1, 0, 0}), qPrintable(text_of(c)));
        // The row (0,-0.894,0.447) reads AH, with A first as the larger component.
        QCOMPARE(text_of(zv::orientation_letters(c)), QStringLiteral("AH/L/PF/R"));
    }

    void plane_that_cannot_turn_data()
    {
        QTest::addColumn<DirectionCosines>("cosines");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        // Each row lacks something the turn needs: a direction, two directions that are not
        // parallel, or a nonzero width or height.
        QTest::newRow("no orientation") << DirectionCosines{} << 512.0 << 512.0;
        QTest::newRow("parallel directions") << DirectionCosines{1, 0, 0, -1, 0, 0} << 512.0 << 512.0;
        QTest::newRow("zero width") << DirectionCosines{1, 0, 0, 0, 1, 0} << 0.0 << 512.0;
        // The row cosines could be written before the column fails: none are.
        QTest::newRow("zero height") << DirectionCosines{0.8, 0.6, 0, 0, 0, -1} << 512.0 << 0.0;
    }
    void plane_that_cannot_turn()
    {
        QFETCH(DirectionCosines, cosines);
        QFETCH(double, width);
        QFETCH(double, height);
        DirectionCosines c = cosines;
        QVERIFY(!zv::rotate_image_plane({5, 5, 5}, c, width, height, 0, 0, -90));
        // The exact 17-digit text comparison proves the cosines are untouched, not merely close.
        QCOMPARE(text_of(c), text_of(cosines));
    }

    void has_orientation()
    {
        // Default cosines count as no orientation; a column alone, (0,0,-1), is enough to count.
        QVERIFY(!zv::has_orientation({}));
        QVERIFY(zv::has_orientation({0, 0, 0, 0, 0, -1}));
    }
};

// No QApplication is created, since these tests call only functions and use no widgets.
QTEST_APPLESS_MAIN(TestOrientationLetters)
#include "tst_orientation_letters.moc"
