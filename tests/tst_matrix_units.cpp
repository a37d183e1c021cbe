// The 1-based vectors and matrix: multiplication, Crout LU with scaled
// partial pivoting (which row wins, and its row names), solving, inverting,
// and the failures with their texts.
#include "viewer/matrix_units.h"

#include <QtTest>
#include <cmath>

namespace {

// Runs the work and returns the message of any EMatrixError it throws, or "<no failure>" if it
// returns normally; exceptions of other types are not caught and leave the test.
QString failure_text(const std::function<void()>& work)
{
    try {
        work();
    } catch (const EMatrixError& e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

// Absolute tolerance of 1e-12, so it suits values near 1 such as the inverses and identities
// below, not very large entries.
bool near(double a, double b)
{
    return std::fabs(a - b) < 1e-12;
}

}  // namespace

// Each private slot is one Qt Test case; the ones with a matching _data slot run once per row
// added there.
class TestMatrixUnits : public QObject {
    Q_OBJECT

private slots:
    // Positions run from 1 to Count, so a 3-element vector is read at 1 and 3, and new elements
    // start at 0.
    void vectors_are_one_based_and_zeroed()
    {
        TVector v(3);
        QCOMPARE(v.Count, 3);
        QCOMPARE(v.GetElement(1), 0.0);
        QCOMPARE(v.GetElement(3), 0.0);
        v.SetElement(3, 2.5);
        v.SetElement(1, -1.0);
        QCOMPARE(v.GetElement(3), 2.5);
        QCOMPARE(v.GetElement(1), -1.0);
        // Shrinking to 2 leaves element 1 at 0 rather than the -1.0 set before, so the test
        // expects SetSize to zero what it keeps.
        v.SetSize(2);
        QCOMPARE(v.GetElement(1), 0.0);
        v.Clear();
        QCOMPARE(v.Count, 0);

        TVectori iv(2);
        QCOMPARE(iv.GetElement(2), 0);
        iv.SetElement(2, 7);
        QCOMPARE(iv.GetElement(2), 7);
        QCOMPARE(TVector().Count, 0);
    }

    // The name lists hold one entry more than the size: a 2 x 3 matrix gets R0..R2 and C0..C3,
    // starting at the unused index 0.
    void matrix_construction()
    {
        const TMatrix z(2, 3);
        QCOMPARE(z.Rows, 2);
        QCOMPARE(z.Cols, 3);
        QCOMPARE(z.GetElement(2, 3), 0.0);
        QCOMPARE(z.RowNames, QStringList({"R0", "R1", "R2"}));
        QCOMPARE(z.ColNames, QStringList({"C0", "C1", "C2", "C3"}));

        const TMatrix id = TMatrix::CreateIdentity(3);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c)
                QCOMPARE(id.GetElement(r, c), r == c ? 1.0 : 0.0);

        // Two columns, five values: the fifth does not make a row.
        const TMatrix m = TMatrix::CreateFromArray(2, {1, 2, 3, 4, 5});
        // The row count is the value count divided by the column count and rounded down, 5 / 2 =
        // 2, so the fifth value is dropped.
        QCOMPARE(m.Rows, 2);
        QCOMPARE(m.Cols, 2);
        QCOMPARE(m.GetElement(1, 1), 1.0);
        QCOMPARE(m.GetElement(1, 2), 2.0);
        QCOMPARE(m.GetElement(2, 1), 3.0);
        QCOMPARE(m.GetElement(2, 2), 4.0);

        TMatrix n = TMatrix::CreateFromArray(2, {1, 2, 3, 4});
        // Zero hands back the same object, so calls can be chained, and it clears every element.
        QCOMPARE(&n.Zero(), &n);
        QCOMPARE(n.GetElement(2, 2), 0.0);
    }

    // a is 2 x 3 (six values, three columns) and b is 3 x 2, so the product is 2 x 2.
    void multiply()
    {
        const TMatrix a = TMatrix::CreateFromArray(3, {1, 2, 3, 4, 5, 6});
        const TMatrix b = TMatrix::CreateFromArray(2, {7, 8, 9, 10, 11, 12});
        TMatrix c(2, 2);
        c.Multiply(a, b);
        // Row 1 of a against column 1 of b: 1*7 + 2*9 + 3*11 = 58.
        QCOMPARE(c.GetElement(1, 1), 58.0);
        QCOMPARE(c.GetElement(1, 2), 64.0);
        QCOMPARE(c.GetElement(2, 1), 139.0);
        QCOMPARE(c.GetElement(2, 2), 154.0);

        // A 4 x 4 transform on a 4 x 1 point.
        const TMatrix t = TMatrix::CreateFromArray(4, {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1});
        const TMatrix p = TMatrix::CreateFromArray(1, {1, 2, 3, 1});
        TMatrix q(4, 1);
        q.Multiply(t, p);
        // The last column of t adds (5, 6, 7) to the point (1, 2, 3), and the trailing 1 keeps the
        // point homogeneous.
        QCOMPARE(q.GetElement(1, 1), 6.0);
        QCOMPARE(q.GetElement(2, 1), 8.0);
        QCOMPARE(q.GetElement(3, 1), 10.0);
        QCOMPARE(q.GetElement(4, 1), 1.0);
    }

    // A product into one of its own operands is still the product.
    void multiply_into_an_operand()
    {
        TMatrix a = TMatrix::CreateFromArray(2, {1, 2, 3, 4});
        const TMatrix b = TMatrix::CreateFromArray(2, {0, 1, 1, 0});
        // The result is also the left operand, so Multiply must not overwrite a before reading it;
        // swapping columns gives [[2,1],[4,3]].
        a.Multiply(a, b);
        QCOMPARE(a.GetElement(1, 1), 2.0);
        QCOMPARE(a.GetElement(1, 2), 1.0);
        QCOMPARE(a.GetElement(2, 1), 4.0);
        QCOMPARE(a.GetElement(2, 2), 3.0);
    }

    // case_number picks a branch of the switch in size_errors, and text is the exact message
    // expected, including the \r\n line break.
    void size_errors_data()
    {
        QTest::addColumn<int>("case_number");
        QTest::addColumn<QString>("text");
        // 4 x 1 times 4 x 4 fails because the inner sizes differ, 1 against 4; the next row has
        // operands that fit, but their 4 x 1 product does not match the 4 x 4 result.
        QTest::newRow("4x1 times 4x4") << 0 << "Incompatible matrix operands to multiply";
        QTest::newRow("result of the wrong size") << 1 << "Incompatible matrix operands to multiply";
        QTest::newRow("copy 4x1 into 4x4")
            << 2 << "Matrix Operation Error:\r\nCannot copy matrices with different sized columns: dest<4> src<1>";
        QTest::newRow("copy 3x3 into 4x4")
            << 3 << "Matrix Operation Error:\r\nCannot copy matrices with different sized rows: dest<4> src<3>";
        QTest::newRow("decompose 2x3") << 4 << "LUDecomp: Matrix must be square";
        // Inverting a 2 x 3 matrix is expected to fail as a column-size copy error with dest<2>
        // and src<3>, not as a non-square error.
        QTest::newRow("invert 2x3")
            << 5 << "Matrix Operation Error:\r\nCannot copy matrices with different sized columns: dest<2> src<3>";
    }
    // Besides the text, each case checks which exception class was thrown: only case 4 is
    // ENonSquareMatrix, all others EMatrixSizeError.
    void size_errors()
    {
        QFETCH(int, case_number);
        QFETCH(QString, text);
        TMatrix m44 = TMatrix::CreateIdentity(4);
        TMatrix m41(4, 1);
        TMatrix m23(2, 3);
        bool size_error = false;
        bool square_error = false;
        const QString got = failure_text([&] {
            // The inner handlers only record the class and rethrow, so failure_text still gets the
            // message; a case that throws neither class leaves both flags false and fails the
            // checks.
            try {
                switch (case_number) {
                case 0: {
                    TMatrix out(4, 4);
                    out.Multiply(m41, m44);
                    break;
                }
                case 1: {
                    TMatrix out(4, 4);
                    out.Multiply(m44, m41);
                    break;
                }
                case 2: m44.CopyFrom(m41); break;
                case 3: m44.CopyFrom(TMatrix(3, 3)); break;
                case 4: {
                    TMatrix lu(2, 3);
                    TVectori index(2);
                    m23.LUDecomp(lu, index);
                    break;
                }
                case 5: m23.Invert(); break;
                }
            } catch (const EMatrixSizeError&) {
                size_error = true;
                throw;
            } catch (const ENonSquareMatrix&) {
                square_error = true;
                throw;
            }
        });
        QCOMPARE(got, text);
        QCOMPARE(square_error, case_number == 4);
        QCOMPARE(size_error, case_number != 4);
    }

    // The determinant is 4*6 - 7*2 = 10, so the inverse is [[6,-7],[-2,4]] / 10.
    void inverse_of_4_7_2_6()
    {
        const TMatrix a = TMatrix::CreateFromArray(2, {4, 7, 2, 6});
        TMatrix lu(2, 2);
        TVectori index(2);
        // LUDecomp is called on a const matrix and writes its factors into lu and the row choices
        // into index.
        a.LUDecomp(lu, index);
        // Scaled first column: 4/7 against 2/6, so row 1 stays the pivot.
        QCOMPARE(index.GetElement(1), 1);
        QCOMPARE(lu.GetRowName(1), QStringLiteral("R1"));
        QCOMPARE(lu.GetRowName(2), QStringLiteral("R2"));
        QCOMPARE(a.GetElement(1, 1), 4.0);  // the source stays

        // Invert works in place, so it runs on a copy and a stays available for the product check.
        TMatrix inv = a;
        inv.Invert();
        QVERIFY(near(inv.GetElement(1, 1), 0.6));
        QVERIFY(near(inv.GetElement(1, 2), -0.7));
        QVERIFY(near(inv.GetElement(2, 1), -0.2));
        QVERIFY(near(inv.GetElement(2, 2), 0.4));
        // The inverse undoes the matrix.
        TMatrix product(2, 2);
        product.Multiply(a, inv);
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 2; ++c)
                QVERIFY(near(product.GetElement(r, c), r == c ? 1.0 : 0.0));
    }

