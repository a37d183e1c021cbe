/*
 * Implements the 1-based vectors and the matrix. TVector and TVectori keep element i at Data[i -
 * 1], while TMatrix keeps an unused row 0 and column 0 so that (r, c) maps straight onto
 * Data[r][c]. Inversion runs LUDecomp once and then LUSolve once per unit column; the
 * decomposition uses Crout elimination with row scaling and swaps the row names along with the
 * rows. Size and singularity failures are thrown as subclasses of EMatrixError with fixed
 * messages.
 */
#include "viewer/matrix_units.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Gives last + 1 names, prefix0 through prefix<last>, so that index r names row r; for example,
// 'R' with 2 gives R0, R1, R2.
QStringList numbered_names(QChar prefix, int32_t last)
{
    QStringList names;
    names.reserve(last + 1);
    for (int32_t i = 0; i <= last; ++i)
        names << prefix + QString::number(i);
    return names;
}

// For example, "rows" with dest 3 and src 2 gives a message ending in dest<3> src<2>.
QString copy_error(const char* what, int32_t dest, int32_t src)
{
    return QStringLiteral("Matrix Operation Error:\r\nCannot copy matrices with different sized %1: dest<%2> src<%3>")
        .arg(QLatin1String(what))
        .arg(dest)
        .arg(src);
}

}  // namespace

EMatrixError::EMatrixError(const QString& message) : std::runtime_error(message.toStdString()) {}

// ---- TVector

TVector::TVector(int32_t n)
{
    if (n > 0)
        SetSize(n);
}

void TVector::Clear()
{
    Data.clear();
    Data.shrink_to_fit();
    Count = 0;
}

void TVector::SetSize(int32_t n)
{
    Count = n;
    // Count keeps n as given, while the storage is clamped to at least zero elements; every call
    // resets all elements to 0.0.
    Data.assign(size_t(std::max(n, 0)), 0.0);
}

void TVector::SetElement(int32_t i, double value)
{
    Q_ASSERT(i >= 1 && i <= Count);
    Data[size_t(i - 1)] = value;
}

double TVector::GetElement(int32_t i) const
{
    Q_ASSERT(i >= 1 && i <= Count);
    return Data[size_t(i - 1)];
}

// ---- TVectori

TVectori::TVectori(int32_t n)
{
    SetSize(n);
}

void TVectori::SetSize(int32_t n)
{
    Count = n;
    Data.assign(size_t(std::max(n, 0)), 0);
}

void TVectori::SetElement(int32_t i, int32_t value)
{
    Q_ASSERT(i >= 1 && i <= Count);
    Data[size_t(i - 1)] = value;
}

int32_t TVectori::GetElement(int32_t i) const
{
    Q_ASSERT(i >= 1 && i <= Count);
    return Data[size_t(i - 1)];
}

// ---- TMatrix

TMatrix::TMatrix(int32_t rows, int32_t cols)
{
    SetSize(rows, cols);
}

TMatrix TMatrix::CreateIdentity(int32_t n)
{
    TMatrix m(n, n);
    for (int32_t i = 1; i <= n; ++i)
        m.at(i, i) = 1.0;
    return m;
}

TMatrix TMatrix::CreateFromArray(int32_t cols, std::initializer_list<double> values)
{
    return CreateFromArray(cols, std::vector<double>(values));
}

TMatrix TMatrix::CreateFromArray(int32_t cols, const std::vector<double>& values)
{
    const int32_t rows = cols > 0 ? int32_t(values.size()) / cols : 0;
    TMatrix m(rows, cols);
    size_t k = 0;
    for (int32_t r = 1; r <= rows; ++r)
        for (int32_t c = 1; c <= cols; ++c)
            m.at(r, c) = values[k++];
    return m;
}

void TMatrix::Clear()
{
    Data.clear();
    Data.shrink_to_fit();
    RowNames.clear();
    ColNames.clear();
}

void TMatrix::SetSize(int32_t rows, int32_t cols)
{
    Clear();
    Rows = rows;
    Cols = cols;
    // Creates rows + 1 row vectors of cols + 1 elements each. Row 0 stays an empty vector, so at()
    // must never be given row 0.
    Data.assign(size_t(std::max(rows, 0) + 1), std::vector<double>());
    for (int32_t r = 1; r <= rows; ++r)
        Data[size_t(r)].assign(size_t(std::max(cols, 0) + 1), 0.0);
    RowNames = numbered_names(QLatin1Char('R'), rows);
    ColNames = numbered_names(QLatin1Char('C'), cols);
}

