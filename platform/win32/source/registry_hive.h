// The in-memory form of one registry hive and its file format. Private to the
// platform library.
//
// File format (little-endian, written field by field):
//   magic "VZMHIVE\0" (8 bytes), format version u32 = 1,
//   the root key, then the SHA-256 of every byte before it (32 bytes).
//   key:   u32 name length in UTF-16 units, the name (UTF-16LE),
//          u32 value count, the values, u32 sub-key count, the sub-keys.
//   value: u32 name length, the name, u32 type, u32 byte count, the bytes.
// The root key has an empty name; sub-keys have non-empty names without a
// backslash, unique regardless of case, as are value names within a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace win32::internal {

// The file ends in this many bytes of digest.
constexpr size_t kRegDigestSize = 32;

// Keys deeper than this cannot be created, and files holding them are
// refused, so that reading a file never recurses without bound.
constexpr size_t kRegMaxDepth = 512;

// The form in which names are compared: every UTF-16 unit upper-cased by the
// simple Unicode mapping (surrogates unchanged).
std::u16string FoldRegistryName(const std::u16string& name);

struct RegValue
{
    std::u16string name;
    std::u16string folded;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

struct RegNode
{
    std::u16string name;
    std::vector<RegValue> values;
    // Sub-keys by folded name; sorted, so files are written in a stable order.
    std::map<std::u16string, std::unique_ptr<RegNode>> children;

    RegNode* Child(const std::u16string& folded) const;
    RegValue* Value(const std::u16string& folded);
};

std::vector<uint8_t> SerializeHive(const RegNode& root);

// Null when the bytes are not a whole, intact hive file.
std::unique_ptr<RegNode> ParseHive(const uint8_t* data, size_t size);

} // namespace win32::internal
