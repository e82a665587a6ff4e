/*
 * Turns window descriptions from an ini file into open views. Loading parses each section's
 * parameter text into a map and registers it under the section name; creating a window looks that
 * map up, settles the localization scope, builds and initializes the view model, then makes the
 * view, links the two and sets the view up. Open views are tracked through weak references, so the
 * list never keeps a window alive. Failures inside creation are thrown, and the public entry turns
 * them into a trace and an empty pointer.
 */
#include "framework/ui/view_manager.h"

#include "framework/ui/base/base_view_model.h"
#include "framework/ui/base/creation_parameters.h"
#include "framework/ui/base/iview.h"
#include "framework/ui/base/iview_model_registry.h"
#include "framework/ui/base/qt_trace.h"
#include "framework/ui/view_creation.h"

#include <utils/simple_ini_parser.h>

#include <qt/common/text/utf16_text.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/textconv.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <typeinfo>

namespace framework {
namespace ui {

namespace {

// White space of the C locale.
bool IsSpace(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r';
}

// ASCII letters and digits only, so any other character ends a name: "view-id(x)" yields the name
// "view", and the pair then fails because '-' stands where '(' is expected.
bool IsNameCharacter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

int SkipSpace(const QString& text, int at)
{
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    return at;
}

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Moves `at` past leading space and the name; an empty result means that no name starts there.
QString ReadParameterName(const QString& text, int& at)
{
    at = SkipSpace(text, at);
    const int first = at;
    while (at < text.size() && IsNameCharacter(text[at]))
        ++at;
    return text.mid(first, at - first);
}

// Returns the text between '(' and its matching ')', keeping nested pairs. In "a(b(c)d)" with `at`
// 1, depth runs 1, 2, 1, 0, the result is "b(c)d" and `at` becomes 8. On a missing '(' or an
// unclosed one the result is empty and `at` stays where it was, so the caller can trace the unread
// part.
QString ReadParenthesizedValue(const QString& text, int& at)
{
    const int open = SkipSpace(text, at);
    if (open >= text.size() || text[open] != QLatin1Char('(')) {
        TraceUi(500, "Error parsing string: ", Quoted(text.mid(at)),
                ", wrong part: ", Quoted(text.mid(open)));
        return QString();
    }
    int depth = 0;
    for (int i = open; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('('))
            ++depth;
        else if (text[i] == QLatin1Char(')') && --depth == 0) {
            at = i + 1;
            return text.mid(open + 1, i - open - 1);
        }
    }
    return QString();
}

// The view's Qt side; null for a view that is no QObject.
QObject* ViewObject(const boost::shared_ptr<IView>& view)
{
    // A cross cast from the interface to the QObject base; an empty pointer also gives null, so
    // callers need one check only.
    return dynamic_cast<QObject*>(view.get());
}

[[noreturn]] void ThrowFailed(const char* file, int line, const std::string& text)
{
    throw pyx::CheckFailedException(file, line) << text.c_str();
}

} // namespace

// Reads pairs such as "t(qtdialog) scope(common)" into {t: qtdialog, scope: common}. A repeated
// name keeps its last value. Parsing stops at the first bad pair, and the pairs read before it are
// still returned.
QVariantMap ParseWindowParams(const QString& text)
{
    QVariantMap parameters;
    if (text.isEmpty())
        return parameters;
    int at = 0;
    for (;;) {
        const QString name = ReadParameterName(text, at);
        const QString value = ReadParenthesizedValue(text, at);
        // An empty value such as "scope()" counts as a parse error too, so a parameter without a
        // value has to be left out of the text.
        if (name.isEmpty() || value.isEmpty()) {
            TraceUi(500, "Failed to parse string: ", Quoted(text),
                    ", wrong part: ", Quoted(text.mid(at)));
            return parameters;
        }
        parameters.insert(name, value);
        // Trailing space is skipped before the end test; otherwise the loop would look for another
        // pair in it and trace an error.
        at = SkipSpace(text, at);
        if (at >= text.size())
            return parameters;
    }
}

ViewManager::ViewManager(
    const boost::shared_ptr<IViewModelRegistry>& viewModelRegistry,
    const boost::shared_ptr<localization::ILocalizerFactory>& localizationFactory)
    : m_viewModelRegistry(CONTRACT_REQUIRE_NOT_NULL(viewModelRegistry)),
      m_localizerFactory(CONTRACT_REQUIRE_NOT_NULL(localizationFactory))
{
}

void ViewManager::AddWindow(const std::string& windowId, const QVariantMap& parameters)
{
    // An id that is already registered keeps its first parameters, because emplace does not
    // overwrite.
    m_windows.emplace(windowId, parameters);
}

boost::shared_ptr<IView>
ViewManager::Create(const std::string& windowId,
                    const boost::shared_ptr<CreationParameters>& parameters,
                    const boost::shared_ptr<IView>& parentView)
{
    // Views that have gone leave expired entries behind, which are dropped only here and in
    // RemoveWindow.
    RemoveClosedWindows();
    try {
        return CreateView(windowId, parameters, parentView);
    } catch (...) {
        // No exception of CreateView reaches the caller, who must test the result for empty.
        TraceCaught(Untagged("ViewManager: Failed to create window: " + windowId + ": "));
        return {};
    }
}

boost::shared_ptr<IView>
ViewManager::Create(const std::string& windowId,
                    const boost::shared_ptr<CreationParameters>& parameters)
{
    return Create(windowId, parameters, {});
}

boost::shared_ptr<IView>
ViewManager::CreateView(const std::string& windowId,
                        const boost::shared_ptr<CreationParameters>& parameters,
                        const boost::shared_ptr<IView>& parentView)
{
    const auto description = m_windows.find(windowId);
    if (description == m_windows.end())
        ThrowFailed(__FILE__, __LINE__, "Window '" + windowId + "' not registered");
    const QVariantMap& windowParameters = description->second;
    if (windowParameters.value(QStringLiteral("t")).toString() != QLatin1String("qtdialog"))
        ThrowFailed(__FILE__, __LINE__, "Failed to create view for: windowId = '" + windowId + "'");

    const std::string viewModelId =
        windowParameters.value(QStringLiteral("viewmodelid")).toString().toStdString();
    QString scope = windowParameters.value(QStringLiteral("scope")).toString();
    // The window's own scope wins, then the parent's "global.scope", then "common". Without a
    // parent that is a QObject the scope stays empty and is passed on like that.
    if (scope.isEmpty()) {
        if (const QObject* parent = ViewObject(parentView)) {
            scope = parent->property("global.scope").toString();
            if (!scope.isEmpty()) {
                TraceUi(700, "Extractiong scope from parent for creating window. ",
                        "viewmodelid=", viewModelId, ", parentView=", parent->objectName(),
                        ", parentScope=", scope);
            } else {
                scope = QStringLiteral("common");
                TraceUi(500, "No scope for creating window. Will use default. ",
                        "viewmodelid=", viewModelId, ", parentView=", parent->objectName());
            }
        }
    }
    TraceUi(700, "Creating window: ", "viewmodelid=", viewModelId, ", scope=", scope);

    // The local copy keeps the creation object alive through all the calls below, even if another
    // one is installed meanwhile.
    const boost::shared_ptr<IViewCreation> creation = GetViewCreation();
    if (!creation)
        ThrowFailed(__FILE__, __LINE__,
                    "No view creation installed for: windowId = '" + windowId + "'");
    const QSharedPointer<QtLocalizer> localizer = creation->CreateLocalizer(scope);

    boost::shared_ptr<QObject> viewModel;
    if (viewModelId.empty())
        viewModel = boost::make_shared<BaseViewModel>(parameters);
    else
        viewModel = m_viewModelRegistry->CreateViewModel(viewModelId, parameters);
    // The cast gives null both for an empty result of the registry and for an object that is no
    // BaseViewModel, so one check covers both.
    auto* baseViewModel = qobject_cast<BaseViewModel*>(viewModel.get());
    if (baseViewModel == nullptr)
        ThrowFailed(__FILE__, __LINE__,
                    "Failed to create viedmodel for: viewmodelid = '" + viewModelId + "'");
    // The view model is initialized before the form view is made over it.
    baseViewModel->Initialize();

    const boost::shared_ptr<IView> view =
        creation->CreateFormDialog(viewModel, localizer, windowParameters, parentView);
    if (!view)
        ThrowFailed(__FILE__, __LINE__,
                    "Failed to get window from model for: viewmodelid = '" + viewModelId + "'");
    if (QObject* object = ViewObject(view)) {
        object->setObjectName(QString::fromStdString(windowId));
        // Storing the scope on the view lets windows opened with it as parent inherit the scope.
        // It is set before SetUpView, so it is already there while the form is set up.
        object->setProperty("global.scope", scope);
    }
    baseViewModel->SetDialog(view);
    // The entry is added before the set-up, which can throw. In that case it expires once the last
    // owner releases the view, and a later clean-up removes it.
    m_openWindows.emplace_back(windowId, view);
    creation->SetUpView(*view);
    return view;
}

void ViewManager::RemoveWindow(const boost::shared_ptr<IView>& view)
{
    // Expired entries go first because their lock() is empty and would compare equal to an empty
    // `view`; after this an empty argument matches nothing.
    RemoveClosedWindows();
    const auto found = std::find_if(m_openWindows.begin(), m_openWindows.end(),
                                    [&](const auto& entry) { return entry.second.lock() == view; });
    if (found != m_openWindows.end())
        m_openWindows.erase(found);
}

void ViewManager::RemoveClosedWindows()
{
    m_openWindows.erase(std::remove_if(m_openWindows.begin(), m_openWindows.end(),
                                       [](const auto& entry) { return entry.second.expired(); }),
                        m_openWindows.end());
}

} // namespace ui

