// Creating a page of 200 widgets against loading the same form alone, in the
// same run:
//   ratio_b1       the page (its form loaded through the form host with the
//                  resource provider serving it, then processed: texts, tool
//                  tips, 100 two-way bindings, 20 filled combo boxes, one
//                  tree view set up, three script files evaluated) over the
//                  same ".ui" bytes loaded by a reused bare QUiLoader;
//   load_ms        the form load of one page;
//   processing_ms  the processing of one page;
//   page_ms        the two together;
//   anchor_ms      the bare load.
// Targets (Release, offscreen): bench/targets.txt.
#include "framework/localizer/localizer.h"
#include "framework/localizer/qt_localizer.h"
#include "framework/ui/qt_ui_loader.h"
#include "framework/ui/treemodel/icolumn_info.h"
#include "framework/ui/treemodel/tree_model_base.h"
#include "scriptengineservice/script_engine_service.h"
#include "scriptfunctions/tree_view_setup.h"
#include "treemodel/accessors/accessors.h"

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QUiLoader>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEach = 50;   // labels, line edits, check boxes
constexpr int kCombos = 49; // and one tree view: 200 widgets
constexpr int kFilled = 20;

// The view: its texts, and the localizer the script functions find.
class Page : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QObject* Localizer READ GetLocalizer)
public:
    // The name "b1" matches the lexicon file b1.json and the "b1." prefix of the form's keys. As a
    // child of the page, the localizer is deleted with it.
    Page() : m_localizer(new framework::QtLocalizer(QStringLiteral("b1")))
    {
        m_localizer->setParent(this);
    }
    QObject* GetLocalizer() const { return m_localizer; }

public slots:
    // A slot, so that it can be called by name through the meta-object.
    QString Localize(const QString& key) { return m_localizer->Localize(key); }

private:
    framework::QtLocalizer* m_localizer;
};

// The one column of the list, as the views' column description serves it.
class Column : public framework::ui::IColumnInfo
{
public:
    QMap<int, QSharedPointer<framework::ui::IReadAccessor>> data;
    bool GetHeaderData(int, Qt::Orientation, int, QVariant&) override { return false; }
    bool GetData(const QModelIndex& index, int role, QVariant& value) override
    {
        // A role with no accessor is reported as not handled, and value stays as it was.
        if (!data.contains(role))
            return false;
        // The accessor reads from the row's object, which the index has to deliver under role 33;
        // if that role holds no QObject pointer, the accessor receives null.
        value = data[role]->GetValue(index.data(33).value<QObject*>());
        return true;
    }
    bool SetData(const QModelIndex&, const QVariant&, int) override { return false; }
    QAbstractItemDelegate* GetItemDelegate() override { return nullptr; }
};

// Keeps only the data accessors a script's column description produces and ignores headers,
// writing and delegates, so the resulting column is read-only.
class Builder : public framework::scriptengine::treemodel::IColumnBuilder
{
public:
    void SetHeaderAccessor(int, const QSharedPointer<framework::ui::IReadAccessor>&) override {}
    void SetDataAccessor(int role,
                         const QSharedPointer<framework::ui::IReadAccessor>& accessor) override
    {
        // A second accessor for the same role replaces the first.
        column->data[role] = accessor;
    }
    void SetWriteAccessor(int, const QSharedPointer<framework::ui::IWriteAccessor>&) override {}
    void SetItemDelegate(QAbstractItemDelegate*) override {}
    QSharedPointer<framework::ui::IColumnInfo> GetColumnInfo() override { return column; }
    // Created with the builder, so two builders never share a column, while repeated GetColumnInfo
    // calls on one builder return the same one.
    QSharedPointer<Column> column = QSharedPointer<Column>::create();
};

// The ampersand must be escaped first. Done last, it would also hit the entities just written,
// turning "&lt;" into "&amp;lt;". Quotes may stay as they are because the value is element text
// and not an attribute.
QByteArray Property(const char* name, const QString& value)
{
    QByteArray escaped = value.toUtf8();
    escaped.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
    return QByteArray("<property name=\"") + name + "\" stdset=\"0\"><string>" + escaped +
           "</string></property>";
}