    // For [[1,2],[3,4]] the pivot choice exchanges the two rows, and the row names move with their
    // rows.
    void pivoting_exchanges_rows_and_names()
    {
        const TMatrix a = TMatrix::CreateFromArray(2, {1, 2, 3, 4});
        TMatrix lu(2, 2);
        TVectori index(2);
        a.LUDecomp(lu, index);
        // Scaled first column: 1/2 against 3/4, so row 2 comes up.
        QCOMPARE(index.GetElement(1), 2);
        // In the last column no rows are left below to exchange, so index records the row itself.
        QCOMPARE(index.GetElement(2), 2);
        QCOMPARE(lu.GetRowName(1), QStringLiteral("R2"));
        QCOMPARE(lu.GetRowName(2), QStringLiteral("R1"));
        // L (unit diagonal) below, U on and above, of the exchanged rows [[3,4],[1,2]].
        QVERIFY(near(lu.GetElement(1, 1), 3.0));
        QVERIFY(near(lu.GetElement(1, 2), 4.0));
        QVERIFY(near(lu.GetElement(2, 1), 1.0 / 3.0));
        // The multiplier is 1/3, and it leaves U22 = 2 - (1/3)*4 = 2/3.
        QVERIFY(near(lu.GetElement(2, 2), 2.0 - 4.0 / 3.0));
    }

