// The texts of a scope as the product services read them: the text of a
// key. The plug-in's start-up installs a creator over its localization
// (framework/localizer) once that runs; until then, and when it answers
// nothing, CreateTextSource gives an empty pointer. A narrow interface of
// its own, so that the services can be tested without the localization
// manager. GUI thread only; the creator has no lock.
#pragma once

#include <boost/shared_ptr.hpp>

#include <functional>
#include <string>

namespace services {

class ITextSource
{
public:
    virtual ~ITextSource() = default;
    // The text of `key`; throws when the key cannot be read.
    virtual std::u16string GetString(const std::u16string& key) = 0;
};

using TextSourceCreator = std::function<boost::shared_ptr<ITextSource>(const std::string& scope)>;

// Installs `creator` (empty: none) and answers the earlier one.
TextSourceCreator SetTextSourceCreator(TextSourceCreator creator);
// The texts of `scope`; empty when no creator is installed or it has none
// for that scope.
boost::shared_ptr<ITextSource> CreateTextSource(const std::string& scope);

} // namespace services