double& TMatrix::at(int32_t row, int32_t col)
{
    Q_ASSERT(row >= 1 && row <= Rows && col >= 1 && col <= Cols && size_t(row) < Data.size());
    return Data[size_t(row)][size_t(col)];
}

double TMatrix::at(int32_t row, int32_t col) const
{
    Q_ASSERT(row >= 1 && row <= Rows && col >= 1 && col <= Cols && size_t(row) < Data.size());
    return Data[size_t(row)][size_t(col)];
}

void TMatrix::SetElement(int32_t row, int32_t col, double value)
{
    at(row, col) = value;
}

double TMatrix::GetElement(int32_t row, int32_t col) const
{
    return at(row, col);
}

void TMatrix::SetRowName(int32_t row, const QString& name)
{
    RowNames[row] = name;
}

QString TMatrix::GetRowName(int32_t row) const
{
    return RowNames.value(row);
}

TMatrix& TMatrix::Zero()
{
    for (int32_t r = 1; r <= Rows; ++r)
        for (int32_t c = 1; c <= Cols; ++c)
            at(r, c) = 0.0;
    return *this;
}

TMatrix& TMatrix::CopyFrom(const TMatrix& source)
{
    if (source.Rows != Rows)
        throw EMatrixSizeError(copy_error("rows", Rows, source.Rows));
    if (source.Cols != Cols)
        throw EMatrixSizeError(copy_error("columns", Cols, source.Cols));
    // The self-copy check comes after the size checks, which a matrix compared with itself always
    // passes.
    if (&source == this)
        return *this;
    for (int32_t r = 1; r <= Rows; ++r)
        Data[size_t(r)] = source.Data[size_t(r)];
    RowNames = source.RowNames;
    ColNames = source.ColNames;
    return *this;
}

TMatrix& TMatrix::Multiply(const TMatrix& A, const TMatrix& B)
{
    // A result of any other size would be read or written past its rows.
    if (A.Cols != B.Rows || Rows != A.Rows || Cols != B.Cols)
        throw EMatrixSizeError(QStringLiteral("Incompatible matrix operands to multiply"));
    // Summed into a scratch table first, so this matrix may be A or B as well.
    std::vector<double> product(size_t(Rows) * size_t(Cols));
    for (int32_t r = 1; r <= Rows; ++r) {
        for (int32_t c = 1; c <= Cols; ++c) {
            double sum = 0.0;
            for (int32_t k = 1; k <= A.Cols; ++k)
                sum = sum + B.at(k, c) * A.at(r, k);
            product[size_t(r - 1) * size_t(Cols) + size_t(c - 1)] = sum;
        }
    }
    for (int32_t r = 1; r <= Rows; ++r)
        for (int32_t c = 1; c <= Cols; ++c)
            at(r, c) = product[size_t(r - 1) * size_t(Cols) + size_t(c - 1)];
    return *this;
}