// Assembles the form's XML in memory. Widgets are named by a running number: w0 to w49 are labels,
// w50 to w99 line edits, w100 to w149 check boxes, w150 to w198 combo boxes and w199 the tree
// view.
QByteArray Form()
{
    QByteArray ui =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ui version=\"4.0\"><class>B1</class>"
        "<widget class=\"QWidget\" name=\"B1\"><layout class=\"QVBoxLayout\" name=\"l\">";
    int serial = 0;
    int tips = 0;
    auto widget = [&](const char* cls, const QString& script) {
        const int n = serial++;
        ui += "<item><widget class=\"" + QByteArray(cls) + "\" name=\"w" + QByteArray::number(n) +
              "\">";
        ui += Property("loc", QStringLiteral("b1.text.%1").arg(n));
        // Even numbers get a tool tip: 0, 2 and so on to 198 makes exactly 100 of them.
        if (tips < 100 && n % 2 == 0) {
            ui += Property("tt", QStringLiteral("b1.tip.%1").arg(n));
            ++tips;
        }
        if (!script.isEmpty())
            ui += Property("initscript", script);
        ui += "</widget></item>";
    };
    for (int i = 0; i < kEach; ++i)
        widget("QLabel", QString());
    // The t0 to t49 in these scripts, like the f0 to f49 of the check boxes, must match the object
    // names given to the view model's children in the benchmark.
    for (int i = 0; i < kEach; ++i)
        widget("QLineEdit", QStringLiteral("bind2(\"context.t%1.text\", \"text\")").arg(i));
    for (int i = 0; i < kEach; ++i)
        widget("QCheckBox", QStringLiteral("bind2(\"context.f%1.checked\", \"checked\")").arg(i));
    // The first kFilled combo boxes call choices(), which page script 1 defines; the other 29 stay
    // without a script.
    for (int i = 0; i < kCombos; ++i)
        widget("QComboBox",
               i < kFilled ? QStringLiteral("fill_combo(This, choices(%1))").arg(i) : QString());
    // Here rows is the context object the benchmark adds to the engine, and name is the property
    // set on each of its row objects.
    widget("QTreeView", QStringLiteral("setmodel(rows, {columns: {name: {text: '$(name)'}}})"));
    ui += "</layout></widget></ui>";
    return ui;
}

// A page script of about 200 lines.
QByteArray PageScript(int page)
{
    QByteArray script;
    // The page number is part of each function name, so p1_0 and p2_0 can live side by side in one
    // engine.
    for (int i = 0; i < 66; ++i)
        script += "function p" + QByteArray::number(page) + "_" + QByteArray::number(i) +
                  "(x) {\n    var y = x + " + QByteArray::number(i) + ";\n    return y * 2;\n}\n";
    // Defined by one script only, so loading the second cannot replace it.
    if (page == 1)
        script += "function choices(n) { return ['a' + n, 'b' + n, 'c' + n]; }\n";
    return script;
}

