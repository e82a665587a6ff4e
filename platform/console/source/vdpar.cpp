/*
 * Implements typed values, ordered containers that map names to values, and the factory that makes
 * values. A value keeps one type for life, and its typed accessors raise when used for another; a
 * value can hold a container or an array of values, which gives trees. Storing an object shares
 * it, while Clone copies the whole tree below it. Getters that return a Value or Params pointer
 * add a reference that the caller must release. Nothing here takes a lock, so threads sharing an
 * object must synchronise outside.
 */
#include <console/vdpar.h>

#include <cstring>
#include <iterator>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace VDPAR {

namespace {

using VDSTD::CAutoPtr;

// Does not return, so code after a failed check can rely on the condition without an else branch.
[[noreturn]] void Raise(int code, const char16_t* param = nullptr)
{
    VDERR_throwError("VDSTD", code, __FILE__, __LINE__, param);
}

template <class T> bool SameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Has a member for each kind of content, of which only those for m_type are in use. INT_T and
// DATE_TIME_T share m_int, and STRING_T and DATE_T share m_hasText, which is sound because the
// type cannot change.
class ValueImpl final : public VDSTD::VDBaseImpl<Value, 1>
{
public:
    explicit ValueImpl(int type) : m_type(type) {}

    int GetType() const override { return m_type; }

    Value* Clone() const override
    {
        // The smart pointer owns the copy until Detach, so an exception from a nested Clone or an
        // allocation frees the half-built object. A member added to this class must be copied here
        // too.
        CAutoPtr<ValueImpl> copy(new ValueImpl(m_type));
        copy->m_bool = m_bool;
        copy->m_int = m_int;
        copy->m_long = m_long;
        copy->m_float = m_float;
        copy->m_double = m_double;
        copy->m_text = m_text;
        copy->m_hasText = m_hasText;
        copy->m_narrow = m_narrow;
        copy->m_bytes = m_bytes;
        copy->m_sizeSet = m_sizeSet;
        if (m_params)
            copy->m_params.Attach(m_params->Clone());
        copy->m_elements.reserve(m_elements.size());
        // Unset slots stay null in the copy: an array of three with one element set clones one
        // value, not three.
        for (const CAutoPtr<Value>& element : m_elements)
            copy->m_elements.emplace_back(element ? element->Clone() : nullptr);
        return copy.Detach();
    }

    const char16_t* GetString() const override
    {
        Expect(STRING_T);
        // Null and empty text are different values. The pointer looks into this object, so it is
        // good only until the next SetString or the end of the value.
        return m_hasText ? m_text.c_str() : nullptr;
    }
    void SetString(const char16_t* text) override
    {
        Expect(STRING_T);
        m_hasText = text != nullptr;
        m_text = text ? text : u"";
    }
    // In these one-line accessors the comma operator runs Expect first, so a wrong type raises
    // before the member is read or written.
    bool GetBool() const override { return Expect(BOOL_T), m_bool; }
    void SetBool(bool value) override { Expect(BOOL_T), m_bool = value; }
    int32_t GetInt() const override { return Expect(INT_T), m_int; }
    void SetInt(int32_t value) override { Expect(INT_T), m_int = value; }
    int64_t GetLong() const override { return Expect(LONG_T), m_long; }
    void SetLong(int64_t value) override { Expect(LONG_T), m_long = value; }
    int32_t GetDateTime() const override { return Expect(DATE_TIME_T), m_int; }
    void SetDateTime(int32_t seconds) override { Expect(DATE_TIME_T), m_int = seconds; }
    const char* GetDate() const override
    {
        Expect(DATE_T);
        return m_hasText ? m_narrow.c_str() : nullptr;
    }
    void SetDate(const char* text) override
    {
        Expect(DATE_T);
        m_hasText = text != nullptr;
        m_narrow = text ? text : "";
    }
    const unsigned char* GetBlob(uint32_t* size) const override
    {
        Expect(BINARY_T);
        if (size)
            *size = static_cast<uint32_t>(m_bytes.size());
        // An empty blob is reported as null with size 0, so callers must go by the size before
        // reading.
        return m_bytes.empty() ? nullptr : m_bytes.data();
    }
    void SetBlob(const void* data, uint32_t size) override
    {
        Expect(BINARY_T);
        // Null data is accepted together with size 0 and clears the blob. The check comes before
        // the assignment, so a refused call keeps the old bytes.
        if (size && !data)
            Raise(VDERR::kInvalidArgument);
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        m_bytes.assign(bytes, bytes + size);
    }
    float GetFloat() const override { return Expect(FLOAT_T), m_float; }
    void SetFloat(float value) override { Expect(FLOAT_T), m_float = value; }
    double GetDouble() const override { return Expect(DOUBLE_T), m_double; }
    void SetDouble(double value) override { Expect(DOUBLE_T), m_double = value; }
    Params* GetParams() const override
    {
        Expect(PARAMS_T);
        // The added reference belongs to the caller, as with GetAt; the result is null while no
        // container is set.
        if (m_params)
            m_params->AddRef();
        return m_params.get();
    }
    void SetParams(Params* params) override
    {
        Expect(PARAMS_T);
        // The container is shared, not copied: changes made later through the caller's pointer
        // show up in this value.
        m_params = CAutoPtr<Params>::Share(params);
    }

