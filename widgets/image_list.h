#pragma once
// A numbered list of small pictures shared by several controls (the tool
// buttons of both action lists, the nodes of the study tree).
#include <QIcon>
#include <QObject>
#include <QVector>

namespace zv {

class ImageList : public QObject {
    Q_OBJECT
public:
    explicit ImageList(QSize size, QObject* parent = nullptr) : QObject(parent), size_(size) {}
    QSize size() const { return size_; }
    int Count() const { return int(icons_.size()); }
    void add(const QIcon& icon) { icons_.push_back(icon); }
    void set(int index, const QIcon& icon)
    {
        if (index >= icons_.size())
            icons_.resize(index + 1);
        icons_[index] = icon;
    }
    QIcon icon(int index) const { return index >= 0 && index < icons_.size() ? icons_[index] : QIcon(); }

private:
    QSize size_;
    QVector<QIcon> icons_;
};

}  // namespace zv
