// The resource provider between Qt's file classes and a localizer of the
// test's own, over names placed in a temporary plug-in folder.
#include "resourceprovider/resource_provider.h"

#include "resourceprovider/tests/pieces_stream.h"

#include <pyx/memio.h>
#include <pyx/object.h>
#include <pyx/results.h>
#include <testsupport/temp_env.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

using framework::localization::ILocalizer;
using framework::localization::IParamResolver;
using framework::localization::ResourceProvider;

// A stream whose every read fails.
class FailingStream final : public pyx::SimpleObjectBase<pyx::NoServiceStrategy, pyx::IIO>
{
public:
    pyx::result_t Read(void*, uint32_t, uint32_t* read) override
    {
        *read = 5;
        return pyx::eMediaError;
    }
    pyx::result_t Write(const void*, uint32_t, uint32_t*) override { return pyx::eNotSupported; }
    pyx::result_t Seek(uint32_t, int64_t, uint64_t*) override { return pyx::sOK; }
    pyx::result_t GetPosition(uint64_t* position) override
    {
        *position = 0;
        return pyx::sOK;
    }
    pyx::result_t GetSize(uint64_t* size) override
    {
        *size = 5;
        return pyx::sOK;
    }
    pyx::result_t SetSize(uint64_t) override { return pyx::eNotSupported; }
    pyx::result_t Flush() override { return pyx::sOK; }
};

// Streams by key, recording the keys asked for.
class FakeLocalizer : public ILocalizer
{
public:
    std::u16string GetString(const std::u16string&, const std::u16string&, IParamResolver&) override
    {
        return {};
    }
    std::u16string GetString(const std::u16string&, IParamResolver&) override { return {}; }
    std::u16string GetString(const std::u16string&, const std::u16string&) override { return {}; }
    std::u16string GetString(const std::u16string&) const override { return {}; }
    std::string ReadStream(const std::u16string&) override { return {}; }
    void GetStream(const std::u16string& key, pyx::objptr_t<pyx::IIO>& stream) override
    {
        asked.push_back(QString::fromStdU16String(key));
        stream.reset();
        if (key == u"decl/failing.js") {
            stream = pyx::objptr_t<pyx::IIO>(new FailingStream());
            return;
        }
        const auto made = makers.find(key);
        if (made != makers.end()) {
            stream = made->second();
            return;
        }
        const auto found = m_bytes.find(key);
        if (found != m_bytes.end())
            pyx::memory_io::CreateMemoryIO(found->second.get(), stream.Ref());
    }
    void SetParamResolver(const boost::shared_ptr<IParamResolver>&) override {}

    void Add(const std::u16string& key, const std::string& bytes)
    {
        m_bytes[key] =
            std::make_unique<pyx::types::string8_t>(bytes.data(), uint32_t(bytes.size()));
    }
    QStringList asked;
    // Streams made afresh for every request of their key.
    std::map<std::u16string, std::function<pyx::objptr_t<pyx::IIO>()>> makers;

private:
    std::map<std::u16string, std::unique_ptr<pyx::types::string8_t>> m_bytes;
};

QByteArray ReadAll(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<not opened>");
    return file.readAll();
}

class ResourceProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_plugin = QString::fromStdString(m_temp / "plugin");
        QDir().mkpath(m_plugin + "/skin/resources/neutral/decl");
        m_localizer = boost::make_shared<FakeLocalizer>();
        m_localizer->Add(u"decl/forms/page.ui", "served form");
        m_localizer->Add(u"decl/images/logo.PNG", "served logo");
        m_localizer->Add(u"decl/images/warn.png", "served warn");
        m_localizer->Add(u"decl/images/a.png", "served a");
        m_localizer->Add(u"decl/common/scripts/common_script.js", "served script");
        m_provider =
            std::make_unique<ResourceProvider>((m_plugin + "/skin").toStdU16String(), m_localizer);
    }
    void TearDown() override
    {
        m_provider.reset();
        m_localizer.reset();
    }

    void Put(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    testsupport::TempFolder m_temp;
    QString m_plugin;
    boost::shared_ptr<FakeLocalizer> m_localizer;
    std::unique_ptr<ResourceProvider> m_provider;
};

