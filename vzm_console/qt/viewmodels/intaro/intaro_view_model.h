// The infrastructure list dialog ("IntaroInfrastructureList",
// "IntaroModeSupportedInfrastructureList"): the infrastructures that the
// Intaro service loaded last, of which the administrator picks one that is
// connected, or, where the page allows it, the integration server as a
// whole (Intaro mode). A choice that changes an existing assignment is
// confirmed first, since the settings of the old assignment are lost. The
// opener passes "OriginalInfrastructureId", "OriginalIsIntaroMode",
// "IsIntaroModeSupported", "IsPolicy" and "IsOds" and reads back
// "SelectedInfrastructureId", "IsIntaroModeSupported" and "IsIntaroMode".
// It starts no request. GUI thread only; the order of signals, slots and
// properties is a contract.
#pragma once

#include <framework/ui/base/iview_model_registry.h>
#include <qt/viewmodels/baseserverconnectionviewmodel.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QPointer>

namespace framework {
namespace ui {
class ITreeModel;
class TreeModelBase;
} // namespace ui
} // namespace framework

namespace ui {

class IntaroViewModel : public BaseServerConnectionViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* InfrastructureList READ GetInfrastructureListObject CONSTANT)
    Q_PROPERTY(QString SelectedInfrastructureId READ GetSelectedInfrastructureId WRITE
                   SetSelectedInfrastructureId NOTIFY SelectedInfrastructureIdChanged)
    Q_PROPERTY(QString OriginalInfrastructureId READ GetOriginalInfrastructureId WRITE
                   SetOriginalInfrastructureId NOTIFY OriginalInfrastructureIdChanged)
    Q_PROPERTY(bool OriginalIsIntaroMode READ GetOriginalIsIntaroMode WRITE SetOriginalIsIntaroMode
                   NOTIFY OriginalIsIntaroModeChanged)
    Q_PROPERTY(
        int InfrastructureCount READ GetInfrastructureCount NOTIFY InfrastructureCountChanged)

public:
    // `settings` (the service's current login data) is taken for the
    // family's constructor form and not used further.
    IntaroViewModel(const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
                    const boost::shared_ptr<services::intaro::IIntaroService>& intaroService,
                    const services::ConnectionSettings& settings, QObject* parent);
    ~IntaroViewModel() override;

signals:
    void SelectedInfrastructureIdChanged();
    void OriginalInfrastructureIdChanged();
    void OriginalIsIntaroModeChanged();
    void InfrastructureCountChanged();

public slots:
    framework::ui::TreeModelBase* GetInfrastructureList();
    const framework::ui::TreeModelBase* GetInfrastructureList() const;
    // One selected row whose infrastructure is connected selects its id;
    // anything else selects none.
    void OnSelectionChanged();
    // Valid with a selected id, or in Intaro mode where it is supported.
    void UpdateDataValidity();
    // Asked before the dialog is accepted: false keeps it open (invalid
    // data, or a change of assignment the administrator did not confirm).
    bool CompleteSelection();
    void SetSelectedInfrastructureId(QString value);
    QString GetSelectedInfrastructureId();
    void SetOriginalInfrastructureId(QString value);
    QString GetOriginalInfrastructureId();
    void SetOriginalIsIntaroMode(bool value);
    bool GetOriginalIsIntaroMode();
    // Makes the rows of the original infrastructure current.
    void SelectOriginalInfrastructure();
    int GetInfrastructureCount();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;

private:
    QObject* GetInfrastructureListObject() const;
    framework::ui::ITreeModel& List() const;
    void UpdateList();
    void FillInfrastructureTree();
    bool ConfirmChangeAssignment();

    // Owned by this view model as its Qt child; the guard tells when the
    // model is gone.
    framework::ui::ITreeModel* m_infrastructureTree = nullptr;
    QPointer<QAbstractItemModel> m_infrastructureTreeObject;
    services::intaro::InfrastructureDataList m_infrastructureList;
    QString m_selectedInfrastructureId;
    QString m_originalInfrastructureId;
    bool m_originalIsIntaroMode = false;
};

// Registered under "IntaroInfrastructureList": the dialog over the
// process-wide Intaro service, without parent; it forwards none of the
// service's answers.
class IntaroViewModelFactory final : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override;
    static boost::shared_ptr<framework::ui::IViewModelFactory> Make();
};

} // namespace ui
