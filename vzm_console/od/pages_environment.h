// What the configurators and their pages controllers take from the rest of
// the plug-in: texts, the help file, the product edition, the environment's
// flags, the services created over the console's interfaces and the
// settings wrappers. ProcessPagesEnvironment() answers the plug-in's own;
// tests build one of fakes.
#pragma once

#include <od/detail/isettings_wrapper.h>
#include <od/detail/product_services.h>
#include <services/intaro/iintaroservice.h>

#include <framework/localizer/localizer.h>
#include <framework/ui/base/creation_parameters.h>

#include <console/console_objects.h>

#include <functional>
#include <memory>
#include <string>

namespace od {

struct PagesEnvironment
{
    using LocalizerPtr = boost::shared_ptr<framework::localization::ILocalizer>;
    using ParametersPtr = boost::shared_ptr<framework::ui::CreationParameters>;

    // The localizer of a text scope.
    std::function<LocalizerPtr(const std::string& scope)> createLocalizer;
    // The help file of the product.
    std::function<std::u16string()> helpFilePath;
    // The tenant edition is configured.
    std::function<bool()> isTenant;
    // FSTEC-certified mode.
    std::function<bool()> isFstec;
    // Wizard subtitles are left to the console's own header from this
    // version of the operating system on.
    std::function<bool()> isWindowsVistaOrGreater;
    // The GUI half of the plug-in runs on the calling thread.
    std::function<bool()> ensureGuiInitialized;
    std::function<boost::shared_ptr<services::intaro::IIntaroService>(VDPlugin::IEnumInterfaces*)>
        createIntaroService;
    std::function<boost::shared_ptr<services::INmrInfoProviderService>(VDPlugin::IEnumInterfaces*)>
        createNmrInfoProviderService;
    // The creation parameters of the SVM pages of a local policy and of the
    // cluster's VM state list.
    std::function<ParametersPtr(VDPlugin::IEnumInterfaces*)> createSvmPropParameters;
    std::function<ParametersPtr(VDPlugin::IEnumInterfaces*)> createVmStateListParameters;
    std::function<wd::settings::SettingsWrapperPtr()> createPolicySettingsWrapper;
    std::function<wd::settings::SettingsWrapperPtr()> createClusterSettingsWrapper;
    std::function<wd::settings::SettingsWrapperPtr(const pyx::string16_t& taskType)>
        createTaskSettingsWrapper;
};

using PagesEnvironmentPtr = std::shared_ptr<const PagesEnvironment>;

// The plug-in's own functions.
PagesEnvironmentPtr ProcessPagesEnvironment();

} // namespace od
