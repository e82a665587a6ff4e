/*
 * Keeps the process's connection prompts in one function-local static, empty until
 * SetConnectionPrompts fills it.
 */
#include <qt/common/viewmodel/connection_prompts.h>

#include <pyx/exceptions.h>

#include <utility>

namespace ui {

namespace {

boost::shared_ptr<IConnectionPrompts>& Installed()
{
    static boost::shared_ptr<IConnectionPrompts> prompts;
    return prompts;
}

} // namespace

boost::shared_ptr<IConnectionPrompts>
SetConnectionPrompts(boost::shared_ptr<IConnectionPrompts> prompts)
{
    // After the swap the parameter holds the previous prompts, which go back to the caller, who
    // can reinstall them later.
    Installed().swap(prompts);
    return prompts;
}

IConnectionPrompts& GetConnectionPrompts()
{
    const boost::shared_ptr<IConnectionPrompts>& prompts = Installed();
    if (!prompts)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "connection prompts: none are installed";
    return *prompts;
}

} // namespace ui
