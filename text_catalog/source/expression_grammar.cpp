// The expression grammar: logical, negation, comparison, additive and
// multiplicative levels over operands, every two-operand level grouping
// from the left.
#include "grammar.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace loc_dict {

Expr ABinWrapImpl(Expr left, Expr right, MathOperation op)
{
    return Expr(std::in_place_index<2>, ABinOp{std::move(left), std::move(right), op});
}
Expr LBinWrapImpl(Expr left, Expr right, MathOperation op)
{
    return Expr(std::in_place_index<4>, LBinOp{std::move(left), std::move(right), op});
}
Expr AUnaWrapImpl(Expr operand, MathOperation op)
{
    return Expr(std::in_place_index<3>, AUnaOp{std::move(operand), op});
}
Expr LUnaWrapImpl(Expr operand, MathOperation op)
{
    return Expr(std::in_place_index<5>, LUnaOp{std::move(operand), op});
}

namespace detail {
namespace {

// A parsed subtree with its depth (a leaf is 1).
struct Parsed
{
    Expr expr;
    int depth;
};

class ExpressionParser
{
public:
    ExpressionParser(const char16_t* text, size_t size, size_t pos)
        : m_text(text), m_size(size), m_pos(pos)
    {
    }

    std::optional<Parsed> Parse() { return Logical(); }
    size_t Position() const { return m_pos; }

private:
    // Counts one level of nesting for the lifetime of a recursive rule.
    class Nesting
    {
    public:
        explicit Nesting(ExpressionParser& parser) : m_parser(parser)
        {
            if (++m_parser.m_depth > kMaxDepth)
                throw SyntaxError{m_parser.m_pos};
        }
        ~Nesting() { --m_parser.m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        ExpressionParser& m_parser;
    };

    bool At(char16_t c) const { return m_pos < m_size && m_text[m_pos] == c; }
    bool AtPair(char16_t a, char16_t b) const
    {
        return m_pos + 1 < m_size && m_text[m_pos] == a && m_text[m_pos + 1] == b;
    }
    void SkipWhiteSpace()
    {
        while (m_pos < m_size && IsWhiteSpace(m_text[m_pos]))
            ++m_pos;
    }
    // A commitment point whose part is missing: the error stands where that
    // part should begin.
    [[noreturn]] void Missing()
    {
        SkipWhiteSpace();
        throw SyntaxError{m_pos};
    }

    Parsed Join(Parsed left, Parsed right, MathOperation op, bool logical, size_t opPos)
    {
        const int depth = std::max(left.depth, right.depth) + 1;
        if (depth > kMaxDepth)
            throw SyntaxError{opPos};
        return Parsed{logical ? LBinWrapImpl(std::move(left.expr), std::move(right.expr), op)
                              : ABinWrapImpl(std::move(left.expr), std::move(right.expr), op),
                      depth};
    }

    Parsed Wrap(Parsed operand, MathOperation op, bool logical, size_t opPos)
    {
        if (operand.depth + 1 > kMaxDepth)
            throw SyntaxError{opPos};
        return Parsed{logical ? LUnaWrapImpl(std::move(operand.expr), op)
                              : AUnaWrapImpl(std::move(operand.expr), op),
                      operand.depth + 1};
    }

    // Reads the operator of a level at the current position (after white
    // space); restores the position when there is none.
    template <class Match> bool Operator(Match match, MathOperation& op, size_t& opPos)
    {
        const size_t save = m_pos;
        SkipWhiteSpace();
        opPos = m_pos;
        const size_t length = match(op);
        if (length == 0) {
            m_pos = save;
            return false;
        }
        m_pos += length;
        return true;
    }

    template <class Match, class Next>
    std::optional<Parsed> Level(Match match, Next next, bool logical)
    {
        std::optional<Parsed> left = (this->*next)();
        if (!left)
            return std::nullopt;
        MathOperation op;
        size_t opPos;
        while (Operator(match, op, opPos)) {
            std::optional<Parsed> right = (this->*next)();
            if (!right)
                Missing();
            left = Join(std::move(*left), std::move(*right), op, logical, opPos);
        }
        return left;
    }

    std::optional<Parsed> Logical()
    {
        Nesting nesting(*this);
        return Level(
            [this](MathOperation& op) -> size_t {
                if (At(u'&'))
                    op = MathOperation::And;
                else if (At(u'|'))
                    op = MathOperation::Or;
                else if (At(u'^'))
                    op = MathOperation::Xor;
                else
                    return 0;
                return 1;
            },
            &ExpressionParser::Negation, true);
    }

