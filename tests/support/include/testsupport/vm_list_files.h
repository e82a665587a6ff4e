// The VM list's export files read back by parsers of the tests' own: a CSV
// file (RFC 4180 quoting, CR LF line ends, a header line of column names)
// and an XML file ("VirtualMachines" with one "VirtualMachine" per machine,
// its values as attributes and its path as content, read with pugixml).
// Each gives one map per machine, column name -> value, in file order;
// failures are reported to gtest.
#pragma once

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

using ExportedRow = std::map<std::string, std::string>;

// The fields of one CSV line without its line end.
inline std::vector<std::string> CsvFields(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else if (c == '"')
                quoted = false;
            else
                fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Quoted fields of the export never hold a line end, so lines are split at
// every CR LF.
inline std::vector<ExportedRow> ReadCsvRows(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << path;
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find("\r\n", start);
        EXPECT_NE(std::string::npos, end) << "every line ends with CR LF";
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    std::vector<ExportedRow> rows;
    if (lines.empty())
        return rows;
    const std::vector<std::string> header = CsvFields(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = CsvFields(lines[i]);
        EXPECT_EQ(header.size(), fields.size()) << "line " << i;
        ExportedRow row;
        for (size_t f = 0; f < header.size() && f < fields.size(); ++f)
            row[header[f]] = fields[f];
        rows.push_back(std::move(row));
    }
    return rows;
}

// The element's content is its "FullPath".
inline std::vector<ExportedRow> ReadXmlRows(const std::string& path)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(path.c_str());
    EXPECT_TRUE(parsed) << path << ": " << parsed.description();
    std::vector<ExportedRow> rows;
    for (const pugi::xml_node machine : document.child("VirtualMachines").children()) {
        EXPECT_STREQ("VirtualMachine", machine.name());
        ExportedRow row;
        for (const pugi::xml_attribute attribute : machine.attributes())
            row[attribute.name()] = attribute.value();
        row["FullPath"] = machine.text().get();
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace testsupport
