// The parsed template model: what the template, expression and date-time
// grammars yield and what the dictionary engine keeps. Plain values; copying
// a record copies everything it holds (expression trees included).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace loc_dict {

using Text = std::u16string;

enum class MathOperation : int32_t
{
    Add = 0,
    Sub = 1,
    Mul = 2,
    Div = 3,
    Mod = 4,
    Neg = 5,
    Or = 6,
    And = 7,
    Xor = 8,
    Gt = 9,
    Ge = 10,
    Lt = 11,
    Le = 12,
    Eq = 13,
    Ne = 14,
    Not = 15,
};

// Two integers kept as written: '4..2' keeps first 4 and last 2.
struct Range
{
    int32_t first = 0;
    int32_t last = 0;
    bool operator==(const Range& other) const { return first == other.first && last == other.last; }
};

// An owning pointer with value semantics: a copy copies the pointee.
template <class T> class Box
{
public:
    explicit Box(T value) : m_value(std::make_unique<T>(std::move(value))) {}
    Box(const Box& other) : m_value(std::make_unique<T>(*other.m_value)) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& other)
    {
        if (this != &other)
            m_value = std::make_unique<T>(*other.m_value);
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;
    ~Box() = default;

    const T& operator*() const { return *m_value; }
    const T* operator->() const { return m_value.get(); }

private:
    std::unique_ptr<T> m_value;
};

struct ABinOp;
struct AUnaOp;
struct LBinOp;
struct LUnaOp;

// The expression tree; the alternative index is the kind: 0 integer, 1
// variable, 2 ABinOp, 3 AUnaOp, 4 LBinOp, 5 LUnaOp, 6 range.
using Expr = std::variant<int32_t, char, Box<ABinOp>, Box<AUnaOp>, Box<LBinOp>, Box<LUnaOp>, Range>;

struct ABinOp
{
    Expr left;
    Expr right;
    MathOperation op;
};
struct AUnaOp
{
    Expr operand;
    MathOperation op;
};
struct LBinOp
{
    Expr left;
    Expr right;
    MathOperation op;
};
struct LUnaOp
{
    Expr operand;
    MathOperation op;
};

// The node makers of the expression grammar; each copies its operands.
Expr ABinWrapImpl(Expr left, Expr right, MathOperation op);
Expr LBinWrapImpl(Expr left, Expr right, MathOperation op);
Expr AUnaWrapImpl(Expr operand, MathOperation op);
Expr LUnaWrapImpl(Expr operand, MathOperation op);

// 0 an integer, 1 a range.
using ExprValue = std::variant<int32_t, Range>;

// 0 an integer, 1 a range.
using RangeIndexSpecial = std::variant<int32_t, Range>;

struct RangeIndexPlural
{
    int32_t index = 0;
};

enum class DateTimeTag : int32_t
{
    Date = 0,
    Time = 1,
    DateTime = 2,
};

enum class StringAction : int32_t
{
    Empty = 0,
    NonEmpty = 1,
};

struct EmptyIndex
{
};

// One condition of a case; the alternative index is the kind: 0 empty, 1
// integer, 2 text, 3 range, 4 last digits, 5 plural form, 6 date/time tag,
// 7 string action, 8 expression.
using RangeIndex = std::variant<EmptyIndex, int32_t, Text, Range, RangeIndexSpecial,
                                RangeIndexPlural, DateTimeTag, StringAction, Expr>;

namespace index_kind {
constexpr size_t Empty = 0;
constexpr size_t Integer = 1;
constexpr size_t String = 2;
constexpr size_t Range = 3;
constexpr size_t Special = 4;
constexpr size_t Plural = 5;
constexpr size_t DateTime = 6;
constexpr size_t Action = 7;
constexpr size_t Expression = 8;
} // namespace index_kind

inline bool IsPluralIndex(const RangeIndex& index)
{
    return index.index() == index_kind::Plural;
}

struct RangeParam
{
    std::vector<RangeIndex> indexes;
    Text text;
};

struct NamedParam
{
    Text name;
    std::vector<RangeParam> cases;
};

enum class DateTimeToken : int32_t
{
    YYYY = 0,
    MM = 1,
    M = 2,
    DD = 3,
    D = 4,
    hh = 5,
    mm = 6,
    ss = 7,
    mmm = 8,
};

// 0 a token, 1 one literal UTF-16 unit.
using DateTimeItem = std::variant<DateTimeToken, char16_t>;
using DateTimeFormat = std::vector<DateTimeItem>;

// Values read from a parameter: every field is taken as written.
struct DateValue
{
    int32_t year = 0, month = 0, day = 0;
};
struct TimeValue
{
    int32_t hour = 0, minute = 0, second = 0, millisecond = 0;
};
struct DateTimeValue
{
    DateValue date;
    TimeValue time;
};

} // namespace loc_dict
