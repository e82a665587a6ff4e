// The argument type entries that do not depend on a type.
#include <pyx/remoting_args.h>

namespace pyx {
namespace remoting {
namespace detail {

const ArgumentTypeEntry& PartEntry<Void>::Get() noexcept
{
    // The placeholder of a direction in which the argument does not travel:
    // the serializer stores and restores nothing for it.
    static const ArgumentTypeEntry entry{sertype::Void, 0x0Fu, 0, nullptr};
    return entry;
}

const ArgumentTypeEntry& PartEntry<Handle>::Get() noexcept
{
    static const ArgumentTypeEntry entry{sertype::Int64, 0, static_cast<uint32_t>(sizeof(uint64_t)),
                                         nullptr};
    return entry;
}

} // namespace detail
} // namespace remoting
} // namespace pyx
