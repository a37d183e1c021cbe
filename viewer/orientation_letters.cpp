#include "viewer/orientation_letters.h"

#include "system/exception_log.h"

#include <cmath>
#include <numbers>

void Rotate_Points_3D(array_Real_Point& points, const Real_Point& centre, double alpha, double beta, double gamma)
{
    if (points.empty())
        return;
    const double sa = std::sin(alpha), ca = std::cos(alpha);
    const double sb = std::sin(beta), cb = std::cos(beta);
    const double sg = std::sin(gamma), cg = std::cos(gamma);
    for (Real_Point& p : points) {
        const double dx = p.x - centre.x;
        const double dy = p.y - centre.y;
        const double dz = p.z - centre.z;
        p.x = cg * cb * dx + (cg * sb * sa - ca * sg) * dy + (sa * sg + ca * sb * cg) * dz + centre.x;
        p.y = sg * cb * dx + (ca * cg + sa * sb * sg) * dy + (ca * sb * sg - cg * sa) * dz + centre.y;
        p.z = -sb * dx + cb * sa * dy + cb * ca * dz + centre.z;
    }
}

double Vector_Cosine(const Real_Point& v, const Real_Point& w)
{
    const double v_length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const double w_length = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
    if (v_length == 0.0)
        throw zv::ZeroLengthVector();
    return (v.x * w.x + v.y * w.y + v.z * w.z) / v_length * w_length;
}

void Matrix_To_Vector(const TMatrix& m, Real_Point& p)
{
    if (m.Rows != 4 || m.Cols != 1)
        return;
    p = {m.GetElement(1, 1), m.GetElement(2, 1), m.GetElement(3, 1)};
}

void Vector_To_Matrix(TMatrix& m, const Real_Point& p)
{
    if (m.Rows != 4 || m.Cols != 1)
        return;
    m.SetElement(1, 1, p.x);
    m.SetElement(2, 1, p.y);
    m.SetElement(3, 1, p.z);
    m.SetElement(4, 1, 1.0);
}

