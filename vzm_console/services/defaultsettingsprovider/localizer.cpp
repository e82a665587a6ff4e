#include "services/defaultsettingsprovider/localizer.h"

#include <utility>

namespace framework {
namespace services {

namespace {
LocalizerCreator g_creator;
} // namespace

LocalizerCreator SetLocalizerCreator(LocalizerCreator creator)
{
    std::swap(g_creator, creator);
    return creator;
}

boost::shared_ptr<localization::ILocalizer> CreateLocalizer(const std::string& scope)
{
    return g_creator ? g_creator(scope) : boost::shared_ptr<localization::ILocalizer>();
}

} // namespace services
} // namespace framework
