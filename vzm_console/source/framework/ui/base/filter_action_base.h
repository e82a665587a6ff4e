// The row filter that a tree model publishes as its "Filter" property and
// that the proxy model in front of it applies before its own text filter.
#pragma once

#include <QModelIndex>
#include <QObject>

class QAbstractItemModel;

namespace framework {
namespace ui {

class FilterActionBase : public QObject
{
    Q_OBJECT
public:
    explicit FilterActionBase(QObject* parent = nullptr);
    ~FilterActionBase() override;

signals:
    // The criteria changed: the proxy filters again.
    void invalidate();

public slots:
    // True when `row` of `model` under `parent` passes.
    virtual bool FilterData(QAbstractItemModel* model, int row, QModelIndex parent) = 0;
};

} // namespace ui
} // namespace framework