namespace zv {

namespace {

// Turned cosines are kept to twelve decimals.
constexpr double kTurnedCosineScale = 1e12;

// The cosine a letter of a Patient Orientation string gives, or none.
struct LetterAxis {
    int axis = -1;  // 0 x, 1 y, 2 z
    double sign = 0.0;
};

LetterAxis letter_axis(QChar c)
{
    switch (c.unicode()) {
    case 'R': return {0, -1.0};
    case 'L': return {0, 1.0};
    case 'A': return {1, -1.0};
    case 'P': return {1, 1.0};
    case 'F': return {2, -1.0};
    case 'H': return {2, 1.0};
    default: return {};
    }
}

void cosines_from_letters(const QString& letters, double* direction)
{
    for (int k = 1; k <= letters.size(); ++k) {
        const LetterAxis a = letter_axis(letters.at(k - 1));
        if (a.axis >= 0)
            direction[a.axis] = a.sign / double(k);
    }
}

// Appends the letters of one direction, strongest first: at most three
// passes, each taking the magnitude that is strictly larger than both others.
void direction_letters(const std::array<double, 3>& direction, const std::array<QString, 3>& sign_letters,
                       QString& toward, QString& away)
{
    std::array<double, 3> a{std::fabs(direction[0]), std::fabs(direction[1]), std::fabs(direction[2])};
    for (int pass = 0; pass < 3; ++pass) {
        int found = -1;
        for (int i = 0; i < 3 && found < 0; ++i) {
            const double o1 = a[size_t((i + 1) % 3)];
            const double o2 = a[size_t((i + 2) % 3)];
            if (a[size_t(i)] > kOrientationLetterThreshold && a[size_t(i)] > o1 && a[size_t(i)] > o2)
                found = i;
        }
        if (found < 0)
            return;
        toward += sign_letters[size_t(found)];
        away += opposite_orientation_letter(sign_letters[size_t(found)]);
        a[size_t(found)] = 0.0;
    }
}

Real_Point point_of(const TMatrix& m)
{
    Real_Point p;
    Matrix_To_Vector(m, p);
    return p;
}

TMatrix column_of(const Real_Point& p)
{
    TMatrix m(4, 1);
    Vector_To_Matrix(m, p);
    return m;
}

// p scaled to unit length; a zero-length p has no direction.
Real_Point unit(const Real_Point& p)
{
    const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (length == 0.0 || !std::isfinite(length))
        throw ZeroLengthVector();
    return {p.x / length, p.y / length, p.z / length};
}

}  // namespace

DirectionCosines orientation_from_dicom(const std::array<double, 6>& image_orientation, const QString& row_letters,
                                        const QString& column_letters)
{
    const bool row_given = image_orientation[0] != 0.0 || image_orientation[1] != 0.0 || image_orientation[2] != 0.0;
    const bool column_given = image_orientation[3] != 0.0 || image_orientation[4] != 0.0 || image_orientation[5] != 0.0;
    if (row_given && column_given)
        return image_orientation;
    DirectionCosines cosines{};
    cosines_from_letters(row_letters, cosines.data());
    cosines_from_letters(column_letters, cosines.data() + 3);
    return cosines;
}

QString opposite_orientation_letter(const QString& letter)
{
    if (letter == QLatin1String("R"))
        return QStringLiteral("L");
    if (letter == QLatin1String("L"))
        return QStringLiteral("R");
    if (letter == QLatin1String("A"))
        return QStringLiteral("P");
    if (letter == QLatin1String("P"))
        return QStringLiteral("A");
    if (letter == QLatin1String("F"))
        return QStringLiteral("H");
    return QStringLiteral("F");
}

EdgeLetters orientation_letters(const DirectionCosines& c)
{
    TImage_Orientation_Labels labels;
    labels.row_x = c[0] >= 0 ? QStringLiteral("L") : QStringLiteral("R");
    labels.row_y = c[1] >= 0 ? QStringLiteral("P") : QStringLiteral("A");
    labels.row_z = c[2] >= 0 ? QStringLiteral("H") : QStringLiteral("F");
    labels.col_x = c[3] >= 0 ? QStringLiteral("L") : QStringLiteral("R");
    labels.col_y = c[4] >= 0 ? QStringLiteral("P") : QStringLiteral("A");
    labels.col_z = c[5] >= 0 ? QStringLiteral("H") : QStringLiteral("F");
    EdgeLetters edges;
    direction_letters({c[0], c[1], c[2]}, {labels.row_x, labels.row_y, labels.row_z}, edges.right, edges.left);
    direction_letters({c[3], c[4], c[5]}, {labels.col_x, labels.col_y, labels.col_z}, edges.bottom, edges.top);
    return edges;
}

bool has_orientation(const DirectionCosines& cosines)
{
    for (double c : cosines)
        if (c != 0.0)
            return true;
    return false;
}

bool rotate_image_plane(const std::array<double, 3>& position, DirectionCosines& cosines, double width,
                        double height, double alpha, double beta, double gamma)
{
    try {
        // Image Orientation as written in a file need not be of unit length
        // (nor Patient Orientation's cosines of 1/k), and its two directions
        // need not be exactly perpendicular: the directions are made unit
        // first, and the plane's own axes below are the row, the column and
        // the normal themselves, so that a flip or a turn moves the row and
        // the column exactly as it moves the picture's edges.
        const Real_Point row_unit = unit({cosines[0], cosines[1], cosines[2]});
        const Real_Point column_unit = unit({cosines[3], cosines[4], cosines[5]});
        const double c0 = row_unit.x, c1 = row_unit.y, c2 = row_unit.z;
        const double c3 = column_unit.x, c4 = column_unit.y, c5 = column_unit.z;
        // Three corners of the picture in the patient: origin, end of the first row, end of the first column.
        const Real_Point p{position[0], position[1], position[2]};
        TMatrix a = column_of(p);
        TMatrix b = column_of({p.x + width * c0, p.y + width * c1, p.z + width * c2});
        TMatrix c = column_of({p.x + height * c3, p.y + height * c4, p.z + height * c5});
        const Real_Point pb = point_of(b), pc = point_of(c);
        const Real_Point k{(pb.x + pc.x) / 2, (pb.y + pc.y) / 2, (pb.z + pc.z) / 2};
        const Real_Point normal = unit({c1 * c5 - c2 * c4, c2 * c3 - c0 * c5, c0 * c4 - c1 * c3});
        for (TMatrix* x : {&a, &b, &c}) {
            const Real_Point q = point_of(*x);
            Vector_To_Matrix(*x, {q.x - k.x, q.y - k.y, q.z - k.z});
        }
        // V takes the plane's own coordinates (along the row, the column and
        // the normal) into the patient: its columns are the three directions.
        // U, its inverse, takes patient coordinates into the plane's. For
        // perpendicular directions U is V transposed, the rows of directions.
        const TMatrix v = TMatrix::CreateFromArray(4, {c0, c3, normal.x, 0, c1, c4, normal.y, 0, c2, c5, normal.z, 0,
                                                       0, 0, 0, 1});
        TMatrix u = v;
        u.Invert();
        const double to_radians = std::numbers::pi / 180.0;
        alpha *= to_radians;
        beta *= to_radians;
        gamma *= to_radians;
        // Multiply may write into one of its operands.
        for (TMatrix* x : {&a, &b, &c}) {
            x->Multiply(u, *x);
            array_Real_Point one{point_of(*x)};
            Rotate_Points_3D(one, Real_Point{}, alpha, beta, gamma);
            Vector_To_Matrix(*x, one.front());
            x->Multiply(v, *x);
        }
        const Real_Point qa = point_of(a), qb = point_of(b), qc = point_of(c);
        // K cancels in the differences of the corners.
        const Real_Point row{qb.x - qa.x, qb.y - qa.y, qb.z - qa.z};
        const Real_Point column{qc.x - qa.x, qc.y - qa.y, qc.z - qa.z};
        // All six are worked out before any is written, so a failure leaves the cosines whole.
        DirectionCosines turned;
        turned[0] = Vector_Cosine(row, {1, 0, 0});
        turned[3] = Vector_Cosine(column, {1, 0, 0});
        turned[1] = Vector_Cosine(row, {0, 1, 0});
        turned[4] = Vector_Cosine(column, {0, 1, 0});
        turned[2] = Vector_Cosine(row, {0, 0, 1});
        turned[5] = Vector_Cosine(column, {0, 0, 1});
        // Rounding in the last bits would split two equal magnitudes, and a
        // flip or a turn would then give an oblique image letters it did not
        // have; twelve decimals keep them equal.
        for (double& t : turned)
            t = std::round(t * kTurnedCosineScale) / kTurnedCosineScale;
        cosines = turned;
        return true;
    } catch (const std::exception&) {
        // A plane without two independent directions has nothing to turn.
        log_caught("rotate_image_plane");
        return false;
    }
}

}  // namespace zv
