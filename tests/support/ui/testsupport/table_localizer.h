// A localizer over a table of texts for the tests of the widgets that show
// localized texts: a text may name parameters as "{Name}", each answered by
// the call's resolver; a key without text gives the empty text, as the
// plug-in's localizer does. Records every key asked.
#pragma once

#include <framework/localizer/localizer.h>
#include <framework/localizer/qt_localizer.h>

#include <QSharedPointer>
#include <QString>

#include <boost/make_shared.hpp>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

class TableLocalizer : public framework::localization::ILocalizer
{
public:
    explicit TableLocalizer(std::map<std::u16string, std::u16string> texts = {})
        : texts(std::move(texts))
    {
    }

    std::u16string GetString(const std::u16string& key, const std::u16string& defaultKey,
                             framework::localization::IParamResolver& resolver) override
    {
        const std::u16string text = GetString(key, resolver);
        return text.empty() ? GetString(defaultKey, resolver) : text;
    }
    std::u16string GetString(const std::u16string& key,
                             framework::localization::IParamResolver& resolver) override
    {
        asked.push_back(key);
        const auto found = texts.find(key);
        if (found == texts.end())
            return {};
        return Fill(found->second, resolver);
    }
    std::u16string GetString(const std::u16string& key, const std::u16string& defaultKey) override
    {
        framework::localization::NullParamResolver none;
        return GetString(key, defaultKey, none);
    }
    std::u16string GetString(const std::u16string& key) const override
    {
        const auto found = texts.find(key);
        return found == texts.end() ? std::u16string() : found->second;
    }
    std::string ReadStream(const std::u16string&) override
    {
        throw std::runtime_error("TableLocalizer: no resources");
    }
    void GetStream(const std::u16string&, pyx::objptr_t<pyx::IIO>& stream) override
    {
        stream = pyx::objptr_t<pyx::IIO>();
    }
    void
    SetParamResolver(const boost::shared_ptr<framework::localization::IParamResolver>&) override
    {
    }

    std::map<std::u16string, std::u16string> texts;
    std::vector<std::u16string> asked;

private:
    static std::u16string Fill(const std::u16string& text,
                               framework::localization::IParamResolver& resolver)
    {
        std::u16string out;
        size_t position = 0;
        for (;;) {
            const size_t open = text.find(u'{', position);
            const size_t close = open == std::u16string::npos ? open : text.find(u'}', open);
            if (close == std::u16string::npos)
                return out + text.substr(position);
            out += text.substr(position, open - position);
            out += resolver.Resolve(text.substr(open + 1, close - open - 1));
            position = close + 1;
        }
    }
};

// The Qt localizer over `table`, which the caller keeps.
inline QSharedPointer<framework::QtLocalizer>
MakeQtLocalizer(const boost::shared_ptr<TableLocalizer>& table)
{
    return QSharedPointer<framework::QtLocalizer>(new framework::QtLocalizer(table));
}

} // namespace testsupport
