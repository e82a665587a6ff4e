// Stand-ins for the UI actions' tests: an events service whose page-selected
// signal the test raises itself, and a page view model that logs its
// changes.
#pragma once

#include <events/ieventsprocessingservice.h>

#include <QObject>

#include <string>
#include <vector>

namespace actionstest {

class FakeDispatcher : public framework::services::IEventDispatcher
{
public:
    framework::services::ViewEventSignal& GetPageSelectedSignal() override { return pageSelected; }
    framework::services::ViewEventSignal& GetSecondViewEventSignal() override { return second; }
    framework::services::ViewEventSignal pageSelected;
    framework::services::ViewEventSignal second;
};

// Logs "changed" each time the page reports an edit.
class PageModel : public QObject
{
    Q_OBJECT
public:
    explicit PageModel(std::vector<std::string>* log) : m_log(log)
    {
        connect(this, &PageModel::DataIsChanged, [this] { m_log->push_back("changed"); });
    }
signals:
    void DataIsChanged();

private:
    std::vector<std::string>* m_log;
};

} // namespace actionstest
