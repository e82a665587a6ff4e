// Serves the skin's resources to Qt's file classes from the localizer: a
// form, script, image or ini file named under "/decl/" (or a ":/" resource
// name) is read from the localizer's stream of the key "decl/...", and other
// kinds of files named under "/decl/" are read from the neutral resources
// folder. Constructing a provider registers it with Qt for the whole
// process; destroying it unregisters it.
//
// Only the skin's names are taken: names that begin with the plug-in folder
// + "/", with "/decl/" or with ":/". Every other name is declined at the cost
// of a prefix test, so that Qt's own engines answer it.
#pragma once

#include "framework/localizer/localizer.h"

#include <QString>
#include <QtCore/private/qabstractfileengine_p.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace framework {
namespace localization {

class ResourceProvider : public QAbstractFileEngineHandler
{
public:
    // `skinPath` is the skin folder; its parent is the plug-in folder. The
    // localizer is required ("localizer").
    ResourceProvider(const std::u16string& skinPath,
                     const boost::shared_ptr<ILocalizer>& localizer);
    ~ResourceProvider() override;

    // A new engine for a skin name, owned by the caller; null for every other
    // name and for a ":/" name the localizer has no resource for.
    QAbstractFileEngine* create(const QString& fileName) const override;

    // `fileName` cleaned ("\\" as "/", no "." or ".." parts) when it lies in
    // the skin folder or is a bare "/decl/" name; empty otherwise.
    QString SkinFileName(const QString& fileName) const;

private:
    QString m_skin;         // skin folder, "/" separated, without a trailing "/"
    QString m_pluginPrefix; // plug-in folder + "/"
    boost::shared_ptr<ILocalizer> m_localizer;
};

// Makes the provider; a standard exception is traced ("UI\t" and its text,
// level 300) and gives null.
ResourceProvider* CreateResourceProvider(const std::u16string& skinPath,
                                         const boost::shared_ptr<ILocalizer>& localizer) noexcept;

// A number that changes whenever a provider is made or destroyed: a new
// language or skin comes with a new provider, so what was read through the
// providers under one number holds while the number stays. Any thread.
uint64_t ResourceGeneration();

namespace detail {

// A read-only file over one resource stream. It keeps the localizer, and
// with it the library whose code the stream runs, until it is destroyed.
class ResourceFileEngine : public QAbstractFileEngine
{
public:
    ResourceFileEngine(const QString& fileName, const pyx::objptr_t<pyx::IIO>& stream,
                       const boost::shared_ptr<ILocalizer>& localizer);
    ~ResourceFileEngine() override;

    bool open(QIODevice::OpenMode openMode) override;
    bool close() override;
    bool flush() override;
    bool syncToDisk() override;
    qint64 size() const override;
    qint64 pos() const override;
    bool seek(qint64 pos) override;
    bool isSequential() const override;
    bool remove() override;
    bool copy(const QString& newName) override;
    bool rename(const QString& newName) override;
    bool renameOverwrite(const QString& newName) override;
    bool link(const QString& newName) override;
    bool mkdir(const QString& dirName, bool createParentDirectories) const override;
    bool rmdir(const QString& dirName, bool recurseParentDirectories) const override;
    bool setSize(qint64 size) override;
    bool caseSensitive() const override;
    bool isRelativePath() const override;
    QStringList entryList(QDir::Filters filters, const QStringList& filterNames) const override;
    FileFlags fileFlags(FileFlags type = FileInfoAll) const override;
    bool setPermissions(uint perms) override;
    QByteArray id() const override;
    QString fileName(FileName file = DefaultName) const override;
    uint ownerId(FileOwner) const override;
    QString owner(FileOwner) const override;
    bool setFileTime(const QDateTime& newDate, FileTime time) override;
    QDateTime fileTime(FileTime time) const override;
    void setFileName(const QString& file) override;
    int handle() const override;
    bool cloneTo(QAbstractFileEngine* target) override;
    Iterator* beginEntryList(QDir::Filters filters, const QStringList& filterNames) override;
    Iterator* endEntryList() override;
    qint64 read(char* data, qint64 maxlen) override;
    qint64 readLine(char* data, qint64 maxlen) override;
    qint64 write(const char* data, qint64 len) override;
    bool extension(Extension extension, const ExtensionOption* option = nullptr,
                   ExtensionReturn* output = nullptr) override;
    bool supportsExtension(Extension extension) const override;

private:
    pyx::objptr_t<pyx::IIO> m_stream;
    QString m_fileName;
    boost::shared_ptr<ILocalizer> m_localizer;
};

} // namespace detail
} // namespace localization
} // namespace framework
