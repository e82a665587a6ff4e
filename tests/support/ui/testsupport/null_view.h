// A view that shows nothing, for the tests and benchmarks that drive view
// models without windows: it answers as a window that the administrator
// accepts at once, with valid, complete and unchanged data, and its view
// model is the one it was made with. Derive from it to record or script
// what a test looks at.
#pragma once

#include <framework/ui/base/iview.h>

#include <QObject>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include <utility>

namespace testsupport {

class NullView : public framework::ui::IView, public framework::ui::IViewQtExtension
{
public:
    explicit NullView(boost::shared_ptr<QObject> model = {}) : model(std::move(model)) {}

    void Show() override {}
    int DoModal() override { return 1; }
    void HideWindow() override {}
    void SetReadonlyMode(bool) override {}
    boost::signals2::signal<void()>& GetDataChangedSignal() override { return dataChanged; }
    void OnApply() override {}
    bool IsDataDirty() override { return false; }
    void ValidateInput() override {}
    bool IsDataValid() override { return true; }
    bool IsDataComplete() override { return true; }
    bool GetProcessLongOperation() override { return false; }
    bool IsVisible() override { return false; }
    quintptr GetWinId() override { return 0; }
    boost::shared_ptr<framework::ui::IView> GetParentView() override { return {}; }
    boost::shared_ptr<QObject> GetContext() override { return model; }

    boost::shared_ptr<QObject> model;
    boost::signals2::signal<void()> dataChanged;
};

} // namespace testsupport