namespace services {

namespace {

// Window ids are UTF-8; text that has no UTF-8 form is refused.
std::string ToWindowId(const std::u16string& name)
{
    std::string id;
    // A negative result means the conversion failed. The exception is not caught during loading,
    // so it ends the load, and windows added before it stay registered.
    if (pyx::text::Utf16ToMb(name.data(), name.data() + name.size(), id, 0) < 0)
        throw std::bad_cast();
    return id;
}

} // namespace

void LoadWindowDescriptions(const std::u16string& path)
{
    // Without an installed manager nothing is loaded and the file is not parsed.
    const boost::shared_ptr<ui::IViewManager> manager = GetViewManager();
    if (!manager)
        return;
    const auto parser = utils::CreateSimpleIniParser(path);
    for (const std::u16string& name : parser->GetSectionNames()) {
        const std::string windowId = ToWindowId(name);
        const auto section = parser->GetSection(name);
        for (const std::u16string& key : section.GetKeyNames()) {
            const QString value = framework::utils::Utf16ToQString(section.GetValue(key));
            // Only the "@" entry of a section describes a window; a section without one registers
            // nothing.
            if (key != u"@")
                continue;
            ui::TraceUi(800, "Add window: ", windowId, ", with params: ", value);
            manager->AddWindow(windowId, ui::ParseWindowParams(value));
        }
    }
}

// The view creation must be installed before this call: without it the factory stays empty, and
// the ViewManager constructor requires one that is not null.
void InitViewManager(const boost::shared_ptr<ui::IViewModelRegistry>& registry,
                     const std::u16string& path)
{
    const boost::shared_ptr<ui::IViewCreation> creation = ui::GetViewCreation();
    boost::shared_ptr<localization::ILocalizerFactory> factory;
    if (creation)
        factory = creation->GetLocalizerFactory();
    // The manager is installed before the descriptions are loaded, because LoadWindowDescriptions
    // fetches it through GetViewManager.
    SetViewManager(boost::make_shared<ui::ViewManager>(registry, factory));
    LoadWindowDescriptions(path);
}

} // namespace services
} // namespace framework
