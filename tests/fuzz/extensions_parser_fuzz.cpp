// The exclusions page's file-type text: the input, taken as UTF-16 units,
// parses to tokens without control characters, and the text the page then
// shows for them parses to the same tokens.
#include <qt/viewmodels/exclusions/extensions_parser.h>

#include <pyx/itracer.h>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// The parser traces through the process tracer; there is none here.
extern "C" pyx::ITracer* GetTracer()
{
    return nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char16_t> units(size / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    const QString text(reinterpret_cast<const QChar*>(units.data()),
                       static_cast<int>(units.size()));
    const QStringList tokens = ui::detail::ParseExtensions(text);
    for (const QString& token : tokens) {
        if (token.isEmpty())
            std::abort();
        for (const QChar c : token)
            if (c.unicode() < 0x20)
                std::abort(); // a control character kept
    }
    if (ui::detail::ParseExtensions(ui::detail::JoinExtensions(tokens)) != tokens)
        std::abort(); // the shown text reads back to another list
    return 0;
}
