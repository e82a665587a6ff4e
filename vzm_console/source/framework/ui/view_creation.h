// How the view manager makes what belongs to the views and the
// localization: the process-wide localizer factory, the Qt localizer of a
// window's scope, the form view and its set-up. The GUI start-up installs
// the implementation that the views and forms provide; tests install views
// of their own.
#pragma once

#include <framework/idisposable.h>

#include <QSharedPointer>
#include <QVariantMap>

#include <boost/shared_ptr.hpp>

#include <string>

class QObject;

namespace framework {

class QtLocalizer;

namespace localization {
class ILocalizerFactory;
} // namespace localization

namespace ui {

class IView;

class IViewCreation : public framework::IDisposable
{
public:
    // The process-wide localizer factory (empty when there is none).
    virtual boost::shared_ptr<localization::ILocalizerFactory> GetLocalizerFactory() = 0;
    // The localizer of the window texts of `scope`.
    virtual QSharedPointer<QtLocalizer> CreateLocalizer(const QString& scope) = 0;
    // A new form view over `viewModel`, not yet set up; empty on failure.
    virtual boost::shared_ptr<IView>
    CreateFormDialog(const boost::shared_ptr<QObject>& viewModel,
                     const QSharedPointer<QtLocalizer>& localizer, const QVariantMap& parameters,
                     const boost::shared_ptr<IView>& parentView) = 0;
    // The view's set-up: window flags, the form, the size grip. Throws when
    // the form cannot be loaded.
    virtual void SetUpView(IView& view) = 0;
};

// A copy of the installed creation; empty when none is installed.
boost::shared_ptr<IViewCreation> GetViewCreation();
// Installs `creation` (empty: none) and answers the earlier one. GUI thread.
boost::shared_ptr<IViewCreation> SetViewCreation(const boost::shared_ptr<IViewCreation>& creation);

} // namespace ui
} // namespace framework
