#pragma once
// The play control of a viewport: plays a multi-frame source and reports
// each position change on the user-interface thread. It lies behind the
// viewport's image control, which shows the frames.
#include <QWidget>

namespace zv {

class PlayControl : public QWidget {
    Q_OBJECT
public:
    explicit PlayControl(QWidget* parent = nullptr);

    int Tag = 0;

signals:
    void clicked();
    void doubleClicked();
    void trackingPositionChanged(double position);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace zv
