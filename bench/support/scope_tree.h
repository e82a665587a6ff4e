// What the scan scope's tree benchmarks share: the tree's shape (a root,
// one data centre, 10 hosts of 2,000 machines each, machine n being
// "vm-h-m" on "host-h"), their baseline, a QTreeWidget of
// Qt::ItemIsAutoTristate items in that shape, a read of every node's check
// state and the clock they time with.
#pragma once

#include <QtCore/QAbstractItemModel>
#include <QtCore/QString>
#include <QtWidgets/QTreeWidget>

#include <chrono>

namespace benchsupport {
namespace scope_tree {

constexpr int kHosts = 10;
constexpr int kMachinesPerHost = 2000;
constexpr int kRole = Qt::CheckStateRole;

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Machine n of a model of the shape, below its top row `top`.
inline QModelIndex Machine(const QAbstractItemModel& model, const QModelIndex& top, int n)
{
    const QModelIndex host = model.index(n / kMachinesPerHost % kHosts, 0, model.index(0, 0, top));
    return model.index(n % kMachinesPerHost, 0, host);
}

// The check-state role of every node below `parent`, depth first; the sum
// of the states keeps the reads from being optimised away.
inline long ReadStates(const QAbstractItemModel& model, const QModelIndex& parent)
{
    long sum = 0;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        sum += model.data(index, kRole).toInt() + 1;
        sum += ReadStates(model, index);
    }
    return sum;
}

// The baseline: the shape as user-checkable, auto-tristate widget items,
// every one unchecked.
class TreeAnchor
{
public:
    TreeAnchor(const QString& rootName, const QString& centreName)
    {
        const auto item = [](QTreeWidgetItem* parent, const QString& name) {
            auto* made = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem();
            made->setText(0, name);
            made->setFlags(made->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
            made->setCheckState(0, Qt::Unchecked);
            return made;
        };
        top = item(nullptr, rootName);
        QTreeWidgetItem* centre = item(top, centreName);
        for (int h = 0; h < kHosts; ++h) {
            QTreeWidgetItem* host = item(centre, QStringLiteral("host-%1").arg(h));
            for (int m = 0; m < kMachinesPerHost; ++m)
                item(host, QStringLiteral("vm-%1-%2").arg(h).arg(m));
        }
        widget.addTopLevelItem(top);
    }

    QTreeWidgetItem* Machine(int n) const
    {
        return top->child(0)->child(n / kMachinesPerHost % kHosts)->child(n % kMachinesPerHost);
    }

    QTreeWidget widget;
    QTreeWidgetItem* top = nullptr;
};

} // namespace scope_tree
} // namespace benchsupport
