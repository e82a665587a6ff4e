// The baseline of the scan scope's tree benchmarks: a QTreeWidget of
// Qt::ItemIsAutoTristate items in their shape (a root, one data centre,
// hosts of machines), and a read of every node's check state.
#pragma once

#include <QtCore/QAbstractItemModel>
#include <QtCore/QString>
#include <QtWidgets/QTreeWidget>

namespace benchsupport {

class TristateTreeAnchor
{
public:
    TristateTreeAnchor(int hosts, int machinesPerHost, const QString& rootName,
                       const QString& centreName)
        : m_machinesPerHost(machinesPerHost), m_hosts(hosts)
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
        for (int h = 0; h < hosts; ++h) {
            QTreeWidgetItem* host = item(centre, QStringLiteral("host-%1").arg(h));
            for (int m = 0; m < machinesPerHost; ++m)
                item(host, QStringLiteral("vm-%1-%2").arg(h).arg(m));
        }
        widget.addTopLevelItem(top);
    }

    QTreeWidgetItem* Machine(int n) const
    {
        return top->child(0)->child(n / m_machinesPerHost % m_hosts)->child(n % m_machinesPerHost);
    }

    QTreeWidget widget;
    QTreeWidgetItem* top = nullptr;

private:
    int m_machinesPerHost;
    int m_hosts;
};

// The `role` of every node below `parent`, depth first; the sum of the
// states keeps the reads from being optimised away.
inline long ReadCheckStates(const QAbstractItemModel& model, const QModelIndex& parent, int role)
{
    long sum = 0;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        sum += model.data(index, role).toInt() + 1;
        sum += ReadCheckStates(model, index, role);
    }
    return sum;
}

} // namespace benchsupport
