#pragma once

#include "framework/ui/base/iview_model_registry.h"

#include <map>

namespace framework {
namespace ui {

// Ids are compared exactly (byte-wise, case-sensitive). No lock: filled once
// at start-up, read on the GUI thread.
class ViewModelRegistry : public IViewModelRegistry
{
public:
    boost::shared_ptr<QObject>
    CreateViewModel(const std::string& id,
                    const boost::shared_ptr<CreationParameters>& parameters) override;
    void RegisterFactory(const std::string& id,
                         const boost::shared_ptr<IViewModelFactory>& factory) override;

private:
    std::map<std::string, boost::shared_ptr<IViewModelFactory>> m_factories;
};

} // namespace ui
} // namespace framework
