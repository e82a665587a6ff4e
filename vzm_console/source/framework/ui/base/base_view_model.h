// The QObject from which every view model of the plug-in derives: the
// data-state flags aggregated over the child view models, the initialise,
// sync, commit and update sequence that the view drives, the propagation of
// the view and of the read-only state to the children, and helpers for page
// code and scripts (modal child windows, message boxes, file choosers that
// remember their folder, opening a local HTML file). GUI thread only.
//
// The order of signals, slots and properties is a contract: derived view
// models count their own methods and properties after these 42 methods and
// 8 properties.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

namespace framework {
namespace ui {

class IView;
struct CreationParameters;

// The outcome of a modal window, as scripts see it.
class DialogResult
{
    Q_GADGET
    Q_ENUMS(Type)
public:
    enum Type
    {
        Rejected = 0,
        Accepted = 1,
        Failed = -1
    };
};

// Property values handed to a new view model.
class PropertyMap : public QVariantMap
{
public:
    PropertyMap() = default;
    PropertyMap(const QVariantMap& values) : QVariantMap(values) {}

    // Sets every entry with a valid value as a Qt property of `object`,
    // named by the key's UTF-8 bytes; a name the object does not declare
    // becomes a dynamic property. Invalid values are skipped.
    void ApplyTo(QObject* object) const;
};

// The view model of a view; empty when the view has no Qt side.
boost::shared_ptr<QObject> ExtractQtExtensionModel(const boost::shared_ptr<IView>& view);

class BaseViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool DataIsDirty READ GetDataIsDirty NOTIFY DataIsDirtyChanged)
    Q_PROPERTY(bool DataIsSynchronised READ GetDataIsSynchronised NOTIFY DataIsSynchronisedChanged)
    Q_PROPERTY(bool IsDataValid READ GetIsDataValid WRITE SetIsDataValid NOTIFY IsDataValidChanged)
    Q_PROPERTY(bool IsDataComplete READ GetIsDataComplete WRITE SetIsDataComplete NOTIFY
                   IsDataCompleteChanged)
    Q_PROPERTY(bool ProcessLongOperation READ GetProcessLongOperation WRITE SetProcessLongOperation
                   NOTIFY ProcessLongOperationChanged)
    Q_PROPERTY(bool IsReadOnly READ GetIsReadOnly WRITE SetIsReadOnly NOTIFY IsReadOnlyChanged)
    Q_PROPERTY(bool IsInitialCreation READ GetIsInitialCreation CONSTANT)
    Q_PROPERTY(QObject* Parent READ GetParent CONSTANT)

public:
    // Property names with empty values, read back from a window's view
    // model after it was accepted.
    class ResultsMap : public QVariantMap
    {
    public:
        ResultsMap() = default;
        // The parts of `keyList` between runs of commas, semicolons,
        // vertical bars, slashes and white space, each once.
        explicit ResultsMap(const QString& keyList);
        void AddKey(const QString& name);
        // Every key set to the Qt property of that name of `object` (an
        // invalid value when it has none).
        void ReadProperties(const QObject* object);
    };

    // `creationParameters` must not be empty (precondition). A parent that
    // is a view model passes its view on to this one.
    explicit BaseViewModel(const boost::shared_ptr<CreationParameters>& creationParameters,
                           QObject* parent = nullptr);
    ~BaseViewModel() override;

    // Run once by the creator before a view is attached: the children
    // (depth-first), their signal forwarding, then this view model's data
    // and connections. Contract failures and exceptions of the data hook
    // reach the caller.
    void Initialize();

    const boost::shared_ptr<CreationParameters>& GetCreationParameters() const
    {
        return m_creationParameters;
    }
    // This view model's view while it exists, else that of the nearest
    // ancestor view model, else empty.
    boost::shared_ptr<IView> GetDialog() const;

