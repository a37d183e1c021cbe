#pragma once
// Small dense linear algebra for turning the image plane of a viewport: 1-based
// vectors of doubles and of integers, and a 1-based matrix with
// multiplication, Crout LU decomposition with scaled partial pivoting, LU
// back-substitution and in-place inversion.
//
// Indices are 1-based everywhere and unchecked in release builds: callers keep
// them within 1..Count, 1..Rows and 1..Cols (debug builds assert).
#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <vector>

// Failures of the matrix unit. EMatrixError itself is never raised.
class EMatrixError : public std::runtime_error {
public:
    explicit EMatrixError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};
class EMatrixSizeError : public EMatrixError {
public:
    using EMatrixError::EMatrixError;
};
class ESingularMatrix : public EMatrixError {
public:
    using EMatrixError::EMatrixError;
};
class ENonSquareMatrix : public EMatrixError {
public:
    using EMatrixError::EMatrixError;
};

// A vector of doubles, element i at Data[i - 1], zero-filled when sized.
class TVector {
public:
    explicit TVector(int32_t n = 0);
    void Clear();
    void SetSize(int32_t n);
    void SetElement(int32_t i, double value);
    double GetElement(int32_t i) const;
    int32_t Count = 0;

private:
    std::vector<double> Data;
};

// The same with 32-bit integers.
class TVectori {
public:
    explicit TVectori(int32_t n = 0);
    void SetSize(int32_t n);
    void SetElement(int32_t i, int32_t value);
    int32_t GetElement(int32_t i) const;
    int32_t Count = 0;

private:
    std::vector<int32_t> Data;
};

class TMatrix {
public:
    // A zero matrix of rows x cols.
    TMatrix(int32_t rows, int32_t cols);
    static TMatrix CreateIdentity(int32_t n);
    // rows := number of values div cols; filled row by row, extra values ignored.
    static TMatrix CreateFromArray(int32_t cols, std::initializer_list<double> values);
    static TMatrix CreateFromArray(int32_t cols, const std::vector<double>& values);

    // Frees the rows and the name lists; Rows and Cols keep their values.
    void Clear();
    void SetSize(int32_t rows, int32_t cols);

    void SetElement(int32_t row, int32_t col, double value);
    double GetElement(int32_t row, int32_t col) const;
    void SetRowName(int32_t row, const QString& name);
    QString GetRowName(int32_t row) const;

    TMatrix& Zero();
    // Same size only: EMatrixSizeError naming the rows or columns that differ.
    TMatrix& CopyFrom(const TMatrix& source);
    // this := A x B. A.Cols must equal B.Rows, and this must be A.Rows x B.Cols.
    TMatrix& Multiply(const TMatrix& A, const TMatrix& B);
    // LU := the decomposition of this (square) matrix, which stays unchanged;
    // index(j) is the row exchanged with row j at step j. LU must have this size.
    void LUDecomp(TMatrix& LU, TVectori& index) const;
    // With this matrix holding a decomposition: b := the solution x of A x = b.
    void LUSolve(const TVectori& index, TVector& b) const;
    // this := its inverse; unchanged when it fails.
    void Invert();

    int32_t Rows = 0;
    int32_t Cols = 0;
    QStringList RowNames;  // "R0" .. "R<Rows>", the name of row r at index r
    QStringList ColNames;  // "C0" .. "C<Cols>"

private:
    // Row 0 and column 0 hold nothing, so element (r, c) is Data[r][c].
    std::vector<std::vector<double>> Data;
    double& at(int32_t row, int32_t col);
    double at(int32_t row, int32_t col) const;
};