    void SetSize(uint32_t size) override
    {
        Expect(ARRAY_T);
        // The size can be fixed once. After SetSize(3), another SetSize(3) does nothing and
        // SetSize(4) raises.
        if (m_sizeSet) {
            if (size != m_elements.size())
                Raise(VDERR::kArraySizeFixed);
            return;
        }
        // Unset elements take no value object until one is asked for.
        m_elements.resize(size);
        // Set only after the resize has succeeded, so a failed allocation leaves the size open for
        // another try.
        m_sizeSet = true;
    }
    uint32_t GetSize() const override
    {
        Expect(ARRAY_T);
        return static_cast<uint32_t>(m_elements.size());
    }
    void SetAt(uint32_t index, Value* value) override
    {
        Expect(ARRAY_T);
        // Until SetSize has been called the array has no elements, so even index 0 raises.
        if (index >= m_elements.size())
            Raise(VDERR::kIndexOutOfRange);
        m_elements[index] =
            value ? CAutoPtr<Value>::Share(value) : CAutoPtr<Value>(new ValueImpl(EMPTY_T));
    }
    Value* GetAt(uint32_t index) const override
    {
        Expect(ARRAY_T);
        if (index >= m_elements.size())
            Raise(VDERR::kIndexOutOfRange);
        // The empty value is made for this call and not stored, so asking twice for the same unset
        // slot gives two distinct objects.
        if (!m_elements[index])
            return new ValueImpl(EMPTY_T);
        m_elements[index]->AddRef();
        return m_elements[index].get();
    }

    bool Equals(const Value* other) const override;

private:
    void Expect(int type) const
    {
        if (m_type != type)
            Raise(VDERR::kTypeMismatch);
    }