TEST_F(ResourceProviderTest, NamesAreServedRedirectedOrLeftAlone)
{
    Put(m_plugin + "/DECL/images/a.png", "plain upper");
    Put(m_plugin + "/decl/images/missing.png", "plain missing");
    Put(m_plugin + "/resources/neutral/decl/styles/main.css", "neutral css");
    Put(m_plugin + "/resources/neutral/decl/help.txt", "help");
    Put(m_plugin + "/a/resources/neutral/decl/b/resources/neutral/decl/c.css", "twice");
    Put(m_plugin + "/skin/resources/neutral/decl/styles/bare.css", "bare css");
    const struct
    {
        QString name;
        QByteArray content;
    } cases[] = {
        {m_plugin + "\\resources\\neutral\\decl\\forms\\page.ui", "served form"},
        {m_plugin + "/decl/images/logo.PNG", "served logo"},
        {":/icons/images/warn.png", "served warn"},
        {"/decl/common/scripts/common_script.js", "served script"},
        {m_plugin + "/DECL/images/a.png", "plain upper"},
        {m_plugin + "/decl/images/missing.png", "plain missing"},
        {m_plugin + "/decl/styles/main.css", "neutral css"},
        {m_plugin + "/resources/neutral/decl/help.txt", "help"},
        {m_plugin + "/a/decl/b/decl/c.css", "twice"},
        {"/decl/styles/bare.css", "bare css"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(ReadAll(row.name), row.content) << row.name.toStdString();
    EXPECT_TRUE(m_localizer->asked.contains("decl/images/logo.PNG"));
}

TEST_F(ResourceProviderTest, NamesOutsideTheSkinAreNeverTaken)
{
    const QString outside = QString::fromStdString(m_temp / "export/decl");
    QDir().mkpath(outside);
    {
        QFile file(outside + "/policy.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("exported");
    }
    EXPECT_EQ(ReadAll(outside + "/policy.json"), "exported");
    EXPECT_FALSE(QFile::exists(m_plugin + "/skin/resources/neutral/decl/policy.json"));
    Put(outside + "/import.xml", "<import/>");
    m_localizer->Add(u"decl/import.xml", "served import");
    EXPECT_EQ(ReadAll(outside + "/import.xml"), "<import/>");
    m_localizer->asked.clear();
    EXPECT_FALSE(QFileInfo(QString::fromStdString(m_temp / "nothing.png")).exists());
    EXPECT_TRUE(m_localizer->asked.isEmpty());
}

TEST_F(ResourceProviderTest, QtResourceNamesWithoutAStreamAreDeclined)
{
    EXPECT_EQ(ReadAll(":/prefix/images/a.png"), "served a");
    EXPECT_FALSE(QFile::exists(":/prefix/images/b.png"));
    EXPECT_TRUE(m_localizer->asked.contains("decl/images/b.png"));
}

TEST_F(ResourceProviderTest, ServedFilesAreReadOnlyRegularFiles)
{
    const QString name = m_plugin + "/skin/resources/neutral/decl/forms/page.ui";
    QFile file(name);
    EXPECT_FALSE(file.open(QIODevice::ReadWrite));
    EXPECT_FALSE(file.open(QIODevice::WriteOnly));
    QFileInfo info(name);
    EXPECT_TRUE(info.exists());
    EXPECT_TRUE(info.isFile());
    EXPECT_TRUE(info.isReadable());
    EXPECT_FALSE(info.isWritable());
    EXPECT_FALSE(info.isDir());
    EXPECT_FALSE(info.isSymLink());
    EXPECT_FALSE(info.isExecutable());
    EXPECT_EQ(info.fileName(), "page.ui");
    EXPECT_EQ(info.suffix(), "ui");
    EXPECT_EQ(info.completeBaseName(), "page");
    EXPECT_EQ(info.path(), m_plugin + "/skin/resources/neutral/decl/forms");
    EXPECT_EQ(info.absolutePath(), m_plugin + "/skin/resources/neutral/decl/forms");
    EXPECT_EQ(info.absoluteFilePath(), name);
    EXPECT_EQ(info.size(), 11);

    // The engine itself, through the provider.
    std::unique_ptr<QAbstractFileEngine> engine(
        m_provider->create(m_plugin + "\\decl\\forms\\page.ui"));
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->fileName(), m_plugin + "\\decl\\forms\\page.ui");
    EXPECT_TRUE(engine->open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_TRUE(engine->open(QIODevice::NotOpen));
    EXPECT_FALSE(engine->open(QIODevice::ReadOnly | QIODevice::Append));
    EXPECT_EQ(engine->write("x", 1), -1);
    EXPECT_EQ(engine->fileFlags(QAbstractFileEngine::WriteOwnerPerm), 0);
    char buffer[4];
    EXPECT_EQ(engine->read(buffer, 4), 4);
    EXPECT_EQ(engine->pos(), 4);
    EXPECT_TRUE(engine->seek(0));
    EXPECT_EQ(engine->size(), 11);
    EXPECT_TRUE(engine->close());
    EXPECT_FALSE(engine->close());
    EXPECT_EQ(engine->read(buffer, 4), -1);
    EXPECT_EQ(engine->size(), 0);
    EXPECT_EQ(engine->pos(), -1);
    EXPECT_FALSE(engine->open(QIODevice::ReadOnly));
}

TEST_F(ResourceProviderTest, AFailingStreamIsAnErrorNotTheEnd)
{
    std::unique_ptr<QAbstractFileEngine> engine(m_provider->create("/decl/failing.js"));
    ASSERT_TRUE(engine);
    char buffer[8];
    EXPECT_EQ(engine->read(buffer, 8), -1);
}

// A stream that hands over its bytes in pieces, as a stream may, arrives
// whole through every way Qt reads a file; one that fails on the way is a
// read error, never a shorter file.
TEST_F(ResourceProviderTest, AStreamReadInPiecesArrivesWholeAndAFailureIsAnError)
{
    std::string text;
    for (int line = 0; text.size() < 40000; ++line)
        text += "line " + std::to_string(line) + u8" \u00e9\n";
    const struct
    {
        std::u16string key;
        size_t piece;
    } pieces[] = {{u"decl/bytes.js", 1}, {u"decl/sevens.js", 7}, {u"decl/pages.js", 4096}};
    for (const auto& row : pieces)
        m_localizer->makers[row.key] = [text, piece = row.piece] {
            return pyx::objptr_t<pyx::IIO>(new resourcetest::PiecesStream(text, piece));
        };
    m_localizer->makers[u"decl/broken.js"] = [text] {
        return pyx::objptr_t<pyx::IIO>(new resourcetest::PiecesStream(text, 1000, 20000));
    };
    const QByteArray whole = QByteArray::fromStdString(text);
    using Modes = std::initializer_list<QIODevice::OpenMode>;
    for (const auto& row : pieces) {
        const QString name = "/" + QString::fromStdU16String(row.key);
        SCOPED_TRACE(name.toStdString());
        for (const QIODevice::OpenMode mode :
             Modes{QIODevice::ReadOnly, QIODevice::ReadOnly | QIODevice::Unbuffered,
                   QIODevice::ReadOnly | QIODevice::Text}) {
            QFile file(name);
            ASSERT_TRUE(file.open(mode));
            EXPECT_EQ(file.readAll(), whole);
            EXPECT_EQ(file.error(), QFile::NoError);
            EXPECT_TRUE(file.atEnd());
        }
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QTextStream stream(&file);
        stream.setCodec("UTF-8");
        EXPECT_EQ(stream.readAll(), QString::fromStdString(text));
        EXPECT_EQ(stream.status(), QTextStream::Ok);
    }

    for (const QIODevice::OpenMode mode :
         Modes{QIODevice::ReadOnly, QIODevice::ReadOnly | QIODevice::Unbuffered}) {
        QFile file("/decl/broken.js");
        ASSERT_TRUE(file.open(mode));
        const QByteArray got = file.readAll();
        EXPECT_EQ(file.error(), QFile::ReadError);
        EXPECT_LT(got.size(), whole.size());
        EXPECT_EQ(got, whole.left(got.size()));
    }
    // A text stream reads on as if at the end: its device tells the error.
    QFile file("/decl/broken.js");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QTextStream stream(&file);
    EXPECT_LT(stream.readAll().size(), whole.size());
    EXPECT_EQ(file.error(), QFile::ReadError);
}

TEST_F(ResourceProviderTest, ARequiredLocalizerAndTheCreationGuard)
{
    EXPECT_THROW(ResourceProvider(u"/p/skin", nullptr), code_contracts::RequireViolationException);
    EXPECT_EQ(framework::localization::CreateResourceProvider(u"/p/skin", nullptr), nullptr);
}

} // namespace