    // Equal scaled values: the last row wins.
    void pivot_tie_takes_the_last_row()
    {
        // Both rows have largest entry 2 and first-column entry 2, so both scaled values are 1 and
        // the later row is taken.
        const TMatrix a = TMatrix::CreateFromArray(2, {2, 1, 2, -1});
        TMatrix lu(2, 2);
        TVectori index(2);
        a.LUDecomp(lu, index);
        QCOMPARE(index.GetElement(1), 2);
        QCOMPARE(lu.GetRowName(1), QStringLiteral("R2"));
    }

    void solve_data()
    {
        QTest::addColumn<QVector<double>>("matrix");
        QTest::addColumn<QVector<double>>("rhs");
        QTest::addColumn<QVector<double>>("solution");
        // The solution is the inverse from above times (1, 2): 0.6 - 1.4 = -0.8 and -0.2 + 0.8 =
        // 0.6.
        QTest::newRow("2x2 no exchange") << QVector<double>{4, 7, 2, 6} << QVector<double>{1, 2}
                                         << QVector<double>{0.6 - 1.4, -0.2 + 0.8};
        // Check: 1+4+9 = 14, 0+2+12 = 14, 5+12+0 = 17 for x = (1, 2, 3).
        QTest::newRow("3x3 with exchanges") << QVector<double>{1, 2, 3, 0, 1, 4, 5, 6, 0} << QVector<double>{14, 14, 17}
                                            << QVector<double>{1, 2, 3};
        // A leading zero right-hand side exercises the skip of the forward pass.
        QTest::newRow("leading zero rhs") << QVector<double>{2, 0, 0, 1, 3, 0, 0, 1, 4} << QVector<double>{0, 3, 9}
                                          << QVector<double>{0, 1, 2};
    }
    void solve()
    {
        QFETCH(QVector<double>, matrix);
        QFETCH(QVector<double>, rhs);
        QFETCH(QVector<double>, solution);
        // The matrix is taken as square with side equal to the right-hand side's length, so each
        // row of data needs n*n values.
        const int n = int(rhs.size());
        const TMatrix a = TMatrix::CreateFromArray(n, std::vector<double>(matrix.begin(), matrix.end()));
        TMatrix lu(n, n);
        TVectori index(n);
        a.LUDecomp(lu, index);
        TVector b(n);
        for (int i = 1; i <= n; ++i)
            b.SetElement(i, rhs[i - 1]);
        // LUSolve uses the factors and the pivot index from the same LUDecomp, and it overwrites b
        // with the solution.
        lu.LUSolve(index, b);
        for (int i = 1; i <= n; ++i)
            QVERIFY2(near(b.GetElement(i), solution[i - 1]), qPrintable(QString::number(b.GetElement(i))));
    }