void TMatrix::LUDecomp(TMatrix& LU, TVectori& index) const
{
    if (Rows != Cols)
        throw ENonSquareMatrix(QStringLiteral("LUDecomp: Matrix must be square"));
    const int32_t n = Rows;
    // CopyFrom throws EMatrixSizeError unless LU already has this matrix's size; index is only
    // grown, never shrunk.
    LU.CopyFrom(*this);
    if (index.Count < n)
        index.SetSize(n);

    // Implicit scaling: every row is measured against its own largest element.
    TVector scale(n);
    for (int32_t i = 1; i <= n; ++i) {
        double big = 0.0;
        for (int32_t j = 1; j <= n; ++j)
            big = std::max(big, std::fabs(LU.at(i, j)));
        // A zero row makes the matrix singular, so it is rejected before elimination; for example,
        // the row [2 -4] gives a scale of 0.25.
        if (big == 0.0)
            throw ESingularMatrix(QStringLiteral("LUDecomp: Singular matrix in LUDecomp, found row of zeros"));
        scale.SetElement(i, 1.0 / big);
    }

    for (int32_t j = 1; j <= n; ++j) {
        // Fills the U entries of column j above the diagonal, each reduced by the products of L
        // and U entries finished in earlier steps.
        for (int32_t i = 1; i < j; ++i) {
            double sum = LU.at(i, j);
            for (int32_t k = 1; k < i; ++k)
                sum = sum - LU.at(i, k) * LU.at(k, j);
            LU.at(i, j) = sum;
        }
        double big = 0.0;
        int32_t p = j;
        // Reduces the entries from the diagonal down, still undivided by the pivot; each candidate
        // is weighed by its row's scale, so the row's largest original element sets its weight.
        for (int32_t i = j; i <= n; ++i) {
            double sum = LU.at(i, j);
            for (int32_t k = 1; k < j; ++k)
                sum = sum - LU.at(i, k) * LU.at(k, j);
            LU.at(i, j) = sum;
            // Equality included: the last row with the largest scaled value wins.
            const double scaled = scale.GetElement(i) * std::fabs(sum);
            if (scaled >= big) {
                big = scaled;
                p = i;
            }
        }
        if (p != j) {
            LU.RowNames.swapItemsAt(p, j);
            for (int32_t k = 1; k <= n; ++k)
                std::swap(LU.at(p, k), LU.at(j, k));
            // Only row p's scale is rewritten to match the row now in it; row j is finished, so
            // its old scale is never read again.
            scale.SetElement(p, scale.GetElement(j));
        }
        // p is recorded even when no swap took place, so LUSolve can replay every step's exchange
        // in order.
        index.SetElement(j, p);
        if (LU.at(j, j) == 0.0)
            throw ESingularMatrix(QStringLiteral("LUDecomp: Singular Matrix, pivot value is zero"));
        if (j != n) {
            // Dividing by the pivot turns the sub-diagonal entries into L's multipliers; L's unit
            // diagonal is not stored.
            const double d = 1.0 / LU.at(j, j);
            for (int32_t i = j + 1; i <= n; ++i)
                LU.at(i, j) = LU.at(i, j) * d;
        }
    }
}

void TMatrix::LUSolve(const TVectori& index, TVector& b) const
{
    const int32_t n = Rows;
    // first marks the first nonzero entry of the permuted b. Rows before it skip the subtraction
    // because their terms would all be zero, which saves work for unit vectors.
    int32_t first = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t p = index.GetElement(i);
        double sum = b.GetElement(p);
        // The exchanges recorded in index are applied to b during the forward pass, one row at a
        // time and in the order LUDecomp made them.
        b.SetElement(p, b.GetElement(i));
        if (first != 0) {
            for (int32_t k = first; k < i; ++k)
                sum = sum - at(i, k) * b.GetElement(k);
        } else if (sum != 0.0) {
            first = i;
        }
        b.SetElement(i, sum);
    }
    // Back substitution with U, from the last row up, dividing by the stored pivots.
    for (int32_t i = n; i >= 1; --i) {
        double sum = b.GetElement(i);
        for (int32_t k = i + 1; k <= n; ++k)
            sum = sum - at(i, k) * b.GetElement(k);
        b.SetElement(i, sum / at(i, i));
    }
}

void TMatrix::Invert()
{
    const int32_t n = Rows;
    TMatrix a(n, n);
    TMatrix lu(n, n);
    TVectori index(n);
    TVector column(n);
    // A matrix that is not square already fails here with EMatrixSizeError, because a is n x n.
    a.CopyFrom(*this);
    try {
        a.LUDecomp(lu, index);
    } catch (const ESingularMatrix&) {
        throw ESingularMatrix(QStringLiteral("Invert: Singular Matrix"));
    }
    // Written only after a successful decomposition, so a failure leaves this matrix as it was.
    for (int32_t i = 1; i <= n; ++i) {
        for (int32_t j = 1; j <= n; ++j)
            column.SetElement(j, j == i ? 1.0 : 0.0);
        // Solving for the i-th unit column gives column i of the inverse; for example, [2 0; 0 4]
        // yields the columns (0.5, 0) and (0, 0.25).
        lu.LUSolve(index, column);
        for (int32_t j = 1; j <= n; ++j)
            at(j, i) = column.GetElement(j);
    }
}