// Creates the missing folders first, since opening a file for writing does not. A short write
// counts as failure, just as a failed open does.
bool Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives every number both a text and a tip, so a key from the form finds its entry whichever
// widgets carry tips: number 50 has "Text 50" and "Tip 50".
QByteArray Texts()
{
    QByteArray json = "{";
    for (int n = 0; n < 200; ++n)
        json += (n ? ", " : "") + QByteArray("\"b1.text.") + QByteArray::number(n) + "\": \"Text " +
                QByteArray::number(n) + "\", \"b1.tip." + QByteArray::number(n) + "\": \"Tip " +
                QByteArray::number(n) + "\"";
    return json + "}";
}

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void BM_B1_PageCreation(benchmark::State& state)
{
    // Applies only when the caller has chosen no platform, and must come before QApplication is
    // constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps referring to argc and argv for as long as it lives, and it outlives this
    // function, so they cannot be plain locals.
    static int argc = 1;
    static char name[] = "page_creation_bench";
    static char* argv[] = {name, nullptr};
    // Made once and kept until the process ends; a repeated run of the benchmark finds it and goes
    // on with it.
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg) // the processing writes each script at debug level
            fprintf(stderr, "%s\n", qPrintable(text));
    });

    // Deletes the folder when it goes out of scope, so it has to outlive the loader, the engine
    // and the localization, which are given paths inside it or read through them.
    QTemporaryDir plugin;
    const QString skin = plugin.path() + "/skin";
    const QString resources = skin + "/resources/";
    // The same bytes go into b1.ui and into the bare loader's buffer, so both sides load an
    // identical form.
    const QByteArray form = Form();
    QFile common(QStringLiteral(VZM_PLUGIN_DIR
                                "/skin/resources/neutral/decl/common/scripts/common_script.js"));
    // The chain stops at the first step that fails. Returning is fine at this point because none
    // of the services below has been started.
    if (!common.open(QIODevice::ReadOnly) ||
        !Write(resources + "neutral/decl/common/scripts/common_script.js", common.readAll()) ||
        !Write(resources + "neutral/decl/forms/b1.ui", form) ||
        !Write(resources + "neutral/decl/scripts/page1.js", PageScript(1)) ||
        !Write(resources + "neutral/decl/scripts/page2.js", PageScript(2)) ||
        !Write(resources + "en/lexicon/b1.json", Texts())) {
        state.SkipWithError("cannot lay out the skin");
        return;
    }

    // Declared before the locator that is given their addresses, so they are destroyed after it.
    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);
    locator.Serve(pyx::ITracer::IID, &tracer);
    namespace services = framework::services;
    // The language "en" selects the en/lexicon folder written above. The Qt wrapper comes second
    // because it is built on the factory this call sets up.
    services::InitLocalization(&locator, QStringLiteral(VZM_PLUGIN_DIR).toStdU16String(),
                               skin.toStdU16String(), "en");
    services::InitQtLocaliserWrapper(services::GetLocalizerFactory(), skin.toStdU16String());
    framework::scriptengine::treemodel::SetTreeViewParts(
        {[]() { return QSharedPointer<Builder>::create(); },
         [](const QSharedPointer<framework::QtLocalizer>&, QObject* parent) {
             return new QSortFilterProxyModel(parent);
         }});
    double load = 0;
    double processing = 0;
    double anchor = 0;
    {
        // The inner block makes the loader, the engine and all widgets end before the localization
        // and the locator's services are withdrawn below.
        auto loader = framework::InitQtUiLoader(QStringLiteral(VZM_PLUGIN_DIR).toStdU16String());
        auto engine = services::InitScriptEngineService();
        engine->AddScript("/decl/common/scripts/common_script.js");
        engine->AddScript("/decl/scripts/page1.js");
        engine->AddScript("/decl/scripts/page2.js");
        // Stands in for the page's view model: plain widgets whose text and checked properties the
        // form's bindings attach to. One instance serves all iterations.
        QWidget viewModel;
        for (int i = 0; i < kEach; ++i) {
            (new QLineEdit(&viewModel))->setObjectName(QStringLiteral("t%1").arg(i));
            (new QCheckBox(&viewModel))->setObjectName(QStringLiteral("f%1").arg(i));
        }
        QObject* root = new QObject;
        QVariantList children;
        for (int i = 0; i < 20; ++i) {
            auto* row = new QObject;
            row->setProperty("name", QStringLiteral("row %1").arg(i));
            children << QVariant::fromValue(row);
        }
        // setProperty stores a copy of the list, so the rows must all be in it by now; later
        // additions to children would not reach the root.
        root->setProperty("children", children);
        framework::ui::TreeModelBase rows(root);
        // The engine is given a plain pointer to a local. That holds because the engine is reset
        // further down, before rows goes out of scope.
        engine->AddContextObject("rows", &rows);
        // Constructed once outside the loop, so its set-up cost is not part of the anchor.
        QUiLoader bare;

        for (auto _ : state) {
            {
                // Building the buffer and deleting the loaded widgets stay outside the clock
                // readings, so the anchor is the load call alone. The block also removes this form
                // before the page is made.
                QWidget parent;
                QBuffer buffer;
                buffer.setData(form);
                buffer.open(QIODevice::ReadOnly);
                const auto start = Clock::now();
                QWidget* built = bare.load(&buffer, &parent);
                anchor += Ms(start, Clock::now());
                if (!built) {
                    state.SkipWithError("bare load failed");
                    break;
                }
            }
            Page page;
            const auto start = Clock::now();
            QWidget* built = loader->LoadUIForm(QStringLiteral("/decl/forms/b1.ui"), &page);
            // One reading both ends the load and starts the processing, so the two parts add up to
            // the page time with no gap.
            const auto loaded = Clock::now();
            if (!built) {
                // Leaves the loop but not the function, because the teardown below still has to
                // run.
                state.SkipWithError("page load failed");
                break;
            }
            engine->ScriptWidgetRecursive(&page, &viewModel, built);
            const auto processed = Clock::now();
            load += Ms(start, loaded);
            processing += Ms(loaded, processed);
            // Number 50 is even, so it carries a tip, and it is the first line edit. Finding "Tip
            // 50" on it shows that the form, the lexicon and the processing worked together.
            if (built->findChild<QLineEdit*>("w50")->toolTip() != "Tip 50") {
                state.SkipWithError("page not processed");
                break;
            }
        }
        // The engine is given up before its service is freed, and the loader likewise before its
        // own.
        engine.reset();
        services::FreeScriptEngineService();
        loader.reset();
        framework::FreeQtUiLoader();
    }
    // Takes down in reverse what was set up before the block: tree view parts, Qt wrapper,
    // localization, and last the allocator and tracer.
    framework::scriptengine::treemodel::SetTreeViewParts({});
    services::FreeQtLocaliserWrapper();
    services::FreeLocalization();
    locator.Withdraw(pyx::IAllocator::IID);
    locator.Withdraw(pyx::ITracer::IID);
    const double pages = double(state.iterations());
    state.counters["load_ms"] = load / pages;
    state.counters["processing_ms"] = processing / pages;
    state.counters["page_ms"] = (load + processing) / pages;
    state.counters["anchor_ms"] = anchor / pages;
    // Load and processing together over the bare load. For example, 12 ms and 18 ms against 10 ms
    // give 3.
    state.counters["ratio_b1"] = (load + processing) / anchor;
}
// The count is fixed, so the library does not choose one itself and each run builds 20 pages.
BENCHMARK(BM_B1_PageCreation)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

// The main this provides creates no QApplication, which is why the benchmark makes its own.
BENCHMARK_MAIN();

#include "page_creation_bench.moc"