    const int m_type;
    bool m_bool = false;
    int32_t m_int = 0;
    int64_t m_long = 0;
    float m_float = 0;
    double m_double = 0;
    std::u16string m_text;
    bool m_hasText = false;
    std::string m_narrow;
    std::vector<unsigned char> m_bytes;
    CAutoPtr<Params> m_params;
    std::vector<CAutoPtr<Value>> m_elements;
    // Needed besides the element count, because a size fixed at 0 and a size never set both show
    // an empty vector.
    bool m_sizeSet = false;
};

// Reads the other value through the public interface, so it need not be a ValueImpl. The type is
// compared first, which keeps the typed getters below from raising a mismatch.
bool ValueImpl::Equals(const Value* other) const
{
    if (!other || other->GetType() != m_type)
        return false;
    switch (m_type) {
    case EMPTY_T:
        return true;
    case STRING_T: {
        const char16_t* text = other->GetString();
        // Null text equals only null text; null against an empty string is unequal.
        if (!text || !m_hasText)
            return !text && !m_hasText;
        return m_text == text;
    }
    case BOOL_T:
        return other->GetBool() == m_bool;
    case INT_T:
        return other->GetInt() == m_int;
    case LONG_T:
        return other->GetLong() == m_long;
    case DATE_TIME_T:
        return other->GetDateTime() == m_int;
    case DATE_T: {
        const char* text = other->GetDate();
        if (!text || !m_hasText)
            return !text && !m_hasText;
        return m_narrow == text;
    }
    case BINARY_T: {
        uint32_t size = 0;
        const unsigned char* bytes = other->GetBlob(&size);
        // With size 0 the pointers may be null, so memcmp is not called then.
        return size == m_bytes.size() &&
               (size == 0 || std::memcmp(bytes, m_bytes.data(), size) == 0);
    }
    case FLOAT_T:
        return SameBits(other->GetFloat(), m_float);
    case DOUBLE_T:
        return SameBits(other->GetDouble(), m_double);
    case PARAMS_T: {
        // Takes over the reference that GetParams added, so that every return below gives it back.
        CAutoPtr<Params> theirs(other->GetParams());
        if (!theirs || !m_params)
            return !theirs && !m_params;
        return m_params->Compare(theirs.get()) == 0;
    }
    case ARRAY_T: {
        if (other->GetSize() != m_elements.size())
            return false;
        for (uint32_t i = 0; i < m_elements.size(); ++i) {
            CAutoPtr<Value> theirs(other->GetAt(i));
            // Goes through GetAt rather than m_elements so that an unset slot appears as an empty
            // value, and thus equals a slot that was explicitly set to one.
            CAutoPtr<Value> mine(GetAt(i));
            if (!mine->Equals(theirs.get()))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

// Entries keep the order they were added in; an index by name makes every
// look-up, and so reading a file of N entries, independent of N.
class ParamsImpl final : public VDSTD::VDBaseImpl<Params, 1>
{
public:
    void AddValue(const char16_t* name, Value* value) override
    {
        std::u16string key = Name(name);
        // A duplicate raises before anything changes, so the existing entry stays; SetValue is the
        // call that replaces.
        if (Find(key) != m_entries.end())
            Raise(VDERR::kEntryExists, name);
        Append(std::move(key), Hold(value));
    }
    void SetValue(const char16_t* name, Value* value) override
    {
        std::u16string key = Name(name);
        // The new value is held before the old one is let go, so storing the value that is already
        // there does not destroy it. Replacing leaves the key and the entry's position alone, so
        // the index needs no update.
        CAutoPtr<Value> held = Hold(value);
        auto found = Find(key);
        if (found != m_entries.end())
            found->second = std::move(held);
        else
            Append(std::move(key), std::move(held));
    }
    bool DeleteValue(const char16_t* name) override
    {
        // A null name simply counts as absent here and in the other look-ups that return bool,
        // whereas AddValue and SetValue raise for it.
        if (!name)
            return false;
        auto found = Find(name);
        if (found == m_entries.end())
            return false;
        // The index goes first: its key is a view of the string inside the list node. Erasing the
        // node first would leave the map hashing and comparing freed text.
        m_index.erase(std::u16string_view(found->first));
        m_entries.erase(found);
        return true;
    }
    Value* GetValue(const char16_t* name) const override
    {
        Value* value = nullptr;
        if (!TryGetValue(name, &value))
            Raise(VDERR::kValueNotFound, name ? name : u"");
        return value;
    }
    bool TryGetValue(const char16_t* name, Value** out) const override
    {
        // Cleared before any check, so the caller finds null after each failing path. GetValue
        // builds on this and turns a false result into an error.
        if (out)
            *out = nullptr;
        if (!name || !out)
            return false;
        auto found = Find(name);
        if (found == m_entries.end())
            return false;
        found->second->AddRef();
        *out = found->second.get();
        return true;
    }
    bool HasValue(const char16_t* name) const override
    {
        return name && Find(name) != m_entries.end();
    }
    uint32_t GetCount() const override { return static_cast<uint32_t>(m_entries.size()); }
    // Names come in the order in which they were added. The array belongs to the caller, who frees
    // it with VDSTD_FreeArrayWSTR as CopyFrom does.
    void GetNames(VDSTD::AKWSTRARR* names) const override
    {
        VDSTD_AllocArrayWSTR(names, GetCount());
        uint32_t i = 0;
        for (const auto& entry : m_entries)
            names->Set(i++, entry.first.c_str());
    }
    Params* Clone() const override
    {
        CAutoPtr<ParamsImpl> copy(new ParamsImpl());
        copy->CopyFrom(this);
        return copy.Detach();
    }
    void CopyFrom(const Params* source) override
    {
        if (!source)
            Raise(VDERR::kInvalidArgument);
        if (source == this)
            return;
        // Built aside, so that a failure leaves this container as it was.
        CAutoPtr<ParamsImpl> copy(new ParamsImpl());
        // A tree of this library is copied entry by entry: a deep copy (a
        // section handed out by a storage) would otherwise list the names
        // and look each one up again, at every level.
        if (const auto* own = dynamic_cast<const ParamsImpl*>(source)) {
            copy->m_index.reserve(own->m_entries.size());
            // Names in the source are already unique, which is what Append requires, so no look-up
            // is needed for each entry.
            for (const auto& entry : own->m_entries)
                copy->Append(entry.first, CAutoPtr<Value>(entry.second->Clone()));
            // List and index must be swapped together, since the index holds iterators and views
            // into that list's nodes. The old entries leave with `copy` at the end of the scope.
            m_entries.swap(copy->m_entries);
            m_index.swap(copy->m_index);
            return;
        }
        VDSTD::AKWSTRARR names;
        source->GetNames(&names);
        // The name array is freed by hand on both paths, hence the handler that frees it and
        // throws on.
        try {
            for (uint32_t i = 0; i < names.count; ++i) {
                // GetValue adds a reference; holding it here releases it even if Clone throws.
                CAutoPtr<Value> value(source->GetValue(names.items[i]));
                copy->Append(names.items[i], CAutoPtr<Value>(value->Clone()));
            }
        } catch (...) {
            VDSTD_FreeArrayWSTR(&names);
            throw;
        }
        VDSTD_FreeArrayWSTR(&names);
        // Swapping lists keeps their nodes, so the index's views stay valid.
        m_entries.swap(copy->m_entries);
        m_index.swap(copy->m_index);
    }
    // Returns 0 when both hold equal values under the same names, whatever their order. Only
    // differing counts give a direction: 2 entries against 3 give -1. With equal counts a
    // difference gives 1 from either side, so the result serves as an equality test, not as a sort
    // order.
    int Compare(const Params* other) const override
    {
        if (!other)
            return 1;
        if (other->GetCount() != GetCount())
            return GetCount() < other->GetCount() ? -1 : 1;
        // One pass is enough: the counts match and names are unique, so if each name here is found
        // there, the other side has no extra ones.
        for (const auto& entry : m_entries) {
            Value* theirs = nullptr;
            if (!other->TryGetValue(entry.first.c_str(), &theirs))
                return 1;
            // Takes over the reference from TryGetValue, so the early return below does not leak
            // it.
            CAutoPtr<Value> held(theirs);
            if (!entry.second->Equals(theirs))
                return 1;
        }
        return 0;
    }
    void Clear() override
    {
        // The index is emptied first so that it does not refer to destroyed nodes.
        m_index.clear();
        m_entries.clear();
    }

private:
    // A list: its nodes never move, so the index can look at their names.
    using Entries = std::list<std::pair<std::u16string, CAutoPtr<Value>>>;

    static std::u16string Name(const char16_t* name)
    {
        if (!name)
            Raise(VDERR::kInvalidArgument);
        return name;
    }
    static CAutoPtr<Value> Hold(Value* value)
    {
        // Null is stored as an empty value, so an entry added this way can be dereferenced without
        // a test, as TryGetValue and Compare do.
        if (!value)
            return CAutoPtr<Value>(new ValueImpl(Value::EMPTY_T));
        return CAutoPtr<Value>::Share(value);
    }
    // The caller has made sure that `name` is not present.
    void Append(std::u16string name, CAutoPtr<Value> value)
    {
        // The node has to exist before it is indexed, because the key must view the node's own
        // string; a view of the `name` parameter would dangle after the return.
        m_entries.emplace_back(std::move(name), std::move(value));
        const auto last = std::prev(m_entries.end());
        try {
            m_index.emplace(std::u16string_view(last->first), last);
        } catch (...) {
            // Takes the entry out again if indexing fails. Otherwise it would be counted and
            // listed but never found by name.
            m_entries.pop_back();
            throw;
        }
    }
    // Looks up by view, so no string is built for a search. Callers passing a raw pointer must
    // rule out null first, since the view measures its length.
    Entries::const_iterator Find(std::u16string_view name) const
    {
        const auto found = m_index.find(name);
        return found == m_index.end() ? m_entries.end() : Entries::const_iterator(found->second);
    }
    Entries::iterator Find(std::u16string_view name)
    {
        const auto found = m_index.find(name);
        return found == m_index.end() ? m_entries.end() : found->second;
    }

    Entries m_entries;
    // Holds exactly one item for each node of m_entries; whatever adds or removes entries must
    // keep the two in step.
    std::unordered_map<std::u16string_view, Entries::iterator> m_index;
};

class ValuesFactoryImpl final : public VDSTD::VDBaseImpl<ValuesFactory, 1>
{
public:
    Value* CreateEmpty() override { return new ValueImpl(Value::EMPTY_T); }
    Value* CreateString(const char16_t* text) override
    {
        return Make(Value::STRING_T, [&](Value& v) { v.SetString(text); });
    }
    Value* CreateBool(bool value) override
    {
        return Make(Value::BOOL_T, [&](Value& v) { v.SetBool(value); });
    }
    Value* CreateInt(int32_t value) override
    {
        return Make(Value::INT_T, [&](Value& v) { v.SetInt(value); });
    }
    Value* CreateLong(int64_t value) override
    {
        return Make(Value::LONG_T, [&](Value& v) { v.SetLong(value); });
    }
    Value* CreateDateTime(int32_t seconds) override
    {
        return Make(Value::DATE_TIME_T, [&](Value& v) { v.SetDateTime(seconds); });
    }
    Value* CreateDate(const char* text) override
    {
        return Make(Value::DATE_T, [&](Value& v) { v.SetDate(text); });
    }
    Value* CreateBlob(const void* data, uint32_t size) override
    {
        return Make(Value::BINARY_T, [&](Value& v) { v.SetBlob(data, size); });
    }
    Value* CreateFloat(float value) override
    {
        return Make(Value::FLOAT_T, [&](Value& v) { v.SetFloat(value); });
    }
    Value* CreateDouble(double value) override
    {
        return Make(Value::DOUBLE_T, [&](Value& v) { v.SetDouble(value); });
    }
    Value* CreateParamsValue(Params* params) override
    {
        return Make(Value::PARAMS_T, [&](Value& v) { v.SetParams(params); });
    }
    // An array of `size` empty elements; 0 leaves the size to be set later.
    Value* CreateArray(uint32_t size) override
    {
        return Make(Value::ARRAY_T, [&](Value& v) {
            // SetSize(0) would mark the size as set and make a later SetSize(5) raise, so it is
            // skipped for 0.
            if (size)
                v.SetSize(size);
        });
    }

private:
    // Creates the value and lets `fill` set its content while the smart pointer owns it. If the
    // setter raises, as SetBlob does for null data with size 4, the new value is released rather
    // than leaked.
    template <class Fill> static Value* Make(int type, Fill&& fill)
    {
        CAutoPtr<Value> value(new ValueImpl(type));
        fill(*value);
        return value.Detach();
    }
};

} // namespace

// The value shares `params`; a caller who wants an independent tree must clone it first.
Value* CreateValue(Params* params)
{
    CAutoPtr<Value> value(new ValueImpl(Value::PARAMS_T));
    value->SetParams(params);
    return value.Detach();
}

Value* CreateValue(const char16_t* text)
{
    CAutoPtr<Value> value(new ValueImpl(Value::STRING_T));
    value->SetString(text);
    return value.Detach();
}

Value* CreateValue(bool flag)
{
    CAutoPtr<Value> value(new ValueImpl(Value::BOOL_T));
    value->SetBool(flag);
    return value.Detach();
}

Value* CreateValue(int32_t number)
{
    CAutoPtr<Value> value(new ValueImpl(Value::INT_T));
    value->SetInt(number);
    return value.Detach();
}

// The argument's width decides the type: a 64-bit 5 becomes a LONG_T, for which GetInt raises and
// which does not equal an INT_T holding 5.
Value* CreateValue(int64_t number)
{
    CAutoPtr<Value> value(new ValueImpl(Value::LONG_T));
    value->SetLong(number);
    return value.Detach();
}

// A null container and a missing name raise different codes, kInvalidArgument and kValueNotFound.
// On success the caller owns a reference to the result.
Value* GetValue(const Params* params, const char16_t* name)
{
    if (!params)
        Raise(VDERR::kInvalidArgument);
    return params->GetValue(name);
}

// Construction succeeds only for an array, so users of the wrapper need not check the type again.
// If this raises, the already built m_value is destroyed and its reference given back.
ArrayValue::ArrayValue(Value* value) : m_value(CAutoPtr<Value>::Share(value))
{
    if (!value || value->GetType() != Value::ARRAY_T)
        Raise(VDERR::kTypeMismatch);
}

// Checks the type only: a PARAMS_T value whose container is null is accepted, so GetParams may
// still return null.
ParamsValue::ParamsValue(Value* value) : m_value(CAutoPtr<Value>::Share(value))
{
    if (!value || value->GetType() != Value::PARAMS_T)
        Raise(VDERR::kTypeMismatch);
}

} // namespace VDPAR

VDPAR::Params* VDPAR_CreateParams()
{
    return new VDPAR::ParamsImpl();
}

VDPAR::ValuesFactory* VDPAR_CreateValuesFactory()
{
    return new VDPAR::ValuesFactoryImpl();
}
