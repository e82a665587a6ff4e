// Console stand-ins for the settings exchange's tests: parameter trees
// written inline, a container whose writes fail on demand, and the record
// of the console's failure reports.
#pragma once

#include <console/console_objects.h>
#include <console/vdpar.h>
#include <utils/params_utils.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace settingstest {

using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

// Takes over one reference to each value passed in: the smart pointer in the loop releases it once
// the entry is stored. Pass newly created values and do not use the same raw pointer twice.
inline CAutoPtr<Params> Tree(std::initializer_list<std::pair<const char16_t*, Value*>> entries)
{
    CAutoPtr<Params> params(VDPAR_CreateParams());
    for (const auto& entry : entries) {
        CAutoPtr<Value> value(entry.second);
        params->SetValue(entry.first, value.get());
    }
    return params;
}

// Returns a raw value meant to be an entry of Tree, which releases it. Used elsewhere, it must be
// put into a CAutoPtr.
inline Value* Nested(const CAutoPtr<Params>& params)
{
    return VDPAR::CreateValue(params.get());
}

// The answer of TryGetValue is dropped and the pointer starts as null, so callers recognise a
// missing entry by the empty result.
inline CAutoPtr<Value> Get(const Params* params, const char16_t* name)
{
    Value* value = nullptr;
    params->TryGetValue(name, &value);
    return CAutoPtr<Value>(value);
}

// A missing entry and one of another type both give an empty pointer, so test the result before
// going a level deeper.
inline CAutoPtr<Params> Child(const Params* params, const char16_t* name)
{
    CAutoPtr<Value> value = Get(params, name);
    if (!value || value->GetType() != Value::PARAMS_T)
        return CAutoPtr<Params>();
    return CAutoPtr<Params>(value->GetParams());
}

// A missing entry, another type, a null string and a stored empty string all come back as the same
// empty text. Use Get where a test must tell them apart.
inline std::u16string StringOf(const Params* params, const char16_t* name)
{
    CAutoPtr<Value> value = Get(params, name);
    if (!value || value->GetType() != Value::STRING_T || !value->GetString())
        return std::u16string();
    return value->GetString();
}

// Records every VDERR::SayFailure of its scope.
class FailureLog
{
public:
    // The sink captures this object's address, which is why copying is deleted. The destructor
    // clears the sink instead of restoring an earlier one, so keep only one log alive at a time.
    FailureLog()
    {
        VDERR::SetFailureSink([this](const VDERR::FailureRecord& r) { records.push_back(r); });
    }
    ~FailureLog() { VDERR::SetFailureSink(nullptr); }
    FailureLog(const FailureLog&) = delete;
    FailureLog& operator=(const FailureLog&) = delete;
    std::vector<VDERR::FailureRecord> records;
};

// A container over a real one whose n-th SetValue (counted from 1) raises
// `code` (0: a null error).
class FailingParams final : public VDSTD::VDBaseImpl<Params, 1>
{
public:
    // The inner container is shared, so a test can keep its own pointer and inspect what was
    // written before the failure.
    FailingParams(Params* inner, uint32_t failAt, int code)
        : m_inner(CAutoPtr<Params>::Share(inner)), m_failAt(failAt), m_code(code)
    {
    }
    void AddValue(const char16_t* name, Value* value) override { m_inner->AddValue(name, value); }
    void SetValue(const char16_t* name, Value* value) override
    {
        // Only the n-th call fails, and it stores nothing. With failAt 2 the first value is
        // written, the second raises and a third would be written again.
        if (++m_sets == m_failAt) {
            if (m_code == 0)
                throw static_cast<VDERR::Error*>(nullptr);
            VDERR_throwError("VDSTD", m_code, __FILE__, __LINE__);
        }
        m_inner->SetValue(name, value);
    }
    bool DeleteValue(const char16_t* name) override { return m_inner->DeleteValue(name); }
    Value* GetValue(const char16_t* name) const override { return m_inner->GetValue(name); }
    bool TryGetValue(const char16_t* name, Value** out) const override
    {
        return m_inner->TryGetValue(name, out);
    }
    bool HasValue(const char16_t* name) const override { return m_inner->HasValue(name); }
    uint32_t GetCount() const override { return m_inner->GetCount(); }
    void GetNames(VDSTD::AKWSTRARR* names) const override { m_inner->GetNames(names); }
    // The copy is made by the inner container, so it carries neither the counter nor the planned
    // failure.
    Params* Clone() const override { return m_inner->Clone(); }
    void CopyFrom(const Params* source) override { m_inner->CopyFrom(source); }
    int Compare(const Params* other) const override { return m_inner->Compare(other); }
    void Clear() override { m_inner->Clear(); }

private:
    CAutoPtr<Params> m_inner;
    uint32_t m_failAt;
    int m_code;
    uint32_t m_sets = 0;
};

} // namespace settingstest
