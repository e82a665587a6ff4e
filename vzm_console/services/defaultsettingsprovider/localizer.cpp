#include "services/defaultsettingsprovider/localizer.h"

#include <utility>

namespace services {

namespace {
TextSourceCreator g_creator;
} // namespace

TextSourceCreator SetTextSourceCreator(TextSourceCreator creator)
{
    std::swap(g_creator, creator);
    return creator;
}

boost::shared_ptr<ITextSource> CreateTextSource(const std::string& scope)
{
    return g_creator ? g_creator(scope) : boost::shared_ptr<ITextSource>();
}

} // namespace services
