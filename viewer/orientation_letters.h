#pragma once
// Patient orientation of a picture: the row and column direction cosines in the
// DICOM patient axes (+x toward the patient's left, +y posterior, +z head),
// the letters shown at the picture's four edges, and the turn of the image
// plane that follows a flip or a rotation of the picture.
#include "viewer/matrix_units.h"

#include <QString>
#include <array>
#include <vector>

struct Real_Point {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
using array_Real_Point = std::vector<Real_Point>;

// The sign letter of each cosine, one letter a field.
struct TImage_Orientation_Labels {
    QString row_x, row_y, row_z;
    QString col_x, col_y, col_z;
};

// Turns every point about centre: about x by alpha, then y by beta, then z by
// gamma (radians); R = Rz(gamma) Ry(beta) Rx(alpha).
void Rotate_Points_3D(array_Real_Point& points, const Real_Point& centre, double alpha, double beta, double gamma);

// The cosine of the angle between v and w, (v . w) / |v| * |w|; w is a unit
// axis wherever it is used. A zero-length v raises zv::ZeroLengthVector.
double Vector_Cosine(const Real_Point& v, const Real_Point& w);
// p := the first three rows of a 4 x 1 matrix; other shapes leave p unchanged.
void Matrix_To_Vector(const TMatrix& m, Real_Point& p);
// A 4 x 1 matrix := (p, 1); other shapes are left unchanged.
void Vector_To_Matrix(TMatrix& m, const Real_Point& p);

namespace zv {

// Row direction x, y, z, then column direction x, y, z; all 0: no orientation.
using DirectionCosines = std::array<double, 6>;

// The four edge texts, 0 to 3 letters each, strongest direction first.
struct EdgeLetters {
    QString right;
    QString bottom;
    QString left;
    QString top;
    bool operator==(const EdgeLetters&) const = default;
};

class ZeroLengthVector : public std::domain_error {
public:
    ZeroLengthVector() : std::domain_error("Invalid floating point operation: direction of a zero-length vector") {}
};

// A cosine counts toward a letter only above this magnitude.
constexpr double kOrientationLetterThreshold = 0.0001;

// The cosines of one picture: Image Orientation (Patient) when both of its
// directions are given, else the Patient Orientation strings, where the k-th
// letter of a string (1-based) gives its axis the cosine +-1/k.
DirectionCosines orientation_from_dicom(const std::array<double, 6>& image_orientation, const QString& row_letters,
                                        const QString& column_letters);

// Up to three letters an edge: right and left from the row direction, bottom
// and top from the column direction. A tie between the largest remaining
// magnitudes ends the letters of that direction.
EdgeLetters orientation_letters(const DirectionCosines& cosines);

// The letter of the opposite direction ("L" <-> "R", "A" <-> "P", "H" <-> "F").
QString opposite_orientation_letter(const QString& letter);

// True when at least one cosine is non-zero.
bool has_orientation(const DirectionCosines& cosines);

// Turns the image plane through position, with a width x height picture,
// about the picture's centre by the angles in degrees (x: along the rows, y:
// down the columns, z: the normal), and writes the new directions as unit
// cosines, kept to twelve decimals so that equal magnitudes stay equal. The
// directions are made unit before the turn and need not be perpendicular:
// a mirror reverses one of them exactly, a quarter turn exchanges them.
// False, the cosines untouched, when the plane cannot be turned:
// row and column parallel or zero, or a zero width or height.
bool rotate_image_plane(const std::array<double, 3>& position, DirectionCosines& cosines, double width,
                        double height, double alpha, double beta, double gamma);

// Plane angles (degrees) for the picture operations.
struct PlaneAngles {
    double alpha = 0.0;
    double beta = 0.0;
    double gamma = 0.0;
};
// Left-right mirror: the row direction reverses.
constexpr PlaneAngles kHorizontalFlipAngles{0.0, 180.0, 0.0};
// Top-bottom mirror: the column direction reverses.
constexpr PlaneAngles kVerticalFlipAngles{180.0, 0.0, 0.0};
// A clockwise turn of the picture by degrees.
constexpr PlaneAngles turn_angles(int degrees)
{
    return {0.0, 0.0, -double(degrees)};
}

}  // namespace zv
