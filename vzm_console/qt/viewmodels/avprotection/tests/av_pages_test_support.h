// What the anti-malware pages' tests share: the settings services over the
// real schema modules (profiles copy their structures through them), an
// application object and profiles over given structures.
#pragma once

#include "framework/ui/base/tests/ui_test_support.h"

#include <settingsaccessor/tests/settings_fixture.h>

#include <framework/profile/profile.h>
#include <framework/ui/base/creation_parameters.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <gtest/gtest.h>

namespace avtest {

class AvPagesTest : public ::testing::Test
{
protected:
    AvPagesTest() { uitest::EnsureCoreApplication(); }

    template <class T> static boost::shared_ptr<framework::CProfile<T>> ProfileOver(const T& value)
    {
        return boost::make_shared<framework::CProfile<T>>(value, framework::FieldsDescriptionPtr());
    }
    static boost::shared_ptr<framework::ui::CreationParameters> Parameters()
    {
        return boost::make_shared<framework::ui::CreationParameters>();
    }

    settingstest::SettingsServices services;
};

} // namespace avtest