    // Opens the window `dialogName` modally as a child of this view model's
    // view and, on Accepted, reads the properties named by `results` from
    // its view model. Failures are traced and answered as Failed.
    DialogResult::Type
    DoModalDialog(const QString& dialogName,
                  const boost::shared_ptr<CreationParameters>& creationParameters,
                  ResultsMap& results);
    DialogResult::Type
    DoModalDialog(const QString& dialogName,
                  const boost::shared_ptr<CreationParameters>& creationParameters);

signals:
    void DataIsDirtyChanged();
    void DataIsSynchronisedChanged(bool);
    void IsDataValidChanged();
    void IsDataCompleteChanged();
    void DataIsChanged();
    void ProcessLongOperationChanged();
    void IsReadOnlyChanged();
    void ValidateInputData();
    void UpdateDataIsValidSignal();
    void OnSetDialog(const boost::shared_ptr<framework::ui::IView>& dialog);

public slots:
    bool GetDataIsDirty();
    bool GetDataIsSynchronised();
    bool GetIsDataValid();
    void SetIsDataValid(bool value);
    bool GetIsDataComplete();
    void SetIsDataComplete(bool value);
    bool GetProcessLongOperation();
    void SetProcessLongOperation(bool value);
    bool GetIsReadOnly();
    void SetIsReadOnly(bool value);
    bool GetIsInitialCreation();
    void OnSyncData();
    void OnUpdateData();
    void OnInitData();
    void SetDialog(const boost::shared_ptr<framework::ui::IView>& dialog);
    QObject* GetParent();
    DialogResult::Type DoModalDialog(QString dialogName);
    DialogResult::Type DoModalDialog(QString dialogName, QVariantMap propertiesUpgrade);
    DialogResult::Type DoModalDialog(QString dialogName, PropertyMap propertiesUpgrade);
    // `results` names the properties read back on Accepted; it comes back
    // with their values (empty values otherwise).
    DialogResult::Type DoModalDialog(QString dialogName, QVariantMap propertiesUpgrade,
                                     QVariantMap& results);
    DialogResult::Type DoModalDialog(QString dialogName, PropertyMap propertiesUpgrade,
                                     QVariantMap& results);
    DialogResult::Type DoMessageBox(QString text, QString title, QString buttons, QString icon,
                                    QVariantMap propertiesUpgrade);
    DialogResult::Type DoWarningMessageBox(QString text, QString title, QString buttons,
                                           QVariantMap propertiesUpgrade);
    DialogResult::Type DoWarningMessageBox(QString text, QString title, QString buttons);
    // The chosen path ("/" separators), or empty when cancelled. The start
    // folder is `currentPath` when it exists, else the folder remembered
    // under `storeKey`, else the home folder.
    QString SelectFile(QString selectionText, QString keyFilter, QString currentPath,
                       QString storeKey = QString());
    QString SelectFileNew(QString selectionText, QString keyFilter, QString currentPath,
                          QString storeKey = QString());
    // Opens a local .html file in the browser; failures are traced.
    static void OpenHtmlFile(QString localPath);

private slots:
    void OnFinishActivity();
    void OnDataChanged();
    void OnCommitChanges();

protected:
    void SetDataIsDirty(bool value);
    void SetDataIsSynchronised(bool value);

    // The hooks, empty here.
    virtual void OnInitDataImpl();
    virtual void OnInitConnectionsImpl();
    virtual void OnSyncDataImpl();
    virtual void OnUpdateDataImpl();
    virtual void OnFinishActivityImpl();

private:
    void InitializeChildren();
    void InitializeThis();
    void InitData();
    void InitConnections();
    boost::shared_ptr<IView> CreateWindow(const std::string& windowId,
                                          const boost::shared_ptr<CreationParameters>& parameters);
    QString GetInitialDirectory(const QString& currentPath, const QString& storeKey) const;
    void StoreLastDirectory(const QString& path, const QString& storeKey) const;
    QString ChooseFile(bool forSaving, const QString& selectionText, const QString& keyFilter,
                       const QString& currentPath, const QString& storeKey);

    bool m_dataIsDirty = false;
    bool m_dataIsSynchronised = false;
    bool m_isDataValid = true;
    bool m_isDataComplete = true;
    bool m_isReadOnly = false;
    bool m_processLongOperation = false;
    const bool m_isInitialCreation;
    boost::shared_ptr<CreationParameters> m_creationParameters;
    boost::weak_ptr<IView> m_dialog;
};

} // namespace ui
} // namespace framework