    std::optional<Parsed> Negation()
    {
        Nesting nesting(*this);
        const size_t start = m_pos;
        if (std::optional<Parsed> comparison = Comparison())
            return comparison;
        m_pos = start;
        SkipWhiteSpace();
        if (At(u'(')) {
            ++m_pos;
            std::optional<Parsed> inner = Logical();
            if (!inner)
                Missing();
            SkipWhiteSpace();
            if (!At(u')'))
                throw SyntaxError{m_pos};
            ++m_pos;
            return inner;
        }
        if (At(u'!')) {
            const size_t opPos = m_pos++;
            std::optional<Parsed> operand = Negation();
            if (!operand)
                Missing();
            return Wrap(std::move(*operand), MathOperation::Not, true, opPos);
        }
        m_pos = start;
        return std::nullopt;
    }

    std::optional<Parsed> Comparison()
    {
        return Level(
            [this](MathOperation& op) -> size_t {
                if (AtPair(u'!', u'='))
                    op = MathOperation::Ne;
                else if (AtPair(u'=', u'='))
                    op = MathOperation::Eq;
                else if (AtPair(u'<', u'='))
                    op = MathOperation::Le;
                else if (AtPair(u'>', u'='))
                    op = MathOperation::Ge;
                else if (At(u'>'))
                    return op = MathOperation::Gt, 1;
                else if (At(u'<'))
                    return op = MathOperation::Lt, 1;
                else
                    return 0;
                return 2;
            },
            &ExpressionParser::Additive, true);
    }

    std::optional<Parsed> Additive()
    {
        return Level(
            [this](MathOperation& op) -> size_t {
                if (At(u'+'))
                    op = MathOperation::Add;
                else if (At(u'-'))
                    op = MathOperation::Sub;
                else
                    return 0;
                return 1;
            },
            &ExpressionParser::Multiplicative, false);
    }

    std::optional<Parsed> Multiplicative()
    {
        return Level(
            [this](MathOperation& op) -> size_t {
                if (At(u'*'))
                    op = MathOperation::Mul;
                else if (At(u'/'))
                    op = MathOperation::Div;
                else if (At(u'\\'))
                    op = MathOperation::Mod;
                else
                    return 0;
                return 1;
            },
            &ExpressionParser::Operand, false);
    }

    std::optional<Parsed> Operand()
    {
        Nesting nesting(*this);
        const size_t start = m_pos;
        SkipWhiteSpace();
        const size_t here = m_pos;

        int32_t first;
        if (ReadIntegerToken(m_text, m_size, m_pos, first)) {
            const size_t afterInteger = m_pos;
            SkipWhiteSpace();
            if (AtPair(u'.', u'.')) {
                m_pos += 2;
                SkipWhiteSpace();
                int32_t last;
                if (!ReadIntegerToken(m_text, m_size, m_pos, last))
                    throw SyntaxError{m_pos};
                return Parsed{Expr(std::in_place_index<6>, Range{first, last}), 1};
            }
            m_pos = afterInteger;
            return Parsed{Expr(std::in_place_index<0>, first), 1};
        }
        if (At(u'n')) {
            ++m_pos;
            return Parsed{Expr(std::in_place_index<1>, 'n'), 1};
        }
        if (At(u'(') && !ArithmeticGroupFailed(here)) {
            ++m_pos;
            if (std::optional<Parsed> inner = Additive()) {
                SkipWhiteSpace();
                if (At(u')')) {
                    ++m_pos;
                    return inner;
                }
            }
            // Not an arithmetic group; the same text fails the same way
            // wherever it is tried again, which keeps nested condition
            // groups linear.
            MarkArithmeticGroupFailed(here);
            m_pos = here;
        }
        if (At(u'-')) {
            const size_t opPos = m_pos++;
            std::optional<Parsed> operand = Operand();
            if (!operand)
                Missing();
            return Wrap(std::move(*operand), MathOperation::Neg, false, opPos);
        }
        if (At(u'+')) {
            ++m_pos;
            std::optional<Parsed> operand = Operand();
            if (!operand)
                Missing();
            return operand;
        }
        m_pos = start;
        return std::nullopt;
    }

    bool ArithmeticGroupFailed(size_t pos) const
    {
        return pos < m_groupFailed.size() && m_groupFailed[pos];
    }
    void MarkArithmeticGroupFailed(size_t pos)
    {
        if (m_groupFailed.size() <= pos)
            m_groupFailed.resize(m_size + 1, false);
        m_groupFailed[pos] = true;
    }

    const char16_t* m_text;
    size_t m_size;
    size_t m_pos;
    int m_depth = 0;
    std::vector<bool> m_groupFailed;
};

} // namespace

bool ParseExpression(const char16_t* text, size_t size, size_t& pos, Expr& out)
{
    ExpressionParser parser(text, size, pos);
    std::optional<Parsed> parsed = parser.Parse();
    if (!parsed)
        return false;
    out = std::move(parsed->expr);
    pos = parser.Position();
    return true;
}

} // namespace detail
} // namespace loc_dict
