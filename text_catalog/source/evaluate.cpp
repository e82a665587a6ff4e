// Expression evaluation over 32-bit two's-complement integers and ranges.
#include "loc_dict_impl.h"

#include <climits>

namespace loc_dict {
namespace detail {
namespace {

int32_t Wrapped(uint32_t bits) noexcept
{
    return static_cast<int32_t>(bits);
}

// a op b for the arithmetic operations; nothing where the quotient or
// remainder is undefined.
std::optional<int32_t> Arithmetic(MathOperation op, int32_t a, int32_t b) noexcept
{
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);
    switch (op) {
    case MathOperation::Add:
        return Wrapped(ua + ub);
    case MathOperation::Sub:
        return Wrapped(ua - ub);
    case MathOperation::Mul:
        return Wrapped(ua * ub);
    case MathOperation::Div:
        if (b == 0 || (a == INT_MIN && b == -1))
            return std::nullopt;
        return a / b;
    case MathOperation::Mod:
        if (b == 0 || (a == INT_MIN && b == -1))
            return std::nullopt;
        return a % b;
    default:
        return 0;
    }
}

int32_t Negated(int32_t v) noexcept
{
    return Wrapped(0u - static_cast<uint32_t>(v));
}

bool IsArithmetic(MathOperation op) noexcept
{
    return op >= MathOperation::Add && op <= MathOperation::Mod;
}

int32_t Compare(MathOperation op, const ExprValue& left, const ExprValue& right) noexcept
{
    const bool leftInt = left.index() == 0;
    const bool rightInt = right.index() == 0;
    if (leftInt && rightInt) {
        const int32_t a = std::get<0>(left);
        const int32_t b = std::get<0>(right);
        switch (op) {
        case MathOperation::Or:
            return a != 0 || b != 0;
        case MathOperation::And:
            return a != 0 && b != 0;
        case MathOperation::Xor:
            return (a != 0) != (b != 0);
        case MathOperation::Gt:
            return a > b;
        case MathOperation::Ge:
            return a >= b;
        case MathOperation::Lt:
            return a < b;
        case MathOperation::Le:
            return a <= b;
        case MathOperation::Eq:
            return a == b;
        case MathOperation::Ne:
            return a != b;
        default:
            return 0;
        }
    }
    if (leftInt) {
        const int32_t a = std::get<0>(left);
        const Range& b = std::get<1>(right);
        switch (op) {
        case MathOperation::Gt:
            return a > b.last;
        case MathOperation::Ge:
            return a >= b.last;
        case MathOperation::Lt:
            return a < b.first;
        case MathOperation::Le:
            return a <= b.first;
        case MathOperation::Eq:
            return b.first <= a && a <= b.last;
        case MathOperation::Ne:
            return a < b.first || a > b.last;
        default:
            return 0;
        }
    }
    if (rightInt) {
        const Range& a = std::get<1>(left);
        const int32_t b = std::get<0>(right);
        switch (op) {
        case MathOperation::Gt:
            return a.first > b;
        case MathOperation::Ge:
            return a.first >= b;
        case MathOperation::Lt:
            return a.last < b;
        case MathOperation::Le:
            return a.last <= b;
        case MathOperation::Eq:
            return a.first <= b && b <= a.last;
        case MathOperation::Ne:
            return b < a.first || b > a.last;
        default:
            return 0;
        }
    }
    const Range& a = std::get<1>(left);
    const Range& b = std::get<1>(right);
    const bool after = a.first > b.first || (a.first == b.first && a.last > b.last);
    const bool before = a.first < b.first || (a.first == b.first && a.last < b.last);
    const bool equal = a == b;
    switch (op) {
    case MathOperation::Gt:
        return after;
    case MathOperation::Ge:
        return after || equal;
    case MathOperation::Lt:
        return before;
    case MathOperation::Le:
        return before || equal;
    case MathOperation::Eq:
        return equal;
    case MathOperation::Ne:
        return !equal;
    default:
        return 0;
    }
}

struct Evaluator
{
    int32_t n;

    std::optional<ExprValue> operator()(int32_t value) const { return ExprValue(value); }
    std::optional<ExprValue> operator()(char) const { return ExprValue(n); }
    std::optional<ExprValue> operator()(const Range& range) const { return ExprValue(range); }

    // Both operands, left first; false when either is undefined.
    template <class Node>
    bool Operands(const Node& node, std::optional<ExprValue>& a, std::optional<ExprValue>& b) const
    {
        a = std::visit(*this, node.left);
        if (!a)
            return false;
        b = std::visit(*this, node.right);
        return b.has_value();
    }

    std::optional<ExprValue> operator()(const Box<ABinOp>& node) const
    {
        std::optional<ExprValue> a, b;
        if (!Operands(*node, a, b))
            return std::nullopt;
        if (!IsArithmetic(node->op))
            return ExprValue(0);
        const MathOperation op = node->op;
        auto lowOf = [](const ExprValue& v) {
            return v.index() == 0 ? std::get<0>(v) : std::get<1>(v).first;
        };
        auto highOf = [](const ExprValue& v) {
            return v.index() == 0 ? std::get<0>(v) : std::get<1>(v).last;
        };
        if (a->index() == 0 && b->index() == 0) {
            std::optional<int32_t> r = Arithmetic(op, std::get<0>(*a), std::get<0>(*b));
            if (!r)
                return std::nullopt;
            return ExprValue(*r);
        }
        std::optional<int32_t> first = Arithmetic(op, lowOf(*a), lowOf(*b));
        std::optional<int32_t> last = Arithmetic(op, highOf(*a), highOf(*b));
        if (!first || !last)
            return std::nullopt;
        return ExprValue(Range{*first, *last});
    }

    std::optional<ExprValue> operator()(const Box<AUnaOp>& node) const
    {
        std::optional<ExprValue> v = std::visit(*this, node->operand);
        if (!v || node->op != MathOperation::Neg)
            return v;
        if (v->index() == 0)
            return ExprValue(Negated(std::get<0>(*v)));
        const Range& r = std::get<1>(*v);
        return ExprValue(Range{Negated(r.first), Negated(r.last)});
    }

    std::optional<ExprValue> operator()(const Box<LBinOp>& node) const
    {
        std::optional<ExprValue> a, b;
        if (!Operands(*node, a, b))
            return std::nullopt;
        return ExprValue(Compare(node->op, *a, *b));
    }

    std::optional<ExprValue> operator()(const Box<LUnaOp>& node) const
    {
        std::optional<ExprValue> v = std::visit(*this, node->operand);
        if (!v)
            return std::nullopt;
        if (v->index() != 0)
            return ExprValue(0);
        const int32_t value = std::get<0>(*v);
        if (node->op == MathOperation::Not)
            return ExprValue(value == 0 ? 1 : 0);
        return ExprValue(value != 0 ? 1 : 0);
    }
};

} // namespace

std::optional<ExprValue> Evaluate(const Expr& expr, int32_t n) noexcept
{
    return std::visit(Evaluator{n}, expr);
}

} // namespace detail
} // namespace loc_dict