    void singular_data()
    {
        QTest::addColumn<QVector<double>>("matrix");
        QTest::addColumn<QString>("decomp_text");
        // All four entries are 1, so after elimination the second pivot is 1 - 1*1 = 0.
        QTest::newRow("zero pivot") << QVector<double>{1, 1, 1, 1} << "LUDecomp: Singular Matrix, pivot value is zero";
        // The second row is all zeros, which gives a different message from a zero pivot found
        // later.
        QTest::newRow("row of zeros") << QVector<double>{1, 2, 0, 0}
                                      << "LUDecomp: Singular matrix in LUDecomp, found row of zeros";
    }
    void singular()
    {
        QFETCH(QVector<double>, matrix);
        QFETCH(QString, decomp_text);
        const TMatrix a = TMatrix::CreateFromArray(2, std::vector<double>(matrix.begin(), matrix.end()));
        bool singular_class = false;
        // Checks both the exact decomposition message and that the exception is an
        // ESingularMatrix.
        const QString decomp = failure_text([&] {
            TMatrix lu(2, 2);
            TVectori index(2);
            try {
                a.LUDecomp(lu, index);
            } catch (const ESingularMatrix&) {
                singular_class = true;
                throw;
            }
        });
        QCOMPARE(decomp, decomp_text);
        QVERIFY(singular_class);

        TMatrix inv = a;
        singular_class = false;
        const QString invert = failure_text([&] {
            try {
                inv.Invert();
            } catch (const ESingularMatrix&) {
                singular_class = true;
                throw;
            }
        });
        // Invert reports one shared text for both kinds of singularity, though the class is still
        // ESingularMatrix.
        QCOMPARE(invert, QStringLiteral("Invert: Singular Matrix"));
        QVERIFY(singular_class);
        // A failed inversion leaves the matrix as it was.
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 2; ++c)
                QCOMPARE(inv.GetElement(r, c), a.GetElement(r, c));
    }

    // CopyFrom copies the row names as well as the values, shown here with the exchanged names R2,
    // R1 from a decomposition.
    void copy_takes_values_and_names()
    {
        const TMatrix a = TMatrix::CreateFromArray(2, {1, 2, 3, 4});
        TMatrix lu(2, 2);
        TVectori index(2);
        a.LUDecomp(lu, index);  // names R2, R1
        TMatrix c(2, 2);
        // CopyFrom returns the destination itself, like Zero.
        QCOMPARE(&c.CopyFrom(lu), &c);
        QCOMPARE(c.GetRowName(1), QStringLiteral("R2"));
        QCOMPARE(c.GetElement(1, 1), lu.GetElement(1, 1));
        QCOMPARE(c.GetElement(2, 2), lu.GetElement(2, 2));
    }

    void invert_4x4_transform()
    {
        // A turn about z with a shift: its inverse is known in closed form.
        const double s = std::sin(0.3), co = std::cos(0.3);
        // The upper-left block turns by 0.3 radians and the last column moves by (1, 2, 3).
        const TMatrix m = TMatrix::CreateFromArray(4, {co, -s, 0, 1, s, co, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1});
        TMatrix inv = m;
        inv.Invert();
        TMatrix product(4, 4);
        product.Multiply(inv, m);
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 4; ++c)
                QVERIFY(near(product.GetElement(r, c), r == c ? 1.0 : 0.0));
        // The inverse's upper-left block is the transpose of the turn, so entry (1,2) becomes
        // +sin.
        QVERIFY(near(inv.GetElement(1, 2), s));
        // The inverse's shift is minus the transposed turn applied to (1, 2, 3); its first
        // component is -(cos*1 + sin*2).
        QVERIFY(near(inv.GetElement(1, 4), -(co * 1 + s * 2)));
    }
};

// Builds main for a test that needs no QApplication object and runs every slot of TestMatrixUnits.
QTEST_APPLESS_MAIN(TestMatrixUnits)
#include "tst_matrix_units.moc"
