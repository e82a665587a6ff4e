/*
 * Implements the common behaviour of a tree of view models, where parents and children are linked
 * by the Qt object tree and talk through properties read by name and forwarded signals. Initialize
 * sets up the children first, then the model's own data, then its connections. After that a
 * DataIsChanged marks the model unsynchronised and dirty and starts validation; OnSyncData writes
 * the data out through a hook, and OnCommitChanges afterwards clears the dirty mark where that
 * succeeded. Dialogs, message boxes and file choosers are opened relative to the nearest known
 * view, and most of their failures are traced and turned into a result.
 */
#include "framework/ui/base/base_view_model.h"

#include "framework/ui/base/creation_parameters.h"
#include "framework/ui/base/desktop_services.h"
#include "framework/ui/base/iview.h"
#include "framework/ui/base/iview_manager.h"
#include "framework/ui/base/qt_trace.h"

#include <environment/ienvironmentservice.h>
#include <qt/common/text/utf16_text.h>
#include <storage/istorage.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <boost/make_shared.hpp>

namespace framework {
namespace ui {

namespace {

// Lets the constructor check the pointer inside its initialiser list, where it is dereferenced
// before the body could test it.
const boost::shared_ptr<CreationParameters>&
RequireParameters(const boost::shared_ptr<CreationParameters>& creationParameters)
{
    return CONTRACT_REQUIRE_NOT_NULL(creationParameters);
}

// A property of `object` read by name, invalid when it has none.
QVariant ReadProperty(const QObject* object, const char* name)
{
    return object->property(name);
}

// True when a direct child reports `name` valid and equal to `value`.
bool AnyChildReports(const QObject* object, const char* name, bool value)
{
    // Children are asked by property name, so they need not be view models. The validity test
    // matters when `value` is false: a child without the property gives an invalid variant whose
    // toBool is also false, and would otherwise count as a match.
    for (const QObject* child : object->children()) {
        const QVariant reported = ReadProperty(child, name);
        if (reported.isValid() && reported.toBool() == value)
            return true;
    }
    return false;
}

// The Qt parent's `name` when valid, else false.
bool ParentReports(const QObject* object, const char* name)
{
    const QObject* parent = object->parent();
    if (parent == nullptr)
        return false;
    const QVariant reported = ReadProperty(parent, name);
    return reported.isValid() && reported.toBool();
}

// `signature` must be in Qt's normalised form and without the leading digit that the SIGNAL macro
// adds, or the lookup finds nothing.
bool HasSignal(const QObject* object, const char* signature)
{
    return object->metaObject()->indexOfSignal(signature) >= 0;
}

// The per-user storage that keeps the choosers' folders; empty without an
// environment service.
boost::shared_ptr<services::IStorage> OpenSaveStorage()
{
    const auto environment = services::GetEnvironmentService();
    if (!environment)
        return {};
    return environment->GetUserSettingsStorage(std::u16string());
}

// The result points into the buffer of `text` and is valid only while that string lives unchanged;
// a temporary lasts to the end of the calling expression.
const char16_t* Utf16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

// Invalid entries are skipped, so a key without a value leaves the object's property as it was. A
// name the class does not declare becomes a dynamic property.
void PropertyMap::ApplyTo(QObject* object) const
{
    for (auto entry = cbegin(); entry != cend(); ++entry)
        if (entry.value().isValid())
            object->setProperty(entry.key().toUtf8().constData(), entry.value());
}

// Any run of commas, semicolons, bars, slashes or white space separates keys: "Name, Path;Size"
// gives Name, Path and Size. Separators at either end add no empty key.
BaseViewModel::ResultsMap::ResultsMap(const QString& keyList)
{
    static const QRegularExpression separators(QStringLiteral("[,;|/\\s\\n]+"));
    for (const QString& key : keyList.split(separators, Qt::SkipEmptyParts))
        AddKey(key);
}

// The invalid value is a placeholder that ReadProperties fills in later; adding an existing key
// resets its value.
void BaseViewModel::ResultsMap::AddKey(const QString& name)
{
    insert(name, QVariant());
}

// Every key is overwritten, and one the object has no property for ends up invalid.
void BaseViewModel::ResultsMap::ReadProperties(const QObject* object)
{
    for (auto entry = begin(); entry != end(); ++entry)
        entry.value() = object->property(entry.key().toUtf8().constData());
}

// An empty view is allowed: the cast of a null pointer yields null and the result is empty.
boost::shared_ptr<QObject> ExtractQtExtensionModel(const boost::shared_ptr<IView>& view)
{
    auto* extension = dynamic_cast<IViewQtExtension*>(view.get());
    if (extension == nullptr)
        return {};
    return extension->GetContext();
}

// The signal lookup spells the argument without const and reference because that is the normalised
// form, while connect normalises its own strings. Through this link a dialog set on the parent
// reaches this model too.
BaseViewModel::BaseViewModel(const boost::shared_ptr<CreationParameters>& creationParameters,
                             QObject* parent)
    : QObject(parent),
      m_isInitialCreation(RequireParameters(creationParameters)->m_isInitialCreation),
      m_creationParameters(creationParameters)
{
    // A parent that is no view model has no such signal; asking first keeps
    // Qt from warning about it.
    if (parent != nullptr &&
        HasSignal(parent, "OnSetDialog(boost::shared_ptr<framework::ui::IView>)"))
        connect(parent, SIGNAL(OnSetDialog(const boost::shared_ptr<framework::ui::IView>&)), this,
                SLOT(SetDialog(const boost::shared_ptr<framework::ui::IView>&)));
}

BaseViewModel::~BaseViewModel()
{
    m_dialog.reset();
    m_creationParameters.reset();
}

// Meant to run once per model: the connections are not unique, so a second run would deliver each
// forwarded signal twice.
void BaseViewModel::Initialize()
{
    TraceUi(800, "BaseViewModel::Initialize called");
    InitializeChildren();
    InitializeThis();
}

void BaseViewModel::InitializeChildren()
{
    TraceUi(800, "BaseViewModel::InitializeChildren called");
    // A child's change is re-emitted as this model's own signal, because the getters here combine
    // the child's state with their own and listeners must read them again.
    static const char* const upward[] = {SIGNAL(DataIsChanged()),
                                         SIGNAL(ProcessLongOperationChanged()),
                                         SIGNAL(IsDataValidChanged()), SIGNAL(DataIsDirtyChanged()),
                                         SIGNAL(IsDataCompleteChanged())};
    // These go the other way: read-only state is inherited from the parent, and a request to
    // validate has to reach the children.
    static const char* const downward[] = {SIGNAL(IsReadOnlyChanged()),
                                           SIGNAL(ValidateInputData())};
    // A copy: initialising a child may add or remove children.
    const QObjectList children = this->children();
    for (QObject* child : children) {
        if (auto* viewModel = qobject_cast<BaseViewModel*>(child))
            viewModel->Initialize();
        // The `+ 1` skips the digit that SIGNAL puts before the signature. A child lacking a
        // signal is passed over; if it has the signal, a failed connect breaks the invariant.
        for (const char* asignal : upward)
            if (HasSignal(child, asignal + 1))
                CONTRACT_INVARIANT(connect(child, asignal, this, asignal));
        for (const char* asignal : downward)
            if (HasSignal(child, asignal + 1))
                CONTRACT_INVARIANT(connect(this, asignal, child, asignal));
    }
}

// Data comes before connections so that a DataIsChanged emitted while initial values are loaded
// does not reach OnDataChanged and mark a fresh model dirty.
void BaseViewModel::InitializeThis()
{
    TraceUi(800, "BaseViewModel::InitializeThis called");
    InitData();
    InitConnections();
}

void BaseViewModel::InitData()
{
    TraceUi(800, "BaseViewModel::InitData called");
    // Creation properties are applied before the hook, so an override of OnInitDataImpl can
    // already read them.
    PropertyMap(m_creationParameters->m_properties).ApplyTo(this);
    OnInitDataImpl();
}

void BaseViewModel::InitConnections()
{
    TraceUi(800, "BaseViewModel::InitConnections called");
    // This connection must precede the next one, since Qt calls receivers in connection order:
    // OnDataChanged first sets the data valid, then UpdateDataIsValidSignal gives validators the
    // chance to set it invalid. Swapped, the verdict would be overwritten.
    CONTRACT_INVARIANT(connect(this, SIGNAL(DataIsChanged()), this, SLOT(OnDataChanged())));
    CONTRACT_INVARIANT(
        connect(this, SIGNAL(DataIsChanged()), this, SIGNAL(UpdateDataIsValidSignal())));
    OnInitConnectionsImpl();
    // Emitted last, so connections made by the derived class's hook take part in the first
    // validation.
    emit UpdateDataIsValidSignal();
}

// The model's own view wins; otherwise the nearest ancestor that is a view model answers, and it
// may ask further up. Other ancestors are stepped over. The result is empty when no view is known
// or it has already gone.
boost::shared_ptr<IView> BaseViewModel::GetDialog() const
{
    if (boost::shared_ptr<IView> dialog = m_dialog.lock())
        return dialog;
    for (QObject* ancestor = parent(); ancestor != nullptr; ancestor = ancestor->parent())
        if (auto* viewModel = qobject_cast<BaseViewModel*>(ancestor))
            return viewModel->GetDialog();
    return {};
}

bool BaseViewModel::GetDataIsDirty()
{
    return m_dataIsDirty || AnyChildReports(this, "DataIsDirty", true);
}

// Reports this model's own flag alone; OnSyncData visits the children whatever it says.
bool BaseViewModel::GetDataIsSynchronised()
{
    return m_dataIsSynchronised;
}

// One invalid child is enough to make the whole invalid, while a child without the property has no
// say.
bool BaseViewModel::GetIsDataValid()
{
    return m_isDataValid && !AnyChildReports(this, "IsDataValid", false);
}

// Changes this model's own flag. The signal means "read again": setting true while a child is
// invalid emits it although GetIsDataValid still answers false.
void BaseViewModel::SetIsDataValid(bool value)
{
    if (m_isDataValid == value)
        return;
    m_isDataValid = value;
    emit IsDataValidChanged();
}

bool BaseViewModel::GetIsDataComplete()
{
    return m_isDataComplete && !AnyChildReports(this, "IsDataComplete", false);
}

void BaseViewModel::SetIsDataComplete(bool value)
{
    if (m_isDataComplete == value)
        return;
    m_isDataComplete = value;
    emit IsDataCompleteChanged();
}

bool BaseViewModel::GetProcessLongOperation()
{
    return m_processLongOperation || AnyChildReports(this, "ProcessLongOperation", true);
}

void BaseViewModel::SetProcessLongOperation(bool value)
{
    if (m_processLongOperation == value)
        return;
    m_processLongOperation = value;
    emit ProcessLongOperationChanged();
}

// A parent without the property counts as not read-only, so the model's own flag then decides.
bool BaseViewModel::GetIsReadOnly()
{
    return m_isReadOnly || ParentReports(this, "IsReadOnly");
}

// After InitializeChildren the signal is passed on to the children that have it, whose inherited
// answer may have changed as well.
void BaseViewModel::SetIsReadOnly(bool value)
{
    if (m_isReadOnly == value)
        return;
    m_isReadOnly = value;
    emit IsReadOnlyChanged();
}

bool BaseViewModel::GetIsInitialCreation()
{
    return m_isInitialCreation || ParentReports(this, "IsInitialCreation");
}

void BaseViewModel::SetDataIsDirty(bool value)
{
    if (m_dataIsDirty == value)
        return;
    m_dataIsDirty = value;
    emit DataIsDirtyChanged();
}

void BaseViewModel::SetDataIsSynchronised(bool value)
{
    if (m_dataIsSynchronised == value)
        return;
    m_dataIsSynchronised = value;
    emit DataIsSynchronisedChanged(value);
}

// Children are synchronised first, each catching its own standard exceptions, so one child's
// failure does not stop its siblings or this model.
void BaseViewModel::OnSyncData()
{
    TraceUi(800, "BaseViewModel::OnSyncData called");
    const QObjectList children = this->children();
    for (QObject* child : children)
        if (auto* viewModel = qobject_cast<BaseViewModel*>(child))
            viewModel->OnSyncData();
    // Tested after the children because a child can be behind when this model is not: if the
    // child's last attempt failed and this one's succeeded, only the child has to try again.
    if (m_dataIsSynchronised) {
        TraceUi(800, "ViewModel::OnSyncData Skipped to sync data ...");
        return;
    }
    TraceUi(800, "ViewModel::OnSyncData Call OnSyncDataImpl ...");
    try {
        OnSyncDataImpl();
    } catch (const std::exception& e) {
        TraceUi(300, "ViewModel::OnSyncData Failed to sync data: ", e.what());
        // Leaves the flag false, so the next OnSyncData tries again.
        return;
    }
    SetDataIsSynchronised(true);
}

// Expects OnSyncData to have run before. If one child failed to synchronise, that child stays
// dirty while this model clears its own flag, and GetDataIsDirty here still answers true through
// the child.
void BaseViewModel::OnCommitChanges()
{
    TraceUi(800, "BaseViewModel::OnCommitChanges called");
    try {
        const QObjectList children = this->children();
        for (QObject* child : children)
            if (auto* viewModel = qobject_cast<BaseViewModel*>(child))
                viewModel->OnCommitChanges();
        // Data that never reached the profile is still uncommitted: the
        // apply's caller reads the root's DataIsDirty to learn that it
        // failed.
        if (m_dataIsSynchronised)
            SetDataIsDirty(false);
    } catch (const std::exception& e) {
        TraceUi(300, "ViewModel: Failed OnCommitChanges data: ", e.what());
    }
}

void BaseViewModel::OnUpdateData()
{
    TraceUi(800, "BaseViewModel::OnUpdateData called");
    try {
        OnUpdateDataImpl();
    } catch (const std::exception& e) {
        TraceUi(300, "ViewModel: Failed to update data: ", e.what());
    }
}

// Repeats the data hook without applying the creation properties again. Standard exceptions are
// traced here, whereas those thrown during InitData go to the caller.
void BaseViewModel::OnInitData()
{
    try {
        OnInitDataImpl();
    } catch (const std::exception& e) {
        TraceUi(300, "ViewModel: Failed to init data: ", e.what());
    }
}

// Exceptions from the hook are not caught here and reach the caller.
void BaseViewModel::OnFinishActivity()
{
    OnFinishActivityImpl();
}

void BaseViewModel::OnDataChanged()
{
    // Cleared before the dirty signal goes out, so a listener that reacts to it by calling
    // OnSyncData really writes the data.
    SetDataIsSynchronised(false);
    SetDataIsDirty(true);
    // Valid is the starting assumption after a change; validation that follows may withdraw it.
    SetIsDataValid(true);
}

// The view is held weakly, so a model does not keep its window alive. Re-emitting passes it to
// child models, which connected to this signal in their constructors.
void BaseViewModel::SetDialog(const boost::shared_ptr<framework::ui::IView>& dialog)
{
    m_dialog = dialog;
    emit OnSetDialog(dialog);
}

// Requires a known view. The returned pointer is borrowed and does not keep the parent's model
// alive; it is null when the view has no parent or the parent has no Qt model.
QObject* BaseViewModel::GetParent()
{
    const boost::shared_ptr<IView> dialog = CONTRACT_INVARIANT_NOT_NULL(GetDialog());
    const boost::shared_ptr<IView> parentView = dialog->GetParentView();
    if (!parentView)
        return nullptr;
    return ExtractQtExtensionModel(parentView).get();
}

boost::shared_ptr<IView>
BaseViewModel::CreateWindow(const std::string& windowId,
                            const boost::shared_ptr<CreationParameters>& parameters)
{
    const boost::shared_ptr<IView> dialog = GetDialog();
    if (!dialog)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "Cannot create window for windowId: " << windowId.c_str()
            << ". Curent view is null.";
    // Pending edits are written out first, so that the new window can work with current data. A
    // failed write is traced and does not stop the window from opening.
    OnSyncData();
    boost::shared_ptr<IView> view;
    if (const auto manager = services::GetViewManager())
        view = manager->Create(windowId, parameters, dialog);
    // Covers both a missing view manager and a creation that returned nothing, so callers never
    // receive an empty view.
    if (!view)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "Cannot create window for windowId: " << windowId.c_str();
    return view;
}

// A negative result from DoModal means failed, 0 rejected and a positive one accepted. A standard
// exception on the way, including the one for missing parameters, also ends as Failed.
DialogResult::Type
BaseViewModel::DoModalDialog(const QString& dialogName,
                             const boost::shared_ptr<CreationParameters>& creationParameters,
                             ResultsMap& results)
{
    try {
        CONTRACT_REQUIRE_NOT_NULL(creationParameters);
        const boost::shared_ptr<IView> view =
            CreateWindow(dialogName.toStdString(), creationParameters);
        // Holding the model across DoModal keeps it alive after the dialog has closed, when its
        // properties are read.
        const boost::shared_ptr<QObject> viewModel =
            CONTRACT_INVARIANT_NOT_NULL(ExtractQtExtensionModel(view));
        const int r = view->DoModal();
        if (r < 0)
            return DialogResult::Failed;
        if (r == 0)
            return DialogResult::Rejected;
        if (!results.isEmpty())
            results.ReadProperties(viewModel.get());
        return DialogResult::Accepted;
    } catch (const std::exception&) {
        TraceUi(300, "UI: Failed to create dialog: ", dialogName);
        return DialogResult::Failed;
    }
}

DialogResult::Type
BaseViewModel::DoModalDialog(const QString& dialogName,
                             const boost::shared_ptr<CreationParameters>& creationParameters)
{
    ResultsMap results;
    return DoModalDialog(dialogName, creationParameters, results);
}

DialogResult::Type BaseViewModel::DoModalDialog(QString dialogName)
{
    return DoModalDialog(dialogName, PropertyMap());
}

DialogResult::Type BaseViewModel::DoModalDialog(QString dialogName, QVariantMap propertiesUpgrade)
{
    return DoModalDialog(dialogName, PropertyMap(propertiesUpgrade));
}

DialogResult::Type BaseViewModel::DoModalDialog(QString dialogName, PropertyMap propertiesUpgrade)
{
    auto parameters = boost::make_shared<CreationParameters>();
    parameters->m_properties = propertiesUpgrade;
    return DoModalDialog(dialogName, parameters);
}

DialogResult::Type BaseViewModel::DoModalDialog(QString dialogName, QVariantMap propertiesUpgrade,
                                                QVariantMap& results)
{
    return DoModalDialog(dialogName, PropertyMap(propertiesUpgrade), results);
}

// The keys of `results` name the properties wanted and their values are replaced on return. Only
// an accepted dialog fills them: passing Path and then rejecting leaves Path with an invalid
// value, not its old one.
DialogResult::Type BaseViewModel::DoModalDialog(QString dialogName, PropertyMap propertiesUpgrade,
                                                QVariantMap& results)
{
    auto parameters = boost::make_shared<CreationParameters>();
    parameters->m_properties = propertiesUpgrade;
    ResultsMap read;
    for (auto key = results.keyBegin(); key != results.keyEnd(); ++key)
        read.AddKey(*key);
    const DialogResult::Type result = DoModalDialog(dialogName, parameters, read);
    results = read;
    return result;
}

DialogResult::Type BaseViewModel::DoMessageBox(QString text, QString title, QString buttons,
                                               QString icon, QVariantMap propertiesUpgrade)
{
    auto parameters = boost::make_shared<CreationParameters>();
    parameters->m_properties = propertiesUpgrade;
    parameters->SetProperty(QStringLiteral("Text"), text);
    parameters->SetProperty(QStringLiteral("Title"), title);
    parameters->SetProperty(QStringLiteral("Icon"), icon);
    const QStringList parts = buttons.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // Matching ignores case, but the property takes the spelling listed here: "ok|CANCEL|Retry"
    // sets Ok and Cancel to true and ignores Retry.
    for (const char* button : {"Ok", "Cancel", "Yes", "No"}) {
        const QString name = QLatin1String(button);
        if (parts.contains(name, Qt::CaseInsensitive))
            parameters->SetProperty(name, true);
    }
    return DoModalDialog(QStringLiteral("MessageBox"), parameters);
}

DialogResult::Type BaseViewModel::DoWarningMessageBox(QString text, QString title, QString buttons,
                                                      QVariantMap propertiesUpgrade)
{
    return DoMessageBox(text, title, buttons, QStringLiteral("Warning"), propertiesUpgrade);
}

DialogResult::Type BaseViewModel::DoWarningMessageBox(QString text, QString title, QString buttons)
{
    return DoWarningMessageBox(text, title, buttons, QVariantMap());
}

// Tries the current path, then the stored folder, then the home directory. An existing current
// path is returned unchanged even when it is a file, so a chooser can start on it.
QString BaseViewModel::GetInitialDirectory(const QString& currentPath,
                                           const QString& storeKey) const
{
    if (!currentPath.isEmpty() && QFileInfo::exists(currentPath))
        return currentPath;
    QString candidate = currentPath;
    if (const auto storage = OpenSaveStorage()) {
        std::u16string stored;
        // A negative result leaves the candidate at the current path. As that does not exist by
        // now, the home directory is the answer.
        if (storage->GetWString(stored, Utf16(storeKey), u"OpenSave") >= 0)
            candidate = framework::utils::Utf16ToQString(stored);
    }
    const QFileInfo info(candidate);
    // A stored value that names a file is reduced to its folder.
    if (!candidate.isEmpty() && info.isFile())
        candidate = info.absolutePath();
    if (!candidate.isEmpty() && QFileInfo::exists(candidate))
        return candidate;
    return QDir::homePath();
}

void BaseViewModel::StoreLastDirectory(const QString& path, const QString& storeKey) const
{
    // An empty path means nothing was chosen; returning keeps the folder remembered earlier.
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // A name chosen for saving may not exist yet, so isFile is false and path() cuts off the last
    // part: "C:/data/new.key" gives "C:/data".
    const QString folder = info.isFile() ? info.absolutePath() : info.path();
    if (const auto storage = OpenSaveStorage())
        storage->SetWString(folder.toStdU16String(), Utf16(storeKey), u"OpenSave");
}

// Shared by opening and saving, which differ in the desktop call alone. An empty result stands for
// no choice or no desktop services, and neither changes the remembered folder.
QString BaseViewModel::ChooseFile(bool forSaving, const QString& selectionText,
                                  const QString& keyFilter, const QString& currentPath,
                                  const QString& storeKey)
{
    const QString start = GetInitialDirectory(currentPath, storeKey);
    const auto desktop = GetDesktopServices();
    if (!desktop) {
        TraceUi(300, "ViewModel: no desktop services to choose a file");
        return QString();
    }
    const boost::shared_ptr<IView> parent = GetDialog();
    const QString chosen = forSaving
                               ? desktop->GetSaveFileName(parent, selectionText, start, keyFilter)
                               : desktop->GetOpenFileName(parent, selectionText, start, keyFilter);
    StoreLastDirectory(chosen, storeKey);
    return chosen;
}

QString BaseViewModel::SelectFile(QString selectionText, QString keyFilter, QString currentPath,
                                  QString storeKey)
{
    return ChooseFile(false, selectionText, keyFilter, currentPath, storeKey);
}

QString BaseViewModel::SelectFileNew(QString selectionText, QString keyFilter, QString currentPath,
                                     QString storeKey)
{
    return ChooseFile(true, selectionText, keyFilter, currentPath, storeKey);
}

// The test is on the ending "html" in any case: "report.HTML" passes, "report.htm" does not.
// Failures are thrown to reach the handler below, so the caller gets no sign of them.
void BaseViewModel::OpenHtmlFile(QString localPath)
{
    try {
        if (!localPath.endsWith(QLatin1String("html"), Qt::CaseInsensitive))
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "File is not an html file: " << Utf16(localPath);
        if (!QFile::exists(localPath))
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "File doesn't exists: " << Utf16(localPath);
        const QUrl url = QUrl::fromLocalFile(localPath);
        const auto desktop = GetDesktopServices();
        if (!desktop || !desktop->OpenUrl(url))
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "Can't open: " << Utf16(url.toString());
    } catch (const std::exception&) {
        TraceCaught(Untagged("ViewModel: OpenLocalFileInBrowser failed: "));
    }
}

// May run more than once for a model, from InitData and again from OnInitData, so an override must
// cope with being repeated.
void BaseViewModel::OnInitDataImpl() {}
void BaseViewModel::OnInitConnectionsImpl() {}
// An override reports failure by throwing a standard exception; a normal return, as from this
// empty default, marks the data synchronised.
void BaseViewModel::OnSyncDataImpl() {}
void BaseViewModel::OnUpdateDataImpl() {}
void BaseViewModel::OnFinishActivityImpl() {}

} // namespace ui
} // namespace framework
