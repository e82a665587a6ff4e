// The VM-list export of 50,000 rows, against hand-written writers of the
// same files in the same run: the CSV export against a QTextStream writing
// the already formatted lines with the same durability (a synced file
// renamed over the old one; "csv_sync_ms" is what that costs the baseline),
// the XML export against a
// QXmlStreamWriter writing the same document from the already formatted
// texts. Counters "ratio_csv" and "ratio_xml" are the export's times over
// the baseline's.
#include <services/exportimport/vm_list_export.h>

#include <framework/ui/base/to_qdatetime.h>
#include <testsupport/temp_env.h>

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QTextStream>
#include <QXmlStreamWriter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace ei = services::export_import;

pyx::string16_t U16(const std::string& text)
{
    return pyx::string16_t(std::u16string(text.begin(), text.end()).c_str());
}

std::vector<ei::VmListExportItem> MakeRows(int count)
{
    std::vector<ei::VmListExportItem> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ei::VmListExportItem item;
        item.vmId = U16("vm-" + std::to_string(10000 + i));
        item.vmPath = U16("dc-1/cluster-" + std::to_string(i % 20) + "/web " + std::to_string(i));
        item.protectionState = services::ProtectionState::Protected;
        item.powerState = services::PowerState::PowerOn;
        item.protectionProfileType = services::ProtectionProfileType::Root;
        if (i % 3)
            item.protectionProfileName = U16("Profile " + std::to_string(i % 7));
        item.platformType = services::PlatformType::Server;
        item.lastUpdateTime = 1700000000 + i;
        item.basesDate = i % 5 ? 1699000000 + i : 0;
        item.lastScanTime = i % 4 ? 1700100000 + i : 0;
        item.nsxProtectableStatus = services::NsxProtectableStatus::Applied;
        item.networkProtectionStatus = services::NetworkProtectionStatus::Protected;
        item.networkProtectionMode = services::NetworkProtectionMode::Normal;
        item.availabilityStatus = services::AvailabilityStatus::Available;
        item.networkAvailabilityStatus = services::NetworkAvailabilityStatus::Online;
        item.tenantId = U16("tenant-" + std::to_string(i % 50));
        item.tenantName = U16("Tenant " + std::to_string(i % 50) + " Ltd");
        rows.push_back(item);
    }
    return rows;
}

void WriteLines(QIODevice& file, const QStringList& lines)
{
    QTextStream out(&file);
    out.setCodec("UTF-8");
    for (const QString& line : lines)
        out << line << "\r\n";
    out.flush();
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ExportVmList(benchmark::State& state)
{
    testsupport::TempFolder folder;
    const std::string csvPath = folder.Path() + "/list.csv";
    const std::string xmlPath = folder.Path() + "/list.xml";
    const std::vector<ei::VmListExportItem> rows = MakeRows(static_cast<int>(state.range(0)));

    // The baselines' input: the texts the export writes, formatted beforehand.
    if (ei::ExportVmListToCsv(nullptr, U16(csvPath), rows) != 0)
        std::abort();
    QFile csvFile(QString::fromStdString(csvPath));
    if (!csvFile.open(QIODevice::ReadOnly))
        std::abort();
    const QStringList csvLines = QString::fromUtf8(csvFile.readAll()).split(QStringLiteral("\r\n"));
    csvFile.close();
    std::vector<std::vector<QString>> cells;
    for (int i = 1; i < csvLines.size(); ++i)
        if (!csvLines[i].isEmpty()) {
            std::vector<QString> line;
            for (const QString& cell : csvLines[i].split(u','))
                line.push_back(cell);
            cells.push_back(line);
        }

    double csv = 0, csvBaseline = 0, csvUnsynced = 0, xml = 0, xmlBaseline = 0;
    for (auto _ : state) {
        // A sync waits for whatever else is dirty on the file system (on
        // ext4 with ordered data, the unsynced files written before too):
        // each timed write starts with nothing pending, so that neither side
        // pays for the other's files.
        sync();
        auto start = std::chrono::steady_clock::now();
        if (ei::ExportVmListToCsv(nullptr, U16(csvPath), rows) != 0)
            std::abort();
        csv += Seconds(start);

        // The baseline gets the export's durability: a file beside the old
        // one, synced and renamed over it. The same lines without it show
        // what the sync and the rename cost apart.
        sync();
        start = std::chrono::steady_clock::now();
        {
            QSaveFile file(QString::fromStdString(csvPath + ".plain"));
            if (!file.open(QIODevice::WriteOnly))
                std::abort();
            WriteLines(file, csvLines);
            if (!file.commit())
                std::abort();
        }
        csvBaseline += Seconds(start);

        sync();
        start = std::chrono::steady_clock::now();
        {
            QFile file(QString::fromStdString(csvPath + ".unsynced"));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                std::abort();
            WriteLines(file, csvLines);
        }
        csvUnsynced += Seconds(start);

        sync();
        start = std::chrono::steady_clock::now();
        if (ei::ExportVmListToXml(nullptr, U16(xmlPath), rows) != 0)
            std::abort();
        xml += Seconds(start);

        sync();
        start = std::chrono::steady_clock::now();
        {
            QFile file(QString::fromStdString(xmlPath + ".plain"));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                std::abort();
            QXmlStreamWriter out(&file);
            out.setAutoFormatting(true);
            out.setAutoFormattingIndent(4);
            out.writeStartDocument();
            out.writeDTD(QStringLiteral("<!DOCTYPE VirtualMachines>"));
            out.writeStartElement(QStringLiteral("VirtualMachines"));
            for (const std::vector<QString>& line : cells) {
                out.writeStartElement(QStringLiteral("VirtualMachine"));
                for (size_t i = 0; i < line.size() && i < 17; ++i)
                    if (i != 4) // FullPath is the content
                        out.writeAttribute(QString::fromLatin1(ei::detail::kCsvColumnNames[i]),
                                           line[i]);
                out.writeCharacters(line[4]);
                out.writeEndElement();
            }
            out.writeEndDocument();
        }
        xmlBaseline += Seconds(start);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["csv_ms"] = csv / n * 1e3;
    state.counters["csv_plain_ms"] = csvBaseline / n * 1e3;
    state.counters["csv_sync_ms"] = (csvBaseline - csvUnsynced) / n * 1e3;
    state.counters["xml_ms"] = xml / n * 1e3;
    state.counters["xml_plain_ms"] = xmlBaseline / n * 1e3;
    state.counters["ratio_csv"] = csv / csvBaseline;
    state.counters["ratio_xml"] = xml / xmlBaseline;
}
BENCHMARK(BM_ExportVmList)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
